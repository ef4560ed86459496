#!/usr/bin/env python3
"""Writes the eight page pictures page1.svg .. page8.svg (800 x 600 design units).

Every shape stands under a rectangle of ui/DesignRects.def, and the module names and knob
captions come from ui/FxPages.def, so the artwork follows the window's own tables. Run
render.sh afterwards (it calls this script first) to get the embedded PNGs.
"""
import math
import pathlib
import re
import sys

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent

FONT = "DejaVu Sans"
BG_TOP, BG_BOTTOM = "#232a32", "#15191e"
PANEL, PANEL_EDGE = "#1b2026", "#3a444f"
DARK, DARKER = "#0d1013", "#07090b"
RIM = "#5a6571"
TEXT, TEXT_DIM = "#e8ecef", "#98a4b0"
ACCENT = "#ff3347"
ICE = "#9fd8ff"
LIGHT = "#dde3e8"

# The framework's rotary range: 0 at twelve o'clock, clockwise.
ARC_START, ARC_END = 1.2 * math.pi, 2.8 * math.pi


def read_table(path, macro):
    rows = []
    for line in (ROOT / path).read_text().splitlines():
        m = re.match(rf"\s*{macro}\s*\((.*)\)\s*$", line)
        if m:
            rows.append([a.strip() for a in re.findall(r'"[^"]*"|[^,]+', m.group(1))])
    return rows


def number(text):
    return float(text.rstrip("f"))


RECTS = {}
for macro in ("QV_CONTROL", "QV_METER", "QV_AREA"):
    for name, *xywh in read_table("ui/DesignRects.def", macro):
        RECTS[name] = tuple(number(v) for v in xywh)

MODULES = [(r[3].strip('"'), r[4].strip('"')) for r in read_table("ui/FxPages.def", "QV_FX_MODULE")]
assert len(MODULES) == 24


def centre(name):
    x, y, w, h = RECTS[name]
    return x + w / 2, y + h / 2


def polar(cx, cy, r, a):
    return cx + r * math.sin(a), cy - r * math.cos(a)


def arc_path(cx, cy, r, a0, a1):
    x0, y0 = polar(cx, cy, r, a0)
    x1, y1 = polar(cx, cy, r, a1)
    large = 1 if a1 - a0 > math.pi else 0
    return f"M{x0:.2f},{y0:.2f} A{r:.2f},{r:.2f} 0 {large} 1 {x1:.2f},{y1:.2f}"


def text(x, y, s, size, fill=TEXT, anchor="middle", weight="bold", spacing=0.0):
    return (f'<text x="{x:.2f}" y="{y:.2f}" font-family="{FONT}" font-size="{size}" font-weight="{weight}" '
            f'fill="{fill}" text-anchor="{anchor}" letter-spacing="{spacing}">{s}</text>')


def rect(x, y, w, h, fill, stroke=None, width=1.0, r=0.0):
    s = f' stroke="{stroke}" stroke-width="{width}"' if stroke else ""
    return f'<rect x="{x:.2f}" y="{y:.2f}" width="{w:.2f}" height="{h:.2f}" rx="{r}" fill="{fill}"{s}/>'


def circle(cx, cy, r, fill, stroke=None, width=1.0):
    s = f' stroke="{stroke}" stroke-width="{width}"' if stroke else ""
    return f'<circle cx="{cx:.2f}" cy="{cy:.2f}" r="{r:.2f}" fill="{fill}"{s}/>'


def inflate(name, d):
    x, y, w, h = RECTS[name]
    return x - d, y - d, w + 2 * d, h + 2 * d


# ---------------------------------------------------------------------------------------------
def header():
    out = [rect(0, 0, 800, 40, "#0f1215"), f'<line x1="0" y1="40" x2="800" y2="40" stroke="{PANEL_EDGE}" stroke-width="1"/>',
           text(24, 27, "QUAVERRA", 17, TEXT, "start", spacing=3)]
    for name in ("burgerButton", "savePresetButton", "prevPresetButton", "nextPresetButton"):
        x, y, w, h = inflate(name, -1.5)
        out.append(rect(x, y, w, h, PANEL, PANEL_EDGE, 1, 3))
    cx, cy = centre("burgerButton")
    for dy in (-5, 0, 5):
        out.append(f'<line x1="{cx - 6:.2f}" y1="{cy + dy:.2f}" x2="{cx + 6:.2f}" y2="{cy + dy:.2f}" '
                   f'stroke="{TEXT}" stroke-width="1.8" stroke-linecap="round"/>')
    cx, cy = centre("savePresetButton")  # a floppy disc
    out.append(f'<path d="M{cx - 6.5:.2f},{cy - 6.5:.2f} h10 l3,3 v10 h-13 z" fill="none" stroke="{TEXT}" '
               f'stroke-width="1.4" stroke-linejoin="round"/>')
    out.append(rect(cx - 3.5, cy - 6.5, 6, 4, TEXT))
    out.append(rect(cx - 4, cy + 0.5, 8, 5, "none", TEXT, 1.2))
    x, y, w, h = RECTS["presetBox"]
    out.append(rect(x + 1, y + 1.5, w - 2, h - 3, LIGHT, RIM, 1, 3))
    for name, sign in (("prevPresetButton", -1), ("nextPresetButton", 1)):
        cx, cy = centre(name)
        out.append(f'<path d="M{cx - 3 * sign:.2f},{cy - 5.5:.2f} L{cx + 4 * sign:.2f},{cy:.2f} '
                   f'L{cx - 3 * sign:.2f},{cy + 5.5:.2f} z" fill="{TEXT}"/>')
    return out


def meters():
    out = []
    for name, caption in (("inputMeters", "IN"), ("outputMeters", "OUT")):
        x, y, w, h = RECTS[name]
        pair = 2 * w + 2
        out.append(rect(x - 5, y - 6, pair + 10, h + 12, DARKER, PANEL_EDGE, 1, 3))
        for i in range(2):
            out.append(rect(x + i * (w + 2), y, w, h, "#56606b"))
        out.append(text(x + pair / 2, y + h + 22, caption, 10, TEXT_DIM))
    return out


def time_dial(knob, caption):
    x, y, w, h = RECTS[knob]
    cx, cy = x + w / 2, y + h / 2
    r = w / 2 * 0.95  # the white arc's outer edge; the arc is the outer tenth of that radius
    out = [circle(cx, cy, w / 2 + 3, PANEL, PANEL_EDGE, 1.2),
           f'<path d="{arc_path(cx, cy, r * 0.95, ARC_START, ARC_END)}" fill="none" stroke="{DARKER}" '
           f'stroke-width="{r * 0.1 + 2:.2f}" stroke-linecap="round"/>',
           circle(cx, cy, r * 0.86, DARK, RIM, 1.2)]
    for a in (ARC_START, ARC_END):
        x0, y0 = polar(cx, cy, w / 2 + 3, a)
        x1, y1 = polar(cx, cy, w / 2 + 9, a)
        out.append(f'<line x1="{x0:.2f}" y1="{y0:.2f}" x2="{x1:.2f}" y2="{y1:.2f}" stroke="{TEXT_DIM}" '
                   f'stroke-width="1.5" stroke-linecap="round"/>')
    out.append(text(cx, y - 10, caption, 13, TEXT, spacing=2))
    return out


def sync_lamp(button):
    x, y, w, h = RECTS[button]
    # The lamp is drawn by the button at (2, 2, 12, 12) of its own rectangle.
    return [circle(x + 8, y + 8, 9, DARKER, RIM, 1), text(x + 22, y + 12.5, "SYNC", 11, TEXT, "start", spacing=1)]


def progress_track(area):
    x, y, w, h = RECTS[area]
    return [rect(x - 1.5, y - 1.5, w + 3, h + 3, DARKER, PANEL_EDGE, 1, 1.5)]


def centre_buttons():
    out = []
    for name, caption in (("aiGenButton", "GEN"), ("freezeButton", "FREEZE")):
        x, y, w, h = RECTS[name]
        out.append(rect(x + 0.5, y + 0.5, w - 1, h - 1, PANEL, RIM, 1.2, 5))
        out.append(text(x + w / 2, y + h - 7, caption, 8.5, TEXT, spacing=0.3))
    cx, cy = centre("aiGenButton")
    cy -= 6
    star = []
    for i in range(8):
        r = 11 if i % 2 == 0 else 3.2
        px, py = polar(cx, cy, r, i * math.pi / 4)
        star.append(f"{px:.2f},{py:.2f}")
    out.append(f'<polygon points="{" ".join(star)}" fill="{ACCENT}"/>')
    out.append(circle(cx + 9, cy - 8, 1.8, TEXT))
    cx, cy = centre("freezeButton")
    cy -= 6
    for i in range(6):
        a = i * math.pi / 3
        x1, y1 = polar(cx, cy, 10, a)
        out.append(f'<line x1="{cx:.2f}" y1="{cy:.2f}" x2="{x1:.2f}" y2="{y1:.2f}" stroke="{ICE}" '
                   f'stroke-width="1.6" stroke-linecap="round"/>')
        for side in (-1, 1):
            bx, by = polar(cx, cy, 6, a)
            tx, ty = polar(bx, by, 3.5, a + side * math.pi / 4)
            out.append(f'<line x1="{bx:.2f}" y1="{by:.2f}" x2="{tx:.2f}" y2="{ty:.2f}" stroke="{ICE}" '
                       f'stroke-width="1.3" stroke-linecap="round"/>')
    return out


def status_area():
    x, y, w, h = RECTS["statusLine"]
    return [rect(x, y, w, h, LIGHT, RIM, 1.2, 4)]


def gear(name):
    x, y, w, h = RECTS[name]
    cx, cy = x + w / 2, y + h / 2
    points = []
    for i in range(32):
        a = i * 2 * math.pi / 32
        r = 6.8 if (i // 2) % 2 == 0 else 5.0
        px, py = polar(cx, cy, r, a)
        points.append(f"{px:.2f},{py:.2f}")
    return [f'<polygon points="{" ".join(points)}" fill="{TEXT}"/>', circle(cx, cy, 2.4, PANEL)]


def module_column(column, module):
    name, value_caption = module
    gx, gy, _, _ = RECTS[f"gearButtons[{column}]"]
    vx, vy, vw, vh = RECTS[f"moduleValueKnobs[{column}]"]
    mx, _, mw, _ = RECTS[f"moduleMixKnobs[{column}]"]
    out = [rect(gx - 8, 425, mx + 2 * mw - gx + 6, 112, PANEL, PANEL_EDGE, 1.2, 6),
           text(gx + 21, 446, name, 12.5, TEXT, "start", spacing=1)]
    out += gear(f"gearButtons[{column}]")
    for kx, caption in ((vx, value_caption), (mx, "MIX")):
        cx, cy = kx + vw / 2, vy + vh / 2
        # The knob draws a white pointer on the outer 40 % of 0.95 of its half width.
        out.append(circle(cx, cy, vw / 2 + 1.5, DARK, RIM, 1.5))
        out.append(circle(cx, cy, vw / 2 * 0.5, "#1d2228"))
        out.append(text(cx, vy + vh + 20, caption, 10, TEXT_DIM, spacing=0.5))
    return out


def page_arrows():
    out = []
    for name, sign in (("pageButtons[0]", -1), ("pageButtons[1]", 1)):
        cx, cy = centre(name)
        out.append(circle(cx, cy, 14, PANEL, RIM, 1.2))
        out.append(f'<path d="M{cx - 3 * sign:.2f},{cy - 7:.2f} L{cx + 4 * sign:.2f},{cy:.2f} L{cx - 3 * sign:.2f},{cy + 7:.2f}" '
                   f'fill="none" stroke="{TEXT}" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"/>')
    return out


def sliders():
    out = []
    for name, caption in (("inputSlider", "INPUT"), ("mixSlider", "MIX"), ("outputSlider", "OUTPUT")):
        x, y, w, h = RECTS[name]
        cy = y + h / 2
        out.append(rect(x - 3, cy - 3, w + 6, 6, DARKER, RIM, 1, 3))
        for tx in (x + 9.4, x + w / 2, x + w - 9.4):  # ends of the thumb's travel and its middle
            out.append(f'<line x1="{tx:.2f}" y1="{cy + 6:.2f}" x2="{tx:.2f}" y2="{cy + 10:.2f}" stroke="{TEXT_DIM}" stroke-width="1"/>')
        out.append(text(x + w / 2, y - 9, caption, 11, TEXT, spacing=1.5))
    return out


def page(k):
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="800" height="600" viewBox="0 0 800 600">',
           '<defs><linearGradient id="bg" x1="0" y1="0" x2="0" y2="1">'
           f'<stop offset="0" stop-color="{BG_TOP}"/><stop offset="1" stop-color="{BG_BOTTOM}"/></linearGradient></defs>',
           '<rect width="800" height="600" fill="url(#bg)"/>']
    out += header()
    out += meters()
    out += time_dial("stutterTimeBpmKnob", "SLICE")
    out += time_dial("refreshTimeBpmKnob", "REFRESH")
    out += sync_lamp("stutterSyncButton") + sync_lamp("refreshSyncButton")
    out += progress_track("sliceProgressBar") + progress_track("refreshProgressBar")
    out += centre_buttons()
    out += status_area()
    out.append(text(400, 418, f"PAGE {k} / 8", 10, TEXT_DIM, spacing=2))
    for c in range(3):
        out += module_column(c, MODULES[3 * (k - 1) + c])
    out += page_arrows()
    out += sliders()
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else HERE
    for k in range(1, 9):
        (out / f"page{k}.svg").write_text(page(k))


if __name__ == "__main__":
    main()
