#!/usr/bin/env bash
# Writes the SVGs from the make_*.py scripts, then renders every SVG source in this folder to the
# PNG that the build embeds (3200 x 2400, four pixels per design unit). With --check, does both
# in a scratch folder and fails when a committed SVG or PNG differs from what its source makes.
set -euo pipefail
cd "$(dirname "$0")"
out=.
if [[ "${1:-}" == "--check" ]]; then
    out=$(mktemp -d)
    trap 'rm -rf "$out"' EXIT
fi
for script in make_*.py; do
    python3 "$script" "$out"
done
status=0
for svg in *.svg; do
    [[ -e "$svg" ]] || continue
    png="${svg%.svg}.png"
    src="$out/$svg"
    [[ -e "$src" ]] || src="$svg" # drawn by hand, not by a script
    rsvg-convert --width 3200 --height 2400 --keep-aspect-ratio "$src" -o "$out/$png"
    # Popups are drawn over the window: their pictures always carry an alpha channel.
    if [[ "$svg" == *_popup.svg ]]; then
        python3 png_alpha.py "$out/$png"
    fi
    if [[ "$out" != "." ]]; then
        if ! cmp -s "$src" "$svg" || ! cmp -s "$out/$png" "$png"; then
            echo "resources/ui/$png is not what its source makes: run resources/ui/render.sh" >&2
            status=1
        fi
    fi
done
exit $status
