#!/usr/bin/env python3
"""Writes the jigsaw mode's art: assets/art/js_*.svg.

Twelve 300 x 300 pictures on the 100-unit cell grid, the nine piece shapes
(one per position class, tabs and blanks that tile a 3 x 3 grid without gaps),
the play / next / page buttons and the page thumbnails with their completed
look. Run it after a change and commit the output: a build never runs it.
"""
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
ART = ROOT / "assets" / "art"

INK = "#3B3355"
SKY = ("#7FD3F7", "#4FB6EE", "#2E8BD8")
GRASS = ("#8BD45A", "#5DBB46", "#3C9A3A")
SUN = ("#FFD84D", "#FFB22E")
RED, ORANGE, YELLOW, MINT, CYAN, BLUE, PURPLE, PINK = (
    "#FF6B6B", "#FF9F43", "#FECA57", "#1DD1A1", "#48DBFB", "#5F7CFF", "#A66BFF", "#FF7EB6")
WHITE, CREAM = "#FFFFFF", "#FFF6E0"


def svg(view, body, defs=""):
    x, y, w, h = view
    d = f"<defs>\n{defs}</defs>\n" if defs else ""
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="{x} {y} {w} {h}">\n{d}{body}</svg>\n')


def lin(id_, top, bottom, y1=0, y2=300):
    return (f'<linearGradient id="{id_}" x1="0" y1="{y1}" x2="0" y2="{y2}" gradientUnits="userSpaceOnUse">'
            f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/></linearGradient>\n')


def rad(id_, inner, outer):
    return (f'<radialGradient id="{id_}" cx="50%" cy="40%" r="60%">'
            f'<stop offset="0" stop-color="{inner}"/><stop offset="1" stop-color="{outer}"/></radialGradient>\n')


def circle(cx, cy, r, fill, stroke=INK, sw=4, extra=""):
    s = f' stroke="{stroke}" stroke-width="{sw}"' if stroke else ""
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}"{s}{extra}/>\n'


def ellipse(cx, cy, rx, ry, fill, stroke=INK, sw=4, extra=""):
    s = f' stroke="{stroke}" stroke-width="{sw}"' if stroke else ""
    return f'<ellipse cx="{cx}" cy="{cy}" rx="{rx}" ry="{ry}" fill="{fill}"{s}{extra}/>\n'


def rect(x, y, w, h, fill, rx=0, stroke=INK, sw=4, extra=""):
    s = f' stroke="{stroke}" stroke-width="{sw}"' if stroke else ""
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{rx}" fill="{fill}"{s}{extra}/>\n'


def path(d, fill, stroke=INK, sw=4, extra=""):
    s = f' stroke="{stroke}" stroke-width="{sw}" stroke-linejoin="round" stroke-linecap="round"' if stroke else ""
    return f'<path d="{d}" fill="{fill}"{s}{extra}/>\n'


def shine(cx, cy, rx, ry):
    return ellipse(cx, cy, rx, ry, WHITE, stroke=None, extra=' opacity=".45"')


def sky(id_, top=SKY[1], bottom="#CDEFFC"):
    return lin(id_, top, bottom), rect(0, 0, 300, 300, f"url(#{id_})", stroke=None)


def cloud(x, y, s=1.0):
    return (ellipse(x, y, 34 * s, 16 * s, WHITE, stroke=None) + circle(x - 12 * s, y - 10 * s, 16 * s, WHITE, stroke=None)
            + circle(x + 12 * s, y - 14 * s, 20 * s, WHITE, stroke=None))


def hills(color=GRASS[0], dark=GRASS[1], y=230):
    return (path(f"M0,{y} Q75,{y - 40} 150,{y} T300,{y} V300 H0 Z", color, stroke=None)
            + path(f"M0,{y + 30} Q100,{y} 200,{y + 25} T300,{y + 20} V300 H0 Z", dark, stroke=None))


def sun(x, y, r=30):
    rays = "".join(
        f'<path d="M{x},{y} L{x + r * 1.8 * c:.1f},{y + r * 1.8 * s:.1f}" stroke="{SUN[1]}" stroke-width="8" stroke-linecap="round"/>\n'
        for c, s in [(1, 0), (0.7, 0.7), (0, 1), (-0.7, 0.7), (-1, 0), (-0.7, -0.7), (0, -1), (0.7, -0.7)])
    return rays + circle(x, y, r, SUN[0], stroke=SUN[1], sw=4) + shine(x - 8, y - 10, 10, 6)


def flower(x, y, color, s=1.0):
    petals = "".join(circle(x + dx * s, y + dy * s, 8 * s, color, stroke=None)
                     for dx, dy in [(0, -10), (10, 0), (0, 10), (-10, 0)])
    return (path(f"M{x},{y} V{y + 40 * s}", "none", stroke=GRASS[2], sw=4) + petals
            + circle(x, y, 6 * s, YELLOW, stroke=None))


# ---- the twelve pictures ----

def pic_cat():
    d, b = sky("s")
    b += hills() + sun(250, 50, 22)
    b += path("M80,140 L95,60 L135,105 Z", ORANGE) + path("M220,140 L205,60 L165,105 Z", ORANGE)
    b += path("M92,125 L100,82 L122,108 Z", PINK, stroke=None) + path("M208,125 L200,82 L178,108 Z", PINK, stroke=None)
    b += ellipse(150, 165, 85, 75, ORANGE)
    b += shine(125, 115, 30, 14)
    b += ellipse(150, 200, 45, 30, CREAM, stroke=None)
    b += circle(118, 155, 14, WHITE) + circle(182, 155, 14, WHITE)
    b += circle(121, 157, 8, INK, stroke=None) + circle(185, 157, 8, INK, stroke=None)
    b += circle(124, 153, 3, WHITE, stroke=None) + circle(188, 153, 3, WHITE, stroke=None)
    b += path("M140,185 L160,185 L150,197 Z", PINK, sw=3)
    b += path("M150,197 Q140,212 128,204 M150,197 Q160,212 172,204", "none", sw=3)
    for y, dy in [(190, -6), (200, 0), (210, 6)]:
        b += path(f"M95,{y} L55,{y + dy}", "none", sw=3) + path(f"M205,{y} L245,{y + dy}", "none", sw=3)
    b += circle(100, 190, 9, PINK, stroke=None, extra=' opacity=".6"') + circle(200, 190, 9, PINK, stroke=None, extra=' opacity=".6"')
    return d, b


def pic_fire_engine():
    d, b = sky("s")
    b += cloud(70, 60) + cloud(230, 45, 0.8)
    b += rect(0, 235, 300, 65, "#9AA3B5", stroke=None) + rect(0, 262, 300, 6, WHITE, stroke=None, extra=' opacity=".7"')
    b += rect(30, 120, 60, 14, "#D9DDE6", rx=4) + path("M35,120 L35,95 M85,120 L85,95 M35,105 H85", "none", sw=5)
    b += rect(20, 135, 170, 85, RED, rx=10) + rect(190, 110, 85, 110, RED, rx=14)
    b += rect(205, 125, 55, 40, CYAN, rx=6) + shine(222, 135, 14, 6)
    b += rect(35, 150, 140, 12, WHITE, stroke=None, extra=' opacity=".8"')
    b += rect(40, 175, 50, 30, YELLOW, rx=5) + rect(105, 175, 60, 30, CREAM, rx=5)
    b += rect(225, 95, 26, 16, BLUE, rx=6)
    b += rect(265, 185, 22, 14, YELLOW, rx=4)
    for x in (70, 150, 235):
        b += circle(x, 225, 26, INK, stroke=INK) + circle(x, 225, 11, "#D9DDE6", stroke=None)
    return d, b


def pic_rocket():
    d = lin("s", "#2E3A87", "#5F7CFF")
    b = rect(0, 0, 300, 300, "url(#s)", stroke=None)
    for x, y, r in [(30, 40, 3), (260, 30, 4), (60, 150, 2), (250, 170, 3), (30, 250, 4), (200, 80, 2), (110, 30, 2)]:
        b += circle(x, y, r, YELLOW, stroke=None)
    b += circle(250, 250, 40, "#C8C3D8", stroke=None) + circle(238, 240, 8, "#ADA6C2", stroke=None) + circle(262, 262, 6, "#ADA6C2", stroke=None)
    b += path("M150,275 Q130,255 138,230 L162,230 Q170,255 150,275 Z", ORANGE, stroke=None)
    b += path("M150,262 Q142,250 145,232 L155,232 Q158,250 150,262 Z", YELLOW, stroke=None)
    b += path("M115,185 L85,235 L120,225 Z", BLUE) + path("M185,185 L215,235 L180,225 Z", BLUE)
    b += path("M150,30 Q200,80 190,180 L185,232 H115 L110,180 Q100,80 150,30 Z", WHITE)
    b += path("M150,30 Q178,58 186,90 H114 Q122,58 150,30 Z", RED)
    b += circle(150, 135, 24, CYAN, sw=6) + shine(142, 127, 9, 5)
    b += path("M150,232 V185", "none", sw=4)
    return d, b


def pic_house():
    d, b = sky("s")
    b += sun(55, 55, 24) + cloud(230, 50, 0.8)
    b += hills(y=215)
    b += rect(80, 130, 140, 110, YELLOW)
    b += path("M65,135 L150,60 L235,135 Z", RED) + rect(185, 70, 22, 40, "#C8694E")
    b += rect(132, 175, 36, 65, "#C8694E", rx=6) + circle(160, 210, 3, INK, stroke=None)
    b += rect(95, 150, 28, 28, CYAN) + rect(177, 150, 28, 28, CYAN)
    b += path("M109,150 V178 M95,164 H123 M191,150 V178 M177,164 H205", "none", sw=3)
    b += path("M0,255 H300", "none", stroke=CREAM, sw=0)
    for x in range(10, 300, 22):
        b += rect(x, 240, 12, 40, CREAM, rx=4, sw=3)
    b += rect(0, 252, 300, 8, CREAM, stroke=None)
    for x, c in [(30, PINK), (60, PURPLE), (245, RED), (275, ORANGE)]:
        b += flower(x, 220, c, 0.9)
    b += circle(265, 170, 30, GRASS[1], stroke=GRASS[2]) + rect(258, 195, 14, 45, "#C8694E", stroke=None)
    return d, b


def pic_fish():
    d = lin("s", SKY[0], SKY[2])
    b = rect(0, 0, 300, 300, "url(#s)", stroke=None)
    for x, y, r in [(40, 60, 8), (55, 35, 5), (250, 220, 9), (265, 195, 5), (70, 250, 6)]:
        b += circle(x, y, r, WHITE, stroke=WHITE, sw=2, extra=' fill-opacity=".3"')
    b += path("M0,300 V270 Q40,255 80,272 T160,268 T240,270 T300,262 V300 Z", YELLOW, stroke=None)
    b += path("M40,275 Q30,220 45,190 M50,275 Q60,230 52,205", "none", stroke=GRASS[1], sw=8)
    b += path("M260,270 Q250,215 268,185", "none", stroke=GRASS[2], sw=8)
    b += path("M215,150 L270,105 L262,150 L270,195 Z", ORANGE)
    b += ellipse(145, 150, 85, 62, ORANGE)
    b += path("M120,92 Q150,55 185,100", YELLOW) + path("M125,205 Q150,235 170,205", YELLOW)
    b += path("M170,100 Q190,150 170,200", "none", stroke=WHITE, sw=10)
    b += path("M125,95 Q145,150 125,205", "none", stroke=WHITE, sw=10)
    b += circle(95, 135, 17, WHITE) + circle(91, 135, 9, INK, stroke=None) + circle(88, 131, 3, WHITE, stroke=None)
    b += path("M68,165 Q80,175 92,165", "none", sw=4)
    b += shine(140, 115, 30, 10)
    return d, b


def pic_rainbow():
    d, b = sky("s", SKY[0], "#E4F6FD")
    colors = [RED, ORANGE, YELLOW, MINT, CYAN, BLUE, PURPLE]
    for i, c in enumerate(colors):
        r = 135 - i * 14
        b += path(f"M{150 - r},230 A{r},{r} 0 0 1 {150 + r},230", "none", stroke=c, sw=15)
    b += sun(245, 55, 22)
    b += cloud(45, 225, 1.3) + cloud(255, 225, 1.3)
    b += hills(y=250)
    return d, b


def pic_duck():
    d, b = sky("s")
    b += sun(240, 55, 24) + cloud(70, 55)
    b += rect(0, 190, 300, 110, CYAN, stroke=None) + path("M0,200 Q40,190 80,200 T160,200 T240,200 T300,198", "none", stroke=WHITE, sw=4)
    b += path("M30,250 Q60,240 90,250 M190,270 Q220,260 250,270", "none", stroke=WHITE, sw=4, extra=' opacity=".7"')
    b += path("M70,190 Q60,250 150,255 Q240,255 235,185 Q200,205 150,200 Q110,196 70,190 Z", YELLOW)
    b += path("M110,205 Q140,240 185,212", "none", stroke=SUN[1], sw=5)
    b += circle(200, 125, 45, YELLOW) + shine(188, 102, 16, 8)
    b += path("M238,125 Q275,128 270,142 Q250,150 232,142 Z", ORANGE)
    b += circle(210, 115, 8, INK, stroke=None) + circle(212, 112, 3, WHITE, stroke=None)
    b += circle(190, 140, 8, PINK, stroke=None, extra=' opacity=".6"')
    return d, b


def pic_ladybug():
    d, b = sky("s", GRASS[0], "#D8F2B8")
    for x, y in [(40, 40), (260, 60), (30, 260), (270, 250)]:
        b += flower(x, y, PINK if x < 150 else PURPLE, 1.0)
    b += path("M40,170 Q150,30 265,150 Q150,290 40,170 Z", GRASS[1], stroke=GRASS[2])
    b += path("M55,168 Q150,150 250,152", "none", stroke=GRASS[2], sw=4)
    b += circle(150, 95, 32, INK, stroke=INK)
    b += path("M135,70 Q125,45 112,40 M165,70 Q175,45 188,40", "none", sw=4)
    b += circle(112, 40, 6, INK, stroke=None) + circle(188, 40, 6, INK, stroke=None)
    b += circle(140, 92, 6, WHITE, stroke=None) + circle(160, 92, 6, WHITE, stroke=None)
    b += ellipse(150, 170, 75, 70, RED) + path("M150,100 V240", "none", sw=4)
    for x, y, r in [(115, 140, 13), (185, 140, 13), (110, 195, 11), (190, 195, 11), (150, 215, 8), (150, 130, 9)]:
        b += circle(x, y, r, INK, stroke=None)
    b += shine(120, 120, 18, 8) + shine(180, 120, 18, 8)
    return d, b


def pic_boat():
    d, b = sky("s")
    b += sun(60, 60, 26) + cloud(230, 60)
    b += rect(0, 200, 300, 100, SKY[2], stroke=None)
    b += path("M0,210 Q40,198 80,210 T160,210 T240,210 T300,208 V300 H0 Z", SKY[1], stroke=None)
    b += path("M148,40 V195", "none", sw=6)
    b += path("M155,48 Q220,120 230,185 H155 Z", WHITE)
    b += path("M140,60 Q100,130 80,185 H140 Z", YELLOW)
    b += path("M150,40 L185,52 L150,62 Z", RED, sw=3)
    b += path("M55,195 H250 L225,240 H80 Z", RED) + rect(70, 205, 165, 10, WHITE, stroke=None)
    b += circle(110, 222, 6, CREAM, sw=3) + circle(150, 222, 6, CREAM, sw=3) + circle(190, 222, 6, CREAM, sw=3)
    b += path("M20,260 Q50,250 80,260 M200,275 Q230,265 260,275", "none", stroke=WHITE, sw=4)
    return d, b


def pic_bear():
    d, b = sky("s", PINK, "#FFE3EF")
    for x, y in [(40, 250), (260, 260), (30, 40), (270, 30)]:
        b += path(f"M{x},{y - 10} l3,7 8,1 -6,5 2,8 -7,-4 -7,4 2,-8 -6,-5 8,-1 Z", YELLOW, stroke=None)
    b += circle(80, 80, 32, "#C8894E") + circle(220, 80, 32, "#C8894E")
    b += circle(80, 80, 16, "#F2C39A", stroke=None) + circle(220, 80, 16, "#F2C39A", stroke=None)
    b += ellipse(150, 160, 100, 95, "#C8894E") + shine(120, 100, 35, 14)
    b += ellipse(150, 200, 48, 38, "#F2C39A")
    b += ellipse(150, 182, 16, 11, INK, stroke=None)
    b += path("M150,193 V208 M150,208 Q135,222 122,212 M150,208 Q165,222 178,212", "none", sw=4)
    b += circle(112, 148, 11, INK, stroke=None) + circle(188, 148, 11, INK, stroke=None)
    b += circle(115, 144, 4, WHITE, stroke=None) + circle(191, 144, 4, WHITE, stroke=None)
    b += circle(92, 190, 11, RED, stroke=None, extra=' opacity=".35"') + circle(208, 190, 11, RED, stroke=None, extra=' opacity=".35"')
    b += path("M110,255 L150,240 L190,255 L190,285 L150,270 L110,285 Z", BLUE, sw=3)
    return d, b


def pic_butterfly():
    d, b = sky("s")
    b += hills(y=240) + cloud(60, 50, 0.8) + cloud(250, 70, 0.7)
    for x, c in [(30, RED), (80, YELLOW), (220, PINK), (270, ORANGE)]:
        b += flower(x, 245, c, 1.1)
    b += path("M150,150 Q80,40 45,90 Q30,150 150,150 Z", PURPLE) + path("M150,150 Q220,40 255,90 Q270,150 150,150 Z", PURPLE)
    b += path("M150,152 Q70,160 80,220 Q110,240 150,152 Z", PINK) + path("M150,152 Q230,160 220,220 Q190,240 150,152 Z", PINK)
    b += circle(95, 100, 16, YELLOW, stroke=None) + circle(205, 100, 16, YELLOW, stroke=None)
    b += circle(105, 195, 10, CYAN, stroke=None) + circle(195, 195, 10, CYAN, stroke=None)
    b += ellipse(150, 160, 12, 55, INK, stroke=INK)
    b += circle(150, 100, 16, INK, stroke=INK)
    b += path("M144,88 Q130,60 118,58 M156,88 Q170,60 182,58", "none", sw=4)
    b += circle(118, 58, 5, INK, stroke=None) + circle(182, 58, 5, INK, stroke=None)
    b += circle(144, 98, 4, WHITE, stroke=None) + circle(156, 98, 4, WHITE, stroke=None)
    return d, b


def pic_balloon():
    d, b = sky("s")
    b += cloud(50, 230, 1.2) + cloud(250, 250, 1.0) + cloud(240, 60, 0.7)
    b += hills(y=265)
    b += path("M110,175 L130,230 M190,175 L170,230", "none", sw=4)
    b += path("M150,30 Q240,30 240,115 Q240,165 190,185 H110 Q60,165 60,115 Q60,30 150,30 Z", RED)
    b += path("M150,30 Q190,30 195,115 Q190,165 170,185 H130 Q110,165 105,115 Q110,30 150,30 Z", YELLOW, stroke=None)
    b += path("M150,30 Q165,30 168,115 Q165,165 155,185 H145 Q135,165 132,115 Q135,30 150,30 Z", BLUE, stroke=None)
    b += path("M150,30 Q240,30 240,115 Q240,165 190,185 H110 Q60,165 60,115 Q60,30 150,30 Z", "none")
    b += shine(100, 70, 18, 10)
    b += rect(125, 228, 50, 35, "#C8894E", rx=6) + path("M125,240 H175", "none", sw=3)
    return d, b


PICTURES = [pic_cat, pic_fire_engine, pic_rocket, pic_house, pic_fish, pic_rainbow,
            pic_duck, pic_ladybug, pic_boat, pic_bear, pic_butterfly, pic_balloon]


# ---- piece shapes ----

# One tab along an edge from (0, 0) to (1, 0), bulging towards -y; symmetric
# about the edge's middle, so two cells tracing a shared edge trace one curve.
TAB = [("L", [(0.37, 0)]),
       ("C", [(0.43, 0), (0.42, -0.08), (0.38, -0.13)]),
       ("C", [(0.32, -0.22), (0.40, -0.27), (0.50, -0.27)]),
       ("C", [(0.60, -0.27), (0.68, -0.22), (0.62, -0.13)]),
       ("C", [(0.58, -0.08), (0.57, 0), (0.63, 0)]),
       ("L", [(1, 0)])]

# +1: the left cell's right edge carries a tab; -1: a blank. V[row][col] for the
# edge right of (row, col); H[row][col] for the edge below (row, col).
V = [[1, -1], [-1, 1], [1, -1]]
H = [[-1, 1, -1], [1, -1, 1]]


def edge(ax, ay, bx, by, sign):
    if sign == 0:
        return f" L{bx:.2f},{by:.2f}"
    ux, uy = bx - ax, by - ay
    nx, ny = uy, -ux  # outward for a clockwise walk (y down)
    out = ""
    for cmd, pts in TAB:
        coords = []
        for s, t in pts:
            px = ax + s * ux - t * sign * nx
            py = ay + s * uy - t * sign * ny
            coords.append(f"{px:.2f},{py:.2f}")
        out += f" {cmd}" + " ".join(coords)
    return out


def piece_path(row, col):
    top = 0 if row == 0 else -H[row - 1][col]
    bottom = 0 if row == 2 else H[row][col]
    left = 0 if col == 0 else -V[row][col - 1]
    right = 0 if col == 2 else V[row][col]
    d = "M-50,-50" + edge(-50, -50, 50, -50, top) + edge(50, -50, 50, 50, right)
    d += edge(50, 50, -50, 50, bottom) + edge(-50, 50, -50, -50, left) + " Z"
    return d


def shape_svg(row, col):
    # Solid fill: the same art is the mask, where only the filled area counts.
    light = (row + col) % 2 == 0
    inner, outer = ("#FFFDF5", "#F3E3BE") if light else ("#E6F6FD", "#BFE3F5")
    defs = rad("g", inner, outer)
    return svg((-80, -80, 160, 160), path(piece_path(row, col), "url(#g)", stroke=None), defs)


# ---- buttons ----

def round_button(radius, dome, icon, id_="b"):
    top, bottom = dome
    defs = lin(f"{id_}d", top, bottom, -radius, radius)
    body = circle(0, radius * 0.08, radius, INK, stroke=None, extra=' opacity=".25"')
    body += circle(0, 0, radius, WHITE, stroke=None)
    body += circle(0, 0, radius * 0.86, f"url(#{id_}d)", stroke=None)
    body += ellipse(0, -radius * 0.48, radius * 0.52, radius * 0.24, WHITE, stroke=None, extra=' opacity=".4"')
    body += icon
    r = radius + 2
    return svg((-r, -r, 2 * r, 2 * r), body, defs)


def arrow(size, direction=1):
    s = size * direction
    return path(f"M{-s * 0.4:.1f},0 H{s * 0.38:.1f} M{s * 0.05:.1f},{-size * 0.36:.1f} L{s * 0.42:.1f},0 "
                f"L{s * 0.05:.1f},{size * 0.36:.1f}", "none", stroke=WHITE, sw=size * 0.2)


def play_icon(size):
    return path(f"M{-size * 0.28:.1f},{-size * 0.38:.1f} L{size * 0.42:.1f},0 L{-size * 0.28:.1f},{size * 0.38:.1f} Z",
                WHITE, stroke=WHITE, sw=size * 0.1)


def star(cx, cy, r):
    import math
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        rr = r if i % 2 == 0 else r * 0.45
        pts.append(f"{cx + rr * math.cos(a):.1f},{cy + rr * math.sin(a):.1f}")
    return path("M" + " L".join(pts) + " Z", SUN[0], stroke=SUN[1], sw=4)


# A page tile's card, in stage units: three tiles and their gaps fit between the
# page arrows, and two rows between the home control and the beach, even at the
# top of the pop-in's swing (1.24 times this).
CARD = 130


def thumbnail(index, done):
    d, b = PICTURES[index]()
    defs = d.replace('id="s"', f'id="s{index}"')
    b = b.replace("url(#s)", f"url(#s{index})")
    half, inset = CARD / 2, CARD / 2 - 11
    body = rect(-half, -half + 4, CARD, CARD, INK, rx=19, stroke=None, extra=' opacity=".25"')
    body += rect(-half, -half, CARD, CARD, MINT if done else WHITE, rx=19, stroke=None)
    body += f'<g transform="translate({-inset:g} {-inset:g}) scale({2 * inset / 300:.4f})">\n{b}</g>\n'
    body += rect(-inset, -inset, 2 * inset, 2 * inset, "none", rx=8, stroke=MINT if done else WHITE, sw=8)
    if done:
        body += circle(half - 18, -half + 18, 24, WHITE, stroke=None) + star(half - 18, -half + 18, 20)
    edge = half + 8  # the star reaches 6 past the card's corner
    return svg((-edge, -edge, 2 * edge, 2 * edge), body, defs)


def main():
    ART.mkdir(parents=True, exist_ok=True)
    files = {}
    for i, make in enumerate(PICTURES, 1):
        defs, body = make()
        files[f"js_pic_{i}"] = svg((0, 0, 300, 300), body, defs)
        files[f"js_page_{i}"] = thumbnail(i - 1, False)
        files[f"js_page_{i}_done"] = thumbnail(i - 1, True)
    for k in range(9):
        files[f"js_keping_{k + 1}"] = shape_svg(k // 3, k % 3)
    files["js_btn_play"] = round_button(50, ("#7EE07A", GRASS[2]), play_icon(44), "p")
    files["js_btn_next"] = round_button(50, ("#FFC06E", ORANGE), arrow(46), "n")
    files["js_btn_page_next"] = round_button(40, ("#FFC06E", ORANGE), arrow(36), "n")
    files["js_btn_page_back"] = round_button(40, ("#9CAEFF", BLUE), arrow(36, -1), "b")
    for old in ART.glob("js_*.svg"):
        if old.stem not in files:
            old.unlink()
    for name, text in files.items():
        (ART / f"{name}.svg").write_text(text)
    print(f"wrote {len(files)} files to {ART.relative_to(ROOT)}")


if __name__ == "__main__":
    main()
