#!/usr/bin/env python3
"""Writes fx_popup.svg, the FX module popup's picture (800 x 600 design units), in the look of
the page pictures: an opaque dimmed surround, a card with a light title plate under the title
label (275, 150, 250, 24), a close cross under the close area (600, 150, 25, 25) and a light
panel under the rows (x 180..620, y 190..395). Title, row names and values are drawn in black
by the popup itself."""
import pathlib
import sys

from make_pages import (BG_BOTTOM, DARKER, LIGHT, PANEL, PANEL_EDGE, RIM, TEXT, TEXT_DIM, rect, text)

HERE = pathlib.Path(__file__).resolve().parent

TITLE = (275, 150, 250, 24)
CLOSE = (600, 150, 25, 25)
ROWS = (180, 190, 440, 205)
CARD = (160, 130, 480, 295)


def picture():
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="800" height="600" viewBox="0 0 800 600">',
           '<defs><linearGradient id="bg" x1="0" y1="0" x2="0" y2="1">'
           f'<stop offset="0" stop-color="{BG_BOTTOM}"/><stop offset="1" stop-color="{DARKER}"/></linearGradient></defs>',
           '<rect width="800" height="600" fill="url(#bg)"/>']
    x, y, w, h = CARD
    out.append(rect(x + 0.5, y + 0.5, w - 1, h - 1, PANEL, PANEL_EDGE, 1.2, 6))
    out.append(text(x + 20, y + 13, "MODULE SETTINGS", 8, TEXT_DIM, anchor="start", spacing=2))

    x, y, w, h = TITLE
    out.append(rect(x + 0.5, y + 0.5, w - 1, h - 1, LIGHT, RIM, 1, 3))

    x, y, w, h = CLOSE
    out.append(rect(x + 1.5, y + 1.5, w - 3, h - 3, PANEL, PANEL_EDGE, 1, 3))
    m = 8
    out.append(f'<path d="M{x + m},{y + m} L{x + w - m},{y + h - m} M{x + w - m},{y + m} L{x + m},{y + h - m}" '
               f'stroke="{TEXT}" stroke-width="2" stroke-linecap="round"/>')

    x, y, w, h = ROWS
    out.append(rect(x + 0.5, y + 0.5, w - 1, h - 1, LIGHT, RIM, 1, 4))

    out.append(text(400, CARD[1] + CARD[3] - 12, "DRAG: START VALUE   \u00b7   ALT-DRAG: SWEEP END", 8, TEXT_DIM,
                    spacing=1.5))
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else HERE
    (out / "fx_popup.svg").write_text(picture())


if __name__ == "__main__":
    main()
