#!/usr/bin/env bash
# Builds the plug-in, installs it into ~/.vst3 and renders a demo through it with the test host.
# Run it as the user whose DAW should find the plug-in; only missing dependencies need root
# (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target Quaverra_VST3 qvhost qvsnapshot
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Quaverra.vst3"
cp -r build/Quaverra_artefacts/Release/VST3/Quaverra.vst3 "$HOME/.vst3/"
build/tools/qvhost/qvhost_artefacts/Release/qvhost \
    --plugin "$HOME/.vst3/Quaverra.vst3" --signal tone --seconds 8 --bpm 120 \
    --set stutterTimeBpm=13 --set refreshTimeBpm=19 \
    --set lopassFollow=Refresh --set lopassMix=100 --set lopassMixRange=100 \
    --set lopassFreq=400 --set lopassFreqRange=9000 --out quaverra-demo.wav
echo "Installed $HOME/.vst3/Quaverra.vst3 and rendered quaverra-demo.wav"
if [[ $EUID -eq 0 && -n "${SUDO_USER:-}" && "$SUDO_USER" != root ]]; then
    echo "Note: run through sudo, so the plug-in went into root's folder above, where $SUDO_USER's DAW does" \
        "not look; run this command as $SUDO_USER (without sudo) to install it there." >&2
fi
