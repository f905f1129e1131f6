#!/usr/bin/env python3
"""Draws the slot puzzle's art into assets/art/cp_*.svg.

Each level is one little picture a small child knows, cut into 2 halves
(levels 1 and 2) or 4 quarters. A piece is its part of the picture; its place
is the same outline as a soft shadow on a paper board. Both are drawn around
one anchor point (the piece's centre of area), so a piece moved onto its
place's position covers it exactly. The rasteriser has no clip paths: every
shape is cut in here, as polygons.

Only the Python standard library is used; running it again writes the same
files. scene_puzzle.py reads the anchors from this module.

usage: python3 tools/gen_puzzle_art.py
"""
import json
import math
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
ART = ROOT / "assets" / "art"
CLIPS = ROOT / "assets" / "symbols" / "puzzle.json"

INK = "#3B3355"
PAPER = "#FFF6E0"
WHITE = "#FFFFFF"

# Picture frames: halves are wide, quarters 4:3. Cut lines split them.
HALF_W, HALF_H = 400, 140
QUAD_W, QUAD_H = 400, 300
MARGIN = 2  # around a piece's drawing, beyond its outline and its shadow
SHADOW_DY = 4

# Display sizes the level table gives some pieces when they snap; their
# viewBox is made exactly that size, so the snap keeps them as drawn.
SNAP = {(1, 1): (204.4, 147.65), (2, 1): (204.4, 147.65), (2, 2): (209.55, 149.55),
        (3, 4): (209.55, 149.55), (4, 4): (209.55, 149.55)}


# ---------------------------------------------------------------------------
# geometry

def mix(a, b, t):
    """Opaque colour of b laid over a at opacity t."""
    ca = [int(a[i:i + 2], 16) for i in (1, 3, 5)]
    cb = [int(b[i:i + 2], 16) for i in (1, 3, 5)]
    return "#" + "".join(f"{round(x + (y - x) * t):02X}" for x, y in zip(ca, cb))


def circle(cx, cy, r, n=72):
    return ellipse(cx, cy, r, r, n=n)


def ellipse(cx, cy, rx, ry, rot=0.0, n=72, a0=0.0, a1=360.0):
    out = []
    c, s = math.cos(math.radians(rot)), math.sin(math.radians(rot))
    full = abs(a1 - a0) >= 360
    steps = n if full else max(8, int(n * abs(a1 - a0) / 360))
    for i in range(steps if full else steps + 1):
        a = math.radians(a0 + (a1 - a0) * i / steps)
        x, y = rx * math.cos(a), ry * math.sin(a)
        out.append((cx + x * c - y * s, cy + x * s + y * c))
    return out


def rrect(x, y, w, h, r, n=10):
    r = min(r, w / 2, h / 2)
    out = []
    for cx, cy, a in ((x + w - r, y + r, -90), (x + w - r, y + h - r, 0), (x + r, y + h - r, 90), (x + r, y + r, 180)):
        for i in range(n + 1):
            t = math.radians(a + 90 * i / n)
            out.append((cx + r * math.cos(t), cy + r * math.sin(t)))
    return out


def star(cx, cy, R, r, points=5, rot=-90):
    out = []
    for i in range(points * 2):
        a = math.radians(rot + 180 * i / points)
        rad = R if i % 2 == 0 else r
        out.append((cx + rad * math.cos(a), cy + rad * math.sin(a)))
    return smooth(out, 0.18)


def smooth(pts, k=0.25, n=6):
    """Rounds a polygon's corners (Chaikin-like, k of each edge)."""
    out = []
    m = len(pts)
    for i in range(m):
        p0, p1, p2 = pts[i - 1], pts[i], pts[(i + 1) % m]
        a = (p1[0] + (p0[0] - p1[0]) * k, p1[1] + (p0[1] - p1[1]) * k)
        b = (p1[0] + (p2[0] - p1[0]) * k, p1[1] + (p2[1] - p1[1]) * k)
        for j in range(n + 1):
            t = j / n
            x = (1 - t) ** 2 * a[0] + 2 * (1 - t) * t * p1[0] + t * t * b[0]
            y = (1 - t) ** 2 * a[1] + 2 * (1 - t) * t * p1[1] + t * t * b[1]
            out.append((x, y))
    return out


def band(cx, cy, r0, r1, a0, a1, n=60):
    """A ring segment between radii r0 < r1, angles in degrees."""
    outer = ellipse(cx, cy, r1, r1, n=n, a0=a0, a1=a1)
    inner = ellipse(cx, cy, r0, r0, n=n, a0=a1, a1=a0)
    return outer + inner


def move(pts, dx, dy):
    return [(x + dx, y + dy) for x, y in pts]


def area_centroid(poly):
    a = cx = cy = 0.0
    for i in range(len(poly)):
        x0, y0 = poly[i - 1]
        x1, y1 = poly[i]
        c = x0 * y1 - x1 * y0
        a += c
        cx += (x0 + x1) * c
        cy += (y0 + y1) * c
    if abs(a) < 1e-9:
        return 0.0, (0.0, 0.0)
    return a / 2, (cx / (3 * a), cy / (3 * a))


def inside(poly, x, y):
    hit = False
    for i in range(len(poly)):
        x0, y0 = poly[i - 1]
        x1, y1 = poly[i]
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            hit = not hit
    return hit


def clip(poly, x0, y0, x1, y1):
    """Sutherland-Hodgman against an axis-aligned box."""
    def cut(pts, keep, cross):
        out = []
        for i in range(len(pts)):
            a, b = pts[i - 1], pts[i]
            if keep(b):
                if not keep(a):
                    out.append(cross(a, b))
                out.append(b)
            elif keep(a):
                out.append(cross(a, b))
        return out

    def at_x(x):
        return lambda a, b: (x, a[1] + (b[1] - a[1]) * (x - a[0]) / (b[0] - a[0]))

    def at_y(y):
        return lambda a, b: (a[0] + (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]), y)

    pts = poly
    for keep, cross in ((lambda p: p[0] >= x0, at_x(x0)), (lambda p: p[0] <= x1, at_x(x1)),
                        (lambda p: p[1] >= y0, at_y(y0)), (lambda p: p[1] <= y1, at_y(y1))):
        if not pts:
            break
        pts = cut(pts, keep, cross)
    return pts


# ---------------------------------------------------------------------------
# shapes and paint

class Shape:
    def __init__(self, poly, fill, stroke=None, width=0.0, opacity=1.0, body=False):
        self.poly, self.fill, self.stroke, self.width, self.opacity, self.body = poly, fill, stroke, width, opacity, body


def vgrad(y0, y1, top, bottom):
    """A vertical gradient in picture units, so a cut piece keeps its share of it."""
    return ("lin", 0, y0, 0, y1, [(0, top), (1, bottom)])


def body(poly, top, bottom, y0=None, y1=None, line=True):
    ys = [p[1] for p in poly]
    return Shape(poly, vgrad(min(ys) if y0 is None else y0, max(ys) if y1 is None else y1, top, bottom),
                 stroke=mix(bottom, INK, 0.55) if line else None, width=3.5 if line else 0, body=True)


def part(poly, fill, stroke=None, width=0.0, opacity=1.0):
    return Shape(poly, fill, stroke, width, opacity)


def shine(cx, cy, rx, ry, rot=0.0, opacity=0.45):
    return Shape(ellipse(cx, cy, rx, ry, rot=rot, n=40), WHITE, opacity=opacity)


def eye(cx, cy, r=11):
    return [part(circle(cx, cy, r), INK), part(circle(cx - r * 0.35, cy - r * 0.35, r * 0.38), WHITE)]


def crescent(cx, cy, w, h, thick):
    outer = ellipse(cx, cy, w, h, n=40, a0=10, a1=170)
    inner = ellipse(cx, cy - thick, w - thick * 0.6, h - thick, n=40, a0=170, a1=10)
    return outer + inner


def cheek(cx, cy, r=10):
    return part(ellipse(cx, cy, r * 1.3, r * 0.8, n=32), "#FF7EB6", opacity=0.55)


def fmt(v):
    s = f"{v:.2f}".rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def path_d(poly, dx, dy):
    return "M" + " L".join(f"{fmt(x - dx)},{fmt(y - dy)}" for x, y in poly) + " Z"


class Svg:
    def __init__(self, vx, vy, vw, vh):
        self.box = (vx, vy, vw, vh)
        self.defs, self.body = [], []

    def paint(self, fill, dx, dy):
        if isinstance(fill, str):
            return fill
        _, x1, y1, x2, y2, stops = fill
        gid = f"g{len(self.defs)}"
        st = "".join(f'<stop offset="{fmt(o)}" stop-color="{c}"/>' for o, c in stops)
        self.defs.append(f'<linearGradient id="{gid}" x1="{fmt(x1 - dx)}" y1="{fmt(y1 - dy)}" x2="{fmt(x2 - dx)}" '
                         f'y2="{fmt(y2 - dy)}" gradientUnits="userSpaceOnUse">{st}</linearGradient>')
        return f"url(#{gid})"

    def add(self, poly, fill, dx=0.0, dy=0.0, stroke=None, width=0.0, opacity=1.0):
        if len(poly) < 3:
            return
        attrs = f'd="{path_d(poly, dx, dy)}" fill="{self.paint(fill, dx, dy)}"'
        if stroke:
            attrs += f' stroke="{stroke}" stroke-width="{fmt(width)}" stroke-linejoin="round"'
        if opacity < 1:
            attrs += f' opacity="{fmt(opacity)}"'
        self.body.append(f"<path {attrs}/>")

    def text(self):
        vx, vy, vw, vh = self.box
        head = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{fmt(vw)}" height="{fmt(vh)}" '
                f'viewBox="{fmt(vx)} {fmt(vy)} {fmt(vw)} {fmt(vh)}">\n')
        defs = "<defs>\n" + "\n".join(self.defs) + "\n</defs>\n" if self.defs else ""
        return head + defs + "\n".join(self.body) + "\n</svg>\n"


# ---------------------------------------------------------------------------
# the eighteen pictures (frame units: halves 400 x 140, quarters 400 x 300)

def car():
    red, dark = "#FF6B6B", "#E04848"
    out = [body(smooth([(20, 100), (24, 62), (90, 52), (128, 14), (262, 14), (312, 52), (376, 62), (382, 100)], 0.2),
                "#FF9090", dark)]
    out += [part(smooth([(140, 24), (196, 24), (196, 54), (112, 54)], 0.15), "#B8ECFF", "#2E8BD8", 2.5),
            part(smooth([(206, 24), (256, 24), (292, 54), (206, 54)], 0.15), "#B8ECFF", "#2E8BD8", 2.5),
            shine(160, 32, 16, 5, -10), shine(232, 32, 16, 5, -10),
            part(rrect(180, 66, 28, 7, 3), mix(red, INK, 0.35)),
            part(ellipse(372, 76, 9, 7), "#FFD84D", "#FFB22E", 2),
            part(ellipse(28, 78, 7, 6), "#FF9F43"),
            shine(120, 66, 60, 6, 0, 0.35)]
    for x in (95, 305):
        out += [body(circle(x, 100, 32), "#5E5873", "#3B3355"), part(circle(x, 100, 15), "#E8E6EF", "#9A96AA", 2),
                part(circle(x, 100, 5), "#9A96AA")]
    return out


def fish():
    out = [body(smooth([(300, 70), (385, 18), (372, 70), (385, 122)], 0.25), "#FFB86B", "#FF9F43"),
           body(ellipse(180, 70, 150, 62), "#FFC46B", "#FF9F43")]
    out += [part(smooth([(150, 12), (230, 2), (250, 20), (190, 26)], 0.3), "#FF9F43", "#D9782A", 2.5),
            part(ellipse(200, 70, 14, 58, n=40), "#48DBFB", opacity=0.9),
            part(ellipse(140, 70, 12, 54, n=40), "#48DBFB", opacity=0.9),
            part(ellipse(260, 70, 11, 44, n=40), "#48DBFB", opacity=0.9),
            part(smooth([(170, 96), (215, 92), (205, 122), (178, 116)], 0.3), "#FF9F43", "#D9782A", 2.5),
            shine(150, 32, 60, 10, -5)]
    out += eye(75, 58, 13)
    out += [part(crescent(52, 88, 14, 8, 3.5), INK), cheek(95, 86, 9)]
    return out


def apple():
    out = [part(rrect(194, 8, 14, 48, 7), "#8B5A3C", "#5E3B26", 2.5),
           body(smooth([(200, 58), (250, 30), (330, 44), (352, 140), (310, 262), (250, 290), (200, 274),
                        (150, 290), (90, 262), (48, 140), (70, 44), (150, 30)], 0.35), "#FF8A8A", "#E04848"),
           part(smooth([(210, 40), (262, 6), (300, 10), (262, 44)], 0.35), "#8BD45A", "#3C9A3A", 3),
           shine(120, 110, 28, 46, 20, 0.5), shine(290, 220, 16, 10, 0, 0.25)]
    out += eye(160, 160, 12) + eye(240, 160, 12)
    out += [part(crescent(200, 198, 30, 22, 6), INK), cheek(128, 196), cheek(272, 196)]
    return out


def cat():
    fur, dark = "#FFB86B", "#F0913A"
    out = [body([(62, 110), (78, 8), (170, 70)], fur, dark), body([(338, 110), (322, 8), (230, 70)], fur, dark),
           part([(84, 84), (92, 36), (140, 76)], "#FF9FC8"), part([(316, 84), (308, 36), (260, 76)], "#FF9FC8"),
           body(ellipse(200, 170, 150, 122), "#FFC57F", dark),
           part(ellipse(200, 220, 70, 50), "#FFF6E0"),
           part(smooth([(186, 70), (214, 70), (212, 120), (188, 120)], 0.3), dark, opacity=0.6),
           part(smooth([(120, 70), (140, 66), (150, 96), (126, 96)], 0.3), dark, opacity=0.5),
           part(smooth([(280, 70), (260, 66), (250, 96), (274, 96)], 0.3), dark, opacity=0.5),
           shine(130, 100, 30, 14, -20)]
    out += eye(145, 165, 14) + eye(255, 165, 14)
    out += [part(smooth([(188, 196), (212, 196), (200, 210)], 0.3), "#FF7EB6", mix("#FF7EB6", INK, 0.4), 2),
            part(crescent(186, 214, 14, 12, 3.5), INK), part(crescent(214, 214, 14, 12, 3.5), INK)]
    for side in (-1, 1):
        for dy, tilt in ((-8, -6), (6, 0), (20, 6)):
            x0 = 200 + side * 70
            out.append(part(smooth([(x0, 200 + dy), (x0 + side * 80, 200 + dy + tilt - 2),
                                    (x0 + side * 80, 200 + dy + tilt + 2), (x0, 204 + dy)], 0.1), INK, opacity=0.6))
    out += [cheek(108, 206), cheek(292, 206)]
    return out


def house():
    out = [body(rrect(70, 120, 260, 172, 10), "#FFE7A0", "#FECA57"),
           body(smooth([(40, 136), (200, 14), (360, 136)], 0.12), "#FF8A8A", "#E04848"),
           part(rrect(268, 36, 30, 62, 5), "#B86B4B", "#7A4430", 2.5),
           part(rrect(168, 188, 64, 104, 30), "#A66BFF", mix("#A66BFF", INK, 0.4), 3),
           part(circle(218, 244, 5), "#FFD84D"),
           part(rrect(94, 168, 56, 52, 8), "#B8ECFF", "#2E8BD8", 3), part(rrect(250, 168, 56, 52, 8), "#B8ECFF", "#2E8BD8", 3),
           part(rrect(119, 168, 6, 52, 2), "#2E8BD8"), part(rrect(275, 168, 6, 52, 2), "#2E8BD8"),
           part(circle(200, 92, 20), "#FFF6E0", "#E04848", 3),
           shine(120, 100, 40, 10, -35, 0.35),
           part(ellipse(200, 296, 170, 6), "#5DBB46")]
    return out


def butterfly():
    out = []
    for s in (-1, 1):
        cx = 200 + s * 92
        out += [body(ellipse(cx, 100, 98, 78, rot=s * 20), "#C49BFF", "#A66BFF"),
                body(ellipse(200 + s * 78, 216, 70, 62, rot=-s * 25), "#FF9FC8", "#FF7EB6"),
                part(circle(cx + s * 16, 96, 30), "#FECA57", mix("#FECA57", INK, 0.3), 2.5),
                part(circle(200 + s * 84, 222, 22), "#48DBFB", mix("#48DBFB", INK, 0.3), 2.5),
                shine(cx - s * 10, 62, 36, 12, s * 20)]
    out += [body(rrect(186, 50, 28, 220, 14), "#6E6888", "#3B3355"),
            body(circle(200, 46, 26), "#6E6888", "#3B3355"),
            part(smooth([(190, 24), (150, 4), (146, 12), (186, 30)], 0.3), INK),
            part(smooth([(210, 24), (250, 4), (254, 12), (214, 30)], 0.3), INK)]
    out += eye(190, 44, 6) + eye(210, 44, 6)
    return out


def ladybug():
    out = [body(circle(200, 66, 54), "#5E5873", "#3B3355"),
           body(ellipse(200, 176, 160, 118), "#FF8A8A", "#E04848"),
           part(rrect(196, 60, 8, 232, 4), INK, opacity=0.85)]
    for x, y, r in ((130, 130, 24), (270, 130, 24), (110, 210, 20), (290, 210, 20), (160, 255, 16), (240, 255, 16),
                    (150, 180, 14), (250, 180, 14)):
        out.append(part(circle(x, y, r), INK))
    out += [shine(140, 96, 36, 14, -25, 0.45)]
    out += eye(178, 50, 10) + eye(222, 50, 10)
    out += [part(crescent(200, 76, 16, 12, 4), WHITE), cheek(160, 80, 8), cheek(240, 80, 8)]
    return out


def turtle():
    green, dark = "#8BD45A", "#5DBB46"
    out = [body(ellipse(70, 196, 60, 42), green, dark), body(ellipse(112, 266, 34, 26), green, dark),
           body(ellipse(288, 266, 34, 26), green, dark), body(smooth([(330, 230), (390, 256), (334, 262)], 0.3), green, dark),
           body(ellipse(220, 190, 150, 110, n=90, a0=180, a1=360) + [(370, 250), (70, 250)], "#FFB86B", "#C9792E"),
           part(smooth([(160, 110), (280, 110), (300, 180), (220, 220), (140, 180)], 0.25), "#FECA57", "#C9792E", 3),
           part(smooth([(96, 150), (150, 120), (130, 200), (84, 220)], 0.3), "#FECA57", "#C9792E", 3),
           part(smooth([(344, 150), (290, 120), (310, 200), (356, 220)], 0.3), "#FECA57", "#C9792E", 3),
           part(rrect(72, 236, 296, 22, 11), "#FFE7A0", "#C9792E", 3),
           shine(170, 108, 40, 12, -10)]
    out += eye(52, 186, 10) + [part(crescent(66, 208, 18, 12, 4), INK), cheek(86, 206, 8)]
    return out


def bus():
    yellow, dark = "#FFE07A", "#FFB22E"
    out = [body(rrect(16, 40, 368, 200, 28), yellow, dark)]
    for i in range(4):
        out.append(part(rrect(40 + 80 * i, 66, 64, 62, 10), "#B8ECFF", "#2E8BD8", 3))
        out.append(shine(58 + 80 * i, 82, 12, 6, -20, 0.6))
    out += [part(rrect(330, 66, 36, 110, 8), "#B8ECFF", "#2E8BD8", 3),
            part(rrect(16, 150, 368, 14, 4), "#FF6B6B"),
            part(ellipse(372, 200, 9, 12), "#FFF6E0", "#FFB22E", 2),
            part(rrect(20, 196, 20, 14, 4), "#FF9F43"),
            shine(100, 52, 80, 7, 0, 0.45)]
    for x in (96, 300):
        out += [body(circle(x, 240, 40), "#5E5873", "#3B3355"), part(circle(x, 240, 18), "#E8E6EF", "#9A96AA", 2)]
    return out


def owl():
    out = [body(ellipse(200, 170, 140, 126), "#C9A07A", "#8B5A3C"),
           body([(80, 80), (96, 10), (150, 56)], "#C9A07A", "#8B5A3C"),
           body([(320, 80), (304, 10), (250, 56)], "#C9A07A", "#8B5A3C"),
           part(ellipse(200, 220, 82, 70), "#FFE7C2"),
           part(ellipse(84, 186, 30, 70, rot=12), "#A67B55", "#8B5A3C", 2.5),
           part(ellipse(316, 186, 30, 70, rot=-12), "#A67B55", "#8B5A3C", 2.5),
           part(circle(148, 128, 44), WHITE, "#8B5A3C", 3), part(circle(252, 128, 44), WHITE, "#8B5A3C", 3),
           part(smooth([(186, 152), (214, 152), (200, 184)], 0.25), "#FFB22E", "#C9792E", 2)]
    out += eye(150, 130, 20) + eye(250, 130, 20)
    for x, y in ((170, 220), (200, 240), (230, 220), (185, 262), (215, 262)):
        out.append(part(crescent(x, y, 12, 9, 3), "#C9A07A"))
    out += [part(ellipse(170, 296, 24, 8), "#FFB22E"), part(ellipse(230, 296, 24, 8), "#FFB22E"),
            shine(140, 64, 34, 12, -15, 0.35)]
    return out


def star_face():
    out = [body(star(200, 162, 160, 74), "#FFE680", "#FFB22E")]
    out += [shine(150, 110, 28, 14, -30, 0.55)]
    out += eye(165, 150, 14) + eye(235, 150, 14)
    out += [part(crescent(200, 186, 30, 24, 6), INK), cheek(138, 188), cheek(262, 188)]
    return out


def pig():
    pink, dark = "#FFB3CF", "#FF7EB6"
    out = [body([(70, 100), (66, 14), (150, 54)], pink, dark), body([(330, 100), (334, 14), (250, 54)], pink, dark),
           body(ellipse(200, 164, 160, 128), "#FFC6DB", dark),
           part(ellipse(200, 196, 68, 48), "#FF9FC8", mix(dark, INK, 0.3), 3),
           part(ellipse(178, 196, 12, 18), mix(dark, INK, 0.35)), part(ellipse(222, 196, 12, 18), mix(dark, INK, 0.35)),
           shine(128, 84, 40, 16, -20)]
    out += eye(136, 134, 13) + eye(264, 134, 13)
    out += [part(crescent(200, 252, 30, 18, 5), INK), cheek(100, 200, 14), cheek(300, 200, 14)]
    return out


def watermelon():
    out = [body(ellipse(200, 30, 190, 262, n=96, a0=0, a1=180), "#5DBB46", "#3C9A3A"),
           part(ellipse(200, 30, 176, 248, n=96, a0=0, a1=180), "#FFF6E0"),
           part(ellipse(200, 30, 166, 236, n=96, a0=0, a1=180), "#FF7A8A", "#E04848", 2)]
    for x, y in ((130, 80), (200, 70), (270, 80), (160, 140), (240, 140), (200, 200), (110, 60), (290, 60)):
        out.append(part(ellipse(x, y, 6, 10), INK))
    out += [shine(120, 46, 60, 8, 0, 0.35)]
    out += eye(160, 108, 10) + eye(240, 108, 10)
    out += [part(crescent(200, 150, 20, 16, 5), INK)]
    return out


def boat():
    out = [body(smooth([(30, 190), (370, 190), (320, 270), (80, 270)], 0.15), "#FF8A8A", "#E04848"),
           part(rrect(30, 206, 340, 14, 6), "#FFF6E0"),
           part(rrect(196, 14, 10, 180, 4), "#8B5A3C", "#5E3B26", 2),
           body([(214, 26), (214, 176), (340, 176)], "#FFFFFF", "#D9D7E3"),
           body([(188, 48), (188, 176), (80, 176)], "#FECA57", "#FFB22E"),
           part([(206, 12), (250, 24), (206, 36)], "#48DBFB", "#2E8BD8", 2),
           part(circle(130, 240, 12), "#B8ECFF", "#2E8BD8", 3), part(circle(200, 240, 12), "#B8ECFF", "#2E8BD8", 3),
           part(circle(270, 240, 12), "#B8ECFF", "#2E8BD8", 3),
           part(smooth([(0, 280), (100, 268), (200, 282), (300, 268), (400, 280), (400, 296), (0, 296)], 0.3), "#4FB6EE",
                "#2E8BD8", 2.5),
           shine(260, 120, 14, 40, 15, 0.35)]
    return out


def rainbow():
    cols = ["#FF6B6B", "#FF9F43", "#FECA57", "#1DD1A1", "#48DBFB", "#A66BFF"]
    out = []
    for i, c in enumerate(cols):
        r1 = 190 - i * 22
        out.append(Shape(band(200, 250, r1 - 22, r1, 180, 360, n=90), c, stroke=mix(c, INK, 0.3), width=2.5, body=True))
    for cx in (70, 330):
        out += [body(smooth([(cx - 62, 290), (cx - 60, 250), (cx - 30, 230), (cx, 214), (cx + 34, 226), (cx + 62, 250),
                             (cx + 62, 290)], 0.35), "#FFFFFF", "#E4E2E7")]
    out += [shine(120, 100, 30, 8, -40, 0.5)]
    return out


def duck():
    out = [body(smooth([(40, 190), (110, 150), (220, 150), (290, 110), (350, 40), (390, 60), (372, 190), (320, 282),
                        (100, 282), (40, 240)], 0.3), "#FFE680", "#FFB22E"),
           body(circle(140, 100, 78), "#FFE680", "#FFB22E"),
           part(smooth([(40, 96), (0, 116), (44, 128), (86, 118)], 0.3), "#FF9F43", "#D9782A", 3),
           part(smooth([(190, 190), (300, 170), (280, 240), (210, 240)], 0.3), "#FFD04D", "#FFB22E", 3),
           shine(120, 50, 34, 14, -15, 0.5)]
    out += eye(120, 86, 12) + [cheek(160, 120, 12)]
    return out


def flower():
    out = [body(rrect(192, 170, 16, 130, 8), "#5DBB46", "#3C9A3A"),
           body(ellipse(140, 250, 50, 20, rot=-30), "#8BD45A", "#5DBB46"),
           body(ellipse(260, 250, 50, 20, rot=30), "#8BD45A", "#5DBB46")]
    cols = ["#FF7EB6", "#FF9FC8"]
    for i in range(6):
        a = math.radians(-90 + 60 * i)
        out.append(body(ellipse(200 + 74 * math.cos(a), 112 + 64 * math.sin(a), 56, 46, rot=60 * i - 90),
                        cols[i % 2], "#FF6BA8"))
    out += [body(circle(200, 112, 50), "#FFE07A", "#FECA57"), shine(186, 90, 20, 10, -20, 0.5)]
    out += eye(182, 108, 8) + eye(218, 108, 8)
    out += [part(crescent(200, 124, 14, 10, 4), INK)]
    return out


def frog():
    green, dark = "#8BD45A", "#3C9A3A"
    out = [body(circle(120, 76, 56), green, dark), body(circle(280, 76, 56), green, dark),
           body(ellipse(200, 190, 176, 106), green, dark),
           part(circle(120, 76, 36), WHITE), part(circle(280, 76, 36), WHITE),
           part(ellipse(200, 236, 110, 50), "#C6EE9A"),
           shine(100, 140, 40, 14, -20, 0.4)]
    out += eye(124, 80, 18) + eye(276, 80, 18)
    out += [part(crescent(200, 180, 80, 40, 7), INK), cheek(96, 196, 16), cheek(304, 196, 16)]
    return out


FIT = {3: 0.94, 4: 0.94}

# Level N's picture, and whether it is cut in halves or quarters.
LEVELS = [car, fish, apple, cat, house, butterfly, ladybug, turtle, bus, owl, star_face, pig, watermelon, boat,
          rainbow, duck, flower, frog]


def frame(n):
    return (HALF_W, HALF_H) if n <= 2 else (QUAD_W, QUAD_H)


def cells(n):
    """Piece K's box in picture units (wide open on the outside)."""
    big = 10000
    if n <= 2:
        return [(-big, -big, HALF_W / 2, big), (HALF_W / 2, -big, big, big)]
    cx, cy = QUAD_W / 2, QUAD_H / 2
    return [(-big, -big, cx, cy), (cx, -big, big, cy), (-big, cy, cx, big), (cx, cy, big, big)]


def cut(n):
    """For each piece: its shapes cut to its cell, its anchor, its viewBox."""
    shapes = LEVELS[n - 1]()
    fw, fh = frame(n)
    # Pieces that snap to a size are drawn a little smaller, so they fit it.
    f = FIT.get(n, 1.0)
    for s in shapes:
        s.poly = [(fw / 2 + (x - fw / 2) * f, fh / 2 + (y - fh / 2) * f) for x, y in s.poly]
    out = []
    for k, (x0, y0, x1, y1) in enumerate(cells(n), 1):
        parts = []
        for s in shapes:
            poly = clip(s.poly, x0, y0, x1, y1)
            if len(poly) >= 3 and abs(area_centroid(poly)[0]) > 1:
                parts.append((s, poly))
        anchor = anchor_of([p for s, p in parts if s.body])
        line = max(s.width for s, p in parts) / 2 + MARGIN
        xs = [x for s, p in parts for x, _ in p]
        ys = [y for s, p in parts for _, y in p]
        bx0, by0, bx1, by1 = min(xs) - line, min(ys) - line, max(xs) + line, max(ys) + line + SHADOW_DY
        if (n, k) in SNAP:
            w, h = SNAP[(n, k)]
            assert w >= bx1 - bx0 and h >= by1 - by0, (n, k, bx1 - bx0, by1 - by0)
            cxb, cyb = (bx0 + bx1) / 2, (by0 + by1) / 2
            bx0, by0, bx1, by1 = cxb - w / 2, cyb - h / 2, cxb + w / 2, cyb + h / 2
        box = (bx0 - anchor[0], by0 - anchor[1], bx1 - bx0, by1 - by0)
        out.append({"parts": parts, "anchor": anchor, "box": box})
    return out


def anchor_of(polys):
    total, sx, sy = 0.0, 0.0, 0.0
    for p in polys:
        a, (cx, cy) = area_centroid(p)
        total += abs(a)
        sx += abs(a) * cx
        sy += abs(a) * cy
    cx, cy = sx / total, sy / total
    if any(inside(p, cx, cy) for p in polys):
        return round(cx, 2), round(cy, 2)
    # A hollow piece: the nearest point on its drawing, so the finger holds the piece.
    best = None
    for p in polys:
        for i in range(len(p)):
            mx = (p[i - 1][0] + p[i][0]) / 2
            my = (p[i - 1][1] + p[i][1]) / 2
            for t in (0.9, 0.8, 0.7):
                x, y = cx + (mx - cx) * t, cy + (my - cy) * t
                if any(inside(q, x, y) for q in polys):
                    d = (x - cx) ** 2 + (y - cy) ** 2
                    if best is None or d < best[0]:
                        best = (d, (x, y))
    return round(best[1][0], 2), round(best[1][1], 2)


def piece_svg(piece):
    ax, ay = piece["anchor"]
    svg = Svg(*piece["box"])
    for s, poly in piece["parts"]:
        if s.body:
            svg.add(move(poly, 0, SHADOW_DY), INK, ax, ay, opacity=0.2)
    for s, poly in piece["parts"]:
        svg.add(poly, s.fill, ax, ay, s.stroke, s.width, s.opacity)
    return svg.text()


def place_svg(piece):
    """The piece's outline as a soft shadow on the paper board: opaque, so overlaps stay even."""
    ax, ay = piece["anchor"]
    svg = Svg(*piece["box"])
    bodies = [poly for s, poly in piece["parts"] if s.body]
    for poly in bodies:
        svg.add(poly, mix(PAPER, INK, 0.3), ax, ay, mix(PAPER, INK, 0.3), 5)
    for poly in bodies:
        svg.add(poly, mix(PAPER, INK, 0.13), ax, ay)
    return svg.text()


# ---------------------------------------------------------------------------
# the board, the next button and the celebration

def board_svg(w, h):
    svg = Svg(-w / 2 - 6, -h / 2 - 6, w + 12, h + 16)
    svg.add(move(rrect(-w / 2, -h / 2, w, h, 26), 0, 6), INK, opacity=0.18)
    svg.add(rrect(-w / 2, -h / 2, w, h, 26), ("lin", 0, -h / 2, 0, h / 2, [(0, "#FFFFFF"), (1, PAPER)]))
    svg.add(rrect(-w / 2 + 10, -h / 2 + 10, w - 20, h - 20, 18), "none", stroke=mix(PAPER, "#FFB22E", 0.45), width=3)
    return svg.text()


def tray_svg(w, h):
    svg = Svg(-w / 2 - 4, -h / 2 - 4, w + 8, h + 14)
    svg.add(move(rrect(-w / 2, -h / 2, w, h, 40), 0, 6), INK, opacity=0.18)
    svg.add(rrect(-w / 2, -h / 2, w, h, 40), WHITE)
    svg.add(rrect(-w / 2 + 8, -h / 2 + 8, w - 16, h - 16, 33), ("lin", 0, -h / 2, 0, h / 2, [(0, "#D4F1FD"), (1, "#A9E2F9")]))
    svg.add(ellipse(0, -h / 2 + 30, w / 2 - 40, 12), WHITE, opacity=0.45)
    return svg.text()


def next_svg():
    svg = Svg(-60, -60, 120, 124)
    svg.add(move(circle(0, 0, 56), 0, 4), INK, opacity=0.25)
    svg.add(circle(0, 0, 56), ("lin", 0, -56, 0, 56, [(0, "#FFFFFF"), (0.6, "#FFFFFF"), (1, "#E4E2E7")]))
    svg.add(circle(0, 0, 48), "#14A882")
    svg.add(circle(0, -1.5, 46), ("lin", 0, -46, 0, 46, [(0, "#7FE8C8"), (0.5, "#1DD1A1"), (1, "#19C095")]))
    svg.add(ellipse(0, -26, 28, 13), WHITE, opacity=0.4)
    tri = smooth([(-12, -24), (24, 0), (-12, 24)], 0.2)
    svg.add(move(tri, 0, 3), INK, opacity=0.25)
    svg.add(tri, WHITE)
    return svg.text()


CELEBRATION = ["#FF6B6B", "#FF9F43", "#FECA57", "#1DD1A1", "#48DBFB", "#5F7CFF", "#A66BFF", "#FF7EB6"]


def sparkles():
    """Where the celebration's stars come to rest: around the stage's edges."""
    spots = []
    for i in range(12):
        x = 40 + 720 * i / 11
        spots.append((x, 36 + 16 * (i % 2)))
    for i in range(5):
        y = 110 + 300 * i / 4
        spots.append((36 + 14 * (i % 2), y))
        spots.append((764 - 14 * (i % 2), y))
    return spots


def star_svg(colour):
    svg = Svg(-30, -30, 60, 60)
    svg.add(star(0, 2, 27, 14), INK, opacity=0.2)
    svg.add(star(0, 0, 27, 14), WHITE)
    svg.add(star(0, 0, 21, 10.5), colour)
    svg.add(ellipse(-5, -6, 5, 3, rot=-30, n=20), WHITE, opacity=0.6)
    return svg.text()


# ---------------------------------------------------------------------------
# the room behind levels 3 to 18

# The room of levels 1 and 2 (bg_puzzle.svg, drawn by hand) in its pieces, each
# from the element that opens it to the one that opens the next.
ROOM_PIECES = [("wall", '<rect x="0" y="0" width="800" height="370"'), ("window", '<rect x="46" y="46"'),
               ("shelf", '<rect x="600" y="150"'), ("frame", '<rect x="420" y="56"'),
               ("floor", '<rect x="0" y="362"'), ("rug", '<ellipse cx="400" cy="445"'),
               ("teddy", '<ellipse cx="90" cy="388"'), ("stacker", '<ellipse cx="712" cy="388"'),
               ("end", "</svg>")]

# Where levels 3 to 18 put each piece (scale, then its top-left corner's new place
# from its old one): the board and the tray cover the middle and the right, so
# every toy and picture stands clear of both, wholly seen.
QUARTER_ROOM = {"window": (0.62, (7, 19), (596, 8)), "shelf": (0.75, (600, 82), (300, 8)),
                "frame": (0.8, (420, 56), (156, 14)), "teddy": (1.0, (52, 309), (560, 378)),
                "stacker": (0.9, (672, 290), (684, 382))}


def quarters_room():
    """bg_puzzle_4.svg: the same room, its furniture moved clear of the quarters' board and tray."""
    text = (ART / "bg_puzzle.svg").read_text()
    cut_at = [text.index(anchor) for _, anchor in ROOM_PIECES]
    pieces = {name: text[a:b] for (name, _), a, b in zip(ROOM_PIECES, cut_at, cut_at[1:])}
    out = text[:cut_at[0]]
    for name, _ in ROOM_PIECES[:-1]:
        if name in QUARTER_ROOM:
            k, (x0, y0), (x1, y1) = QUARTER_ROOM[name]
            out += f'<g transform="translate({fmt(x1 - x0 * k)},{fmt(y1 - y0 * k)}) scale({fmt(k)})">\n{pieces[name]}</g>\n'
        else:
            out += pieces[name]
    return out + text[cut_at[-1]:]


def main():
    ART.mkdir(parents=True, exist_ok=True)
    for old in ART.glob("cp_*.svg"):
        old.unlink()
    written = 0

    def write(name, text):
        nonlocal written
        (ART / f"{name}.svg").write_text(text)
        written += 1

    for n in range(1, len(LEVELS) + 1):
        for k, piece in enumerate(cut(n), 1):
            write(f"cp_{n}_pc{k}", piece_svg(piece))
            write(f"cp_{n}_tempat{k}", place_svg(piece))
    write("cp_papan_2", board_svg(HALF_W + 40, HALF_H + 30))
    write("cp_papan_4", board_svg(QUAD_W + 40, QUAD_H + 40))
    write("cp_nampan", tray_svg(240, 190))
    write("cp_btn_next", next_svg())
    write("bg_puzzle_4", quarters_room())
    for i, colour in enumerate(CELEBRATION, 1):
        write(f"cp_bintang_{i}", star_svg(colour))
    # Code moves the stars (SlotCelebration); the layout gives their frames and resting places.
    stars = [{"symbol": f"cp_bintang_{i % len(CELEBRATION) + 1}", "x": x - 400, "y": y - 240}
             for i, (x, y) in enumerate(sparkles())]
    clips = {"cp_efek_menang": {"frames": [None] * 240, "stops": [1], "children": stars}}
    CLIPS.write_text("{\"clips\": {\n" + ",\n".join(f" {json.dumps(k)}: {json.dumps(v)}" for k, v in clips.items()) + "\n}}\n")
    print(f"wrote {written} pictures to {ART.relative_to(ROOT)}")


if __name__ == "__main__":
    main()
