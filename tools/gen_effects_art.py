#!/usr/bin/env python3
"""Draw the win effects' art into assets/art/fx_*.svg.

Falling paper (two kinds), rising balloons (two kinds), the splash that plays
where a sprite bursts (six pictures, the frames of fx_percikan), the probe
that follows the finger, the boundary bar beyond the screen's edge and the
touch area that lets a running effect hear a finger anywhere; and the
twinkles of a cleared bubble board. Only the Python
standard library; running it again writes the same files.

usage: python3 tools/gen_effects_art.py [output_dir]
"""
import math
import os
import sys

OUTLINE = "#3B3355"
WHITE = "#FFFFFF"
CREAM = "#FFF6E0"


def num(v):
    s = "%.2f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def svg(w, h, x0, y0, body, defs=""):
    head = '<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="%s %s %s %s">\n' % (
        num(w), num(h), num(x0), num(y0), num(w), num(h))
    if defs:
        head += "<defs>\n" + defs + "</defs>\n"
    return head + body + "</svg>\n"


def vgrad(gid, stops):
    out = '  <linearGradient id="%s" x1="0%%" y1="0%%" x2="0%%" y2="100%%">\n' % gid
    for off, colour, opacity in stops:
        extra = '' if opacity is None else ' stop-opacity="%s"' % num(opacity)
        out += '    <stop offset="%s" stop-color="%s"%s/>\n' % (num(off), colour, extra)
    return out + "  </linearGradient>\n"


def rgrad(gid, cx, cy, r, stops):
    out = '  <radialGradient id="%s" cx="%s%%" cy="%s%%" r="%s%%">\n' % (gid, num(cx), num(cy), num(r))
    for off, colour, opacity in stops:
        extra = '' if opacity is None else ' stop-opacity="%s"' % num(opacity)
        out += '    <stop offset="%s" stop-color="%s"%s/>\n' % (num(off), colour, extra)
    return out + "  </radialGradient>\n"


def star_path(cx, cy, outer, inner, points, turn=-90.0):
    """a star as a closed polygon, tips first"""
    pts = []
    for i in range(points * 2):
        r = outer if i % 2 == 0 else inner
        a = math.radians(turn + i * 180.0 / points)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    d = "M" + " L".join("%s,%s" % (num(x), num(y)) for x, y in pts) + " Z"
    return d


# ---------------------------------------------------------------------------
# paper

def paper_sheet():
    """a pink sheet of paper folded once, dotted like gift wrap, about 46 x 38"""
    defs = vgrad("kertas_face", [(0, "#FFB3D4", None), (0.55, "#FF7EB6", None), (1, "#E8659E", None)])
    defs += vgrad("kertas_back", [(0, "#E8659E", None), (1, "#C9508A", None)])
    defs += vgrad("kertas_hl", [(0, WHITE, 0.7), (1, WHITE, 0.0)])
    sheet = "M-19,-15 Q-19,-17 -17,-17 L17,-15 Q19,-15 19,-13 L18,15 Q18,17 16,17 L-17,15 Q-19,15 -19,13 Z"
    body = '<g transform="rotate(-12)">\n'
    body += '<path d="%s" fill="%s" opacity=".25" transform="translate(1.5 2.5)"/>\n' % (sheet, OUTLINE)
    body += '<path d="%s" fill="url(#kertas_face)"/>\n' % sheet
    # the fold: the lower right half shows the paper's darker back
    body += '<path d="M19,-13 L18,15 Q18,17 16,17 L-2,16 Z" fill="url(#kertas_back)"/>\n'
    body += '<path d="M19,-13 L-2,16" stroke="%s" stroke-width="1.4" stroke-linecap="round" opacity=".8"/>\n' % WHITE
    body += '<path d="M-15,-13 L12,-11.5 L-15,6 Z" fill="url(#kertas_hl)"/>\n'
    for cx, cy, r in ((-11, -7, 2.6), (-3, -10, 2.0), (-12, 5, 2.2), (-4, 1, 2.6), (5, -4, 2.0)):
        body += '<circle cx="%s" cy="%s" r="%s" fill="%s" opacity=".9"/>\n' % (num(cx), num(cy), num(r), CREAM)
    for cx, cy, r in ((10, 8, 2.2), (4, 12, 1.8), (14, 0, 1.8)):
        body += '<circle cx="%s" cy="%s" r="%s" fill="#FF9FC8" opacity=".9"/>\n' % (num(cx), num(cy), num(r))
    body += '<path d="%s" fill="none" stroke="%s" stroke-opacity=".4" stroke-width="1.6" stroke-linejoin="round"/>\n' % (sheet, OUTLINE)
    body += "</g>\n"
    return svg(56, 52, -28, -26, body, defs)


def paper_star():
    """a yellow paper star, about 50 across"""
    defs = vgrad("kertas2_face", [(0, "#FFE98A", None), (0.5, "#FECA57", None), (1, "#FFB22E", None)])
    defs += vgrad("kertas2_hl", [(0, WHITE, 0.75), (1, WHITE, 0.0)])
    outer = star_path(0, 1, 24, 11, 5, turn=-90)
    body = '<path d="%s" fill="%s" opacity=".25" transform="translate(1.5 2.5)" stroke="%s" stroke-width="4" stroke-linejoin="round"/>\n' % (outer, OUTLINE, OUTLINE)
    body += '<path d="%s" fill="url(#kertas2_face)" stroke="#FFB22E" stroke-width="4" stroke-linejoin="round"/>\n' % outer
    body += '<path d="%s" fill="url(#kertas2_hl)"/>\n' % star_path(0, -2, 14, 6.5, 5, turn=-90)
    body += '<path d="%s" fill="none" stroke="%s" stroke-opacity=".4" stroke-width="1.5" stroke-linejoin="round"/>\n' % (
        star_path(0, 1, 26, 12.5, 5, turn=-90), OUTLINE)
    body += '<circle cx="-5" cy="-5" r="2.2" fill="%s" opacity=".9"/>\n' % WHITE
    return svg(60, 60, -30, -30, body, defs)


# ---------------------------------------------------------------------------
# balloons

def balloon(gid, light, mid, dark):
    """a round balloon with its knot and string; the registration point is the
    balloon's middle, about 48 x 78 in all"""
    defs = rgrad(gid + "_face", 38, 30, 75, [(0, light, None), (0.55, mid, None), (1, dark, None)])
    defs += vgrad(gid + "_hl", [(0, WHITE, 0.85), (1, WHITE, 0.0)])
    shape = "M0,-30 C16,-30 23,-17 23,-4 C23,13 10,25 0,27 C-10,25 -23,13 -23,-4 C-23,-17 -16,-30 0,-30 Z"
    body = '<path d="M0,30 Q-6,36 0,42 Q6,48 0,54 Q-5,58 -1,62" fill="none" stroke="%s" stroke-opacity=".55" stroke-width="1.6" stroke-linecap="round"/>\n' % OUTLINE
    body += '<path d="%s" fill="%s" opacity=".2" transform="translate(2 3)"/>\n' % (shape, OUTLINE)
    body += '<path d="%s" fill="url(#%s_face)"/>\n' % (shape, gid)
    body += '<path d="M-4,27 L4,27 L6,32 L-6,32 Z" fill="%s"/>\n' % dark
    body += '<ellipse cx="-9" cy="-14" rx="6.5" ry="10" fill="url(#%s_hl)" transform="rotate(28 -9 -14)"/>\n' % gid
    body += '<circle cx="-13" cy="1" r="2" fill="%s" opacity=".6"/>\n' % WHITE
    body += '<path d="%s" fill="none" stroke="%s" stroke-opacity=".35" stroke-width="1.5"/>\n' % (shape, OUTLINE)
    return svg(54, 100, -27, -34, body, defs)


def red_balloon():
    return balloon("balon", "#FFB0A8", "#FF6B6B", "#E04F5F")


def blue_balloon():
    return balloon("balon2", "#B5EEFF", "#48DBFB", "#2E8BD8")


# ---------------------------------------------------------------------------
# the splash: a white flash, a ring of coloured drops and little sparkles

SPLASH_COLOURS = ["#FF6B6B", "#FECA57", "#1DD1A1", "#48DBFB", "#5F7CFF", "#A66BFF", "#FF7EB6", "#FF9F43"]
SPLASH_FRAMES = 6


def splash(i):
    t = i / (SPLASH_FRAMES - 1)
    body = ""
    flash = 1.0 - t
    if flash > 0.05:
        body += '<circle cx="0" cy="0" r="%s" fill="%s" opacity="%s"/>\n' % (num(12 + 22 * t), WHITE, num(0.85 * flash))
        body += '<circle cx="0" cy="0" r="%s" fill="none" stroke="%s" stroke-width="%s" opacity="%s"/>\n' % (
            num(18 + 36 * t), CREAM, num(6 * flash + 0.8), num(0.8 * flash))
    for k in range(8):
        a = math.radians(k * 45 - 90 + 8 * t)
        r = 16 + 44 * math.sqrt(t)
        size = 9 * (1 - 0.5 * t)
        x, y = r * math.cos(a), r * math.sin(a) + 6 * t * t  # drops sag a little as they fly
        colour = SPLASH_COLOURS[k]
        op = 1 - 0.75 * t
        body += '<circle cx="%s" cy="%s" r="%s" fill="%s" opacity="%s"/>\n' % (num(x), num(y), num(size), colour, num(op))
        body += '<circle cx="%s" cy="%s" r="%s" fill="%s" opacity="%s"/>\n' % (
            num(x - size * 0.3), num(y - size * 0.3), num(size * 0.35), WHITE, num(0.8 * op))
    for k in range(8):
        a = math.radians(k * 45 - 67.5)
        r = 26 + 34 * t
        s = 7 * (1 - 0.6 * t) + 1.5
        x, y = r * math.cos(a), r * math.sin(a)
        colour = "#FFD84D" if k % 2 == 0 else WHITE
        body += '<path d="%s" fill="%s" opacity="%s"/>\n' % (star_path(x, y, s, s * 0.35, 4, turn=-90), colour, num(1 - 0.8 * t))
    return svg(150, 150, -75, -75, body)


SPARKLE_COLOURS = [("#FFD84D", "#FFB22E"), ("#FFFFFF", "#FFF6E0"), ("#FF7EB6", "#A66BFF")]


def sparkle(i):
    """a cleared board's twinkle: a four-point star with a soft glow, 40 across"""
    light, deep = SPARKLE_COLOURS[i]
    gid = "g%d" % i
    defs = rgrad(gid, 50, 50, 50, [(0, WHITE, 0.9), (0.45, light, 0.55), (1, light, 0)])
    body = '<circle cx="0" cy="0" r="20" fill="url(#%s)"/>\n' % gid
    body += '<path d="%s" fill="%s"/>\n' % (star_path(0, 0, 17, 4.5, 4), deep)
    body += '<path d="%s" fill="%s"/>\n' % (star_path(0, -1, 14, 3.5, 4), light)
    body += '<circle cx="0" cy="0" r="3.5" fill="%s"/>\n' % WHITE
    return svg(40, 40, -20, -20, body, defs)


# ---------------------------------------------------------------------------
# the helpers the effect needs but the child never sees

def probe():
    """the probe: a fingertip-sized circle, 16 across"""
    return svg(16, 16, -8, -8, '<circle cx="0" cy="0" r="8" fill="%s" opacity=".5"/>\n' % WHITE)


def boundary_bar():
    """the boundary bar, one unit high and twelve long; the clip scales it"""
    return svg(12, 1, 0, 0, '<rect x="0" y="0" width="12" height="1" fill="%s"/>\n' % OUTLINE)


def touch_area():
    """the touch area, 14 x 10 units; the clip scales it past the screen's edges
    and draws it with no opacity at all"""
    return svg(14, 10, 0, 0, '<rect x="0" y="0" width="14" height="10" fill="%s"/>\n' % OUTLINE)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets", "art")
    files = {
        "fx_kertas": paper_sheet(),
        "fx_kertas_2": paper_star(),
        "fx_balon": red_balloon(),
        "fx_balon_2": blue_balloon(),
        "fx_bulatkecil": probe(),
        "fx_batas": boundary_bar(),
        "fx_bidangsentuh": touch_area(),
    }
    for i in range(SPLASH_FRAMES):
        files["fx_percikan_%d" % (i + 1)] = splash(i)
    for i in range(len(SPARKLE_COLOURS)):
        files["fx_sparkle_%d" % (i + 1)] = sparkle(i)
    for name, text in sorted(files.items()):
        with open(os.path.join(out, name + ".svg"), "w", encoding="utf-8") as f:
            f.write(text)
    print("wrote %d files to %s" % (len(files), os.path.normpath(out)))


if __name__ == "__main__":
    main()
