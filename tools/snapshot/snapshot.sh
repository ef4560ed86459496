#!/usr/bin/env bash
# Writes PNGs of every page of the plug-in's window (800 x 600 and 1200 x 900 unless sizes are
# given), under a virtual X display when there is no display.
#   bash tools/snapshot/snapshot.sh [PLUGIN.vst3] [OUT_DIR] [WIDTHxHEIGHT ...]
# QVSNAPSHOT names the snapshot tool when it is not the one in build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [[ -z "${DISPLAY:-}" ]]; then
    exec xvfb-run -a -s "-screen 0 1920x1440x24" bash "$0" "$@"
fi
plugin=${1:-$root/build/Quaverra_artefacts/Release/VST3/Quaverra.vst3}
out=${2:-snapshots}
shift $(( $# > 2 ? 2 : $# ))
exec "${QVSNAPSHOT:-$root/build/tools/snapshot/qvsnapshot_artefacts/Release/qvsnapshot}" "$plugin" "$out" "$@"
