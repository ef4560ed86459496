#!/usr/bin/env bash
# Renders every SVG source in this folder to the PNG that the build embeds (3200 x 2400,
# four pixels per design unit). With --check, renders to a scratch folder and fails when a
# committed PNG differs from its source.
set -euo pipefail
cd "$(dirname "$0")"
out=.
if [[ "${1:-}" == "--check" ]]; then
    out=$(mktemp -d)
    trap 'rm -rf "$out"' EXIT
fi
status=0
for svg in *.svg; do
    [[ -e "$svg" ]] || continue
    png="${svg%.svg}.png"
    rsvg-convert --width 3200 --height 2400 --keep-aspect-ratio "$svg" -o "$out/$png"
    if [[ "$out" != "." ]]; then
        if ! cmp -s "$out/$png" "$png"; then
            echo "resources/ui/$png is not what $svg renders: run resources/ui/render.sh" >&2
            status=1
        fi
    fi
done
exit $status
