#!/usr/bin/env python3
"""Draws the pop-it mode's art from the board table in popit_boards.py.

Writes assets/art/pop_*.svg (boards, bubbles), assets/art/menupop_*.svg (board
buttons, page arrows) and assets/symbols/popit.json (the bubble clips). Run it
after a change and commit its output: a build never runs it.
"""
import json
import math
import pathlib

import popit_boards as pb
import scene_popit

ROOT = pathlib.Path(__file__).resolve().parent.parent
ART = ROOT / "assets" / "art"
SYMBOLS = ROOT / "assets" / "symbols" / "popit.json"

INK = "#3B3355"
WHITE = "#FFFFFF"


def rgb(c):
    return tuple(int(c[i:i + 2], 16) for i in (1, 3, 5))


def mix(a, b, t):
    """`a` moved towards `b` by t: tints and shades stay inside the palette's hues."""
    ra, rb = rgb(a), rgb(b)
    return "#" + "".join(f"{round(x + (y - x) * t):02X}" for x, y in zip(ra, rb))


def light(c, t=0.45):
    return mix(c, WHITE, t)


def dark(c, t=0.3):
    return mix(c, INK, t)


def f(v):
    return f"{v:.1f}".rstrip("0").rstrip(".")


def svg(view, body, defs=""):
    x, y, w, h = view
    head = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{f(w)}" height="{f(h)}" '
            f'viewBox="{f(x)} {f(y)} {f(w)} {f(h)}">\n')
    return head + (f"<defs>\n{defs}</defs>\n" if defs else "") + body + "</svg>\n"


class Gradients:
    """Gradient definitions of one file, each made once."""

    def __init__(self):
        self.defs = {}

    def linear(self, stops, y1="0%", y2="100%"):
        key = ("l", tuple(stops), y1, y2)
        if key not in self.defs:
            gid = f"g{len(self.defs)}"
            s = "".join(f'<stop offset="{o}" stop-color="{c}"' + (f' stop-opacity="{a}"' if a != 1 else "") + "/>"
                        for o, c, a in stops)
            self.defs[key] = (gid, f'<linearGradient id="{gid}" x1="0%" y1="{y1}" x2="0%" y2="{y2}">{s}'
                                   f"</linearGradient>\n")
        return f"url(#{self.defs[key][0]})"

    def linear_user(self, stops, y1, y2):
        """A vertical gradient in the drawing's own units: every part painted with it shades as one piece."""
        key = ("u", tuple(stops), y1, y2)
        if key not in self.defs:
            gid = f"g{len(self.defs)}"
            s = "".join(f'<stop offset="{o}" stop-color="{c}"/>' for o, c, a in stops)
            self.defs[key] = (gid, f'<linearGradient id="{gid}" x1="0" y1="{f(y1)}" x2="0" y2="{f(y2)}" '
                                   f'gradientUnits="userSpaceOnUse">{s}</linearGradient>\n')
        return f"url(#{self.defs[key][0]})"

    def radial(self, stops, cx="50%", cy="50%", r="50%"):
        key = ("r", tuple(stops), cx, cy, r)
        if key not in self.defs:
            gid = f"g{len(self.defs)}"
            s = "".join(f'<stop offset="{o}" stop-color="{c}"' + (f' stop-opacity="{a}"' if a != 1 else "") + "/>"
                        for o, c, a in stops)
            self.defs[key] = (gid, f'<radialGradient id="{gid}" cx="{cx}" cy="{cy}" r="{r}">{s}</radialGradient>\n')
        return f"url(#{self.defs[key][0]})"

    def text(self):
        return "".join(v[1] for v in self.defs.values())


# ---- board parts ----

def rrect_path(p):
    x, y, w, h = p["x"], p["y"], p["w"], p["h"]
    tl, tr, br, bl = (p["r"] * c for c in p["corners"])
    return (f"M{f(x + tl)},{f(y)} H{f(x + w - tr)} A{f(tr)},{f(tr)} 0 0 1 {f(x + w)},{f(y + tr)} "
            f"V{f(y + h - br)} A{f(br)},{f(br)} 0 0 1 {f(x + w - br)},{f(y + h)} H{f(x + bl)} "
            f"A{f(bl)},{f(bl)} 0 0 1 {f(x)},{f(y + h - bl)} V{f(y + tl)} A{f(tl)},{f(tl)} 0 0 1 {f(x + tl)},{f(y)} Z")


def part_svg(p, fill, stroke=None, width=0, opacity=1, dy=0):
    """One part filled; with a stroke it is drawn grown by width/2 (the rim beneath the body)."""
    k = p["kind"]
    extra = f' stroke="{stroke}" stroke-width="{f(width)}" stroke-linejoin="round"' if stroke else ""
    if opacity != 1:
        extra += f' opacity="{opacity}"'
    if k == "circle":
        return f'<circle cx="{f(p["cx"])}" cy="{f(p["cy"] + dy)}" r="{f(p["r"])}" fill="{fill}"{extra}/>\n'
    if k == "ellipse":
        if p.get("rot"):
            extra += f' transform="rotate({f(p["rot"])} {f(p["cx"])} {f(p["cy"] + dy)})"'
        return (f'<ellipse cx="{f(p["cx"])}" cy="{f(p["cy"] + dy)}" rx="{f(p["rx"])}" ry="{f(p["ry"])}" '
                f'fill="{fill}"{extra}/>\n')
    if k == "arch":
        # A thick arc: its own colour is its stroke.
        cx, cy, r = p["cx"], p["cy"] + dy, p["r"]
        w = p["w"] + width
        colour = stroke or fill
        return (f'<path d="M{f(cx - r)},{f(cy)} A{f(r)},{f(r)} 0 0 1 {f(cx + r)},{f(cy)}" fill="none" '
                f'stroke="{colour}" stroke-width="{f(w)}" stroke-linecap="butt"'
                + (f' opacity="{opacity}"' if opacity != 1 else "") + "/>\n")
    if k == "half":
        cx, cy, r = p["cx"], p["cy"] + dy, p["r"]
        return f'<path d="M{f(cx - r)},{f(cy)} A{f(r)},{f(r)} 0 0 0 {f(cx + r)},{f(cy)} Z" fill="{fill}"{extra}/>\n'
    if k == "rrect":
        d = rrect_path(dict(p, y=p["y"] + dy))
        return f'<path d="{d}" fill="{fill}"{extra}/>\n'
    d = "M" + " L".join(f"{f(x)},{f(y + dy)}" for x, y in p["points"]) + " Z"
    return f'<path d="{d}" fill="{fill}"{extra}/>\n'


RIM = 9


def board_body(n, g, b):
    """The silicone board in its own units: a soft shadow, a darker rim, the body, and a socket per bubble."""
    parts = b["parts"]
    out = ""
    for p in parts:
        out += part_svg(p, INK, INK, RIM * 2, opacity=0.22, dy=10)
    for p in parts:
        out += part_svg(p, dark(p["colour"], 0.22), dark(p["colour"], 0.22), RIM * 2)
    # One shading over the whole board, so parts of one colour join without a seam.
    top, bottom = b["box"][1], b["box"][3]
    for p in parts:
        fill = g.linear_user([(0, light(p["colour"], 0.35), 1), (0.5, p["colour"], 1), (1, dark(p["colour"], 0.1), 1)],
                             top, bottom)
        if p["kind"] == "arch":
            out += part_svg(p, p["colour"], p["colour"], 0)
        else:
            out += part_svg(p, fill)
    out += DECOR.get(n, lambda: "")()
    out += "".join(feature_svg(x) for x in b["face"])
    r = b["radius"]
    for row, colours in zip(b["rows"], b["colours"]):
        for (x, y), c in zip(row, colours):
            out += f'<circle cx="{f(x)}" cy="{f(y + 2)}" r="{f(r * 1.08)}" fill="{dark(pb.BUBBLE[c], 0.35)}" opacity=".45"/>\n'
    return out


def feature_svg(ft):
    """One feature of a face (popit_boards' eye, smile, cheek, nose, line, spot)."""
    k = ft["kind"]
    if k == "keep":
        return ""
    if k == "eye":
        x, y, r = ft["x"], ft["y"], ft["r"]
        return (f'<circle cx="{f(x)}" cy="{f(y)}" r="{f(r)}" fill="{INK}"/>'
                f'<circle cx="{f(x - r * .32)}" cy="{f(y - r * .32)}" r="{f(r * .36)}" fill="{WHITE}"/>'
                f'<circle cx="{f(x + r * .35)}" cy="{f(y + r * .38)}" r="{f(r * .14)}" fill="{WHITE}" opacity=".8"/>\n')
    if k == "smile":
        x, y, w = ft["x"], ft["y"], ft["w"]
        return (f'<path d="M{f(x - w)},{f(y)} Q{f(x)},{f(y + w * .9)} {f(x + w)},{f(y)}" fill="none" stroke="{INK}" '
                f'stroke-width="{f(max(4, w * .26))}" stroke-linecap="round"/>\n')
    if k == "cheek":
        return (f'<ellipse cx="{f(ft["x"])}" cy="{f(ft["y"])}" rx="{f(ft["r"])}" ry="{f(ft["r"] * .64)}" '
                f'fill="{ft["colour"]}" opacity=".6"/>\n')
    if k == "nose":
        x, y, r, c = ft["x"], ft["y"], ft["r"], ft["colour"]
        return (f'<ellipse cx="{f(x)}" cy="{f(y)}" rx="{f(r * 1.2)}" ry="{f(r * .85)}" fill="{c}"/>'
                f'<ellipse cx="{f(x - r * .35)}" cy="{f(y - r * .35)}" rx="{f(r * .4)}" ry="{f(r * .22)}" fill="{WHITE}" '
                f'opacity=".55"/>\n')
    if k == "spot":
        op = f' opacity="{ft["opacity"]}"' if ft["opacity"] != 1 else ""
        return (f'<ellipse cx="{f(ft["x"])}" cy="{f(ft["y"])}" rx="{f(ft["rx"])}" ry="{f(ft["ry"])}" '
                f'fill="{ft["colour"]}"{op}/>\n')
    d = "M" + " L".join(f"{f(x)},{f(y)}" for x, y in ft["points"])
    return (f'<path d="{d}" fill="none" stroke="{ft["colour"]}" stroke-width="{f(ft["width"])}" '
            f'stroke-linecap="round" stroke-linejoin="round"/>\n')


# Details drawn on parts that hold no bubble, beyond the faces.
DECOR = {}


def bubble_at(g, x, y, r, colour):
    """A raised dome, as the board buttons show it."""
    c = pb.BUBBLE[colour]
    dome = g.radial([(0, light(c, 0.6), 1), (0.55, c, 1), (1, dark(c, 0.22), 1)], cx="38%", cy="32%", r="70%")
    return (f'<circle cx="{f(x)}" cy="{f(y)}" r="{f(r)}" fill="{dark(c, 0.3)}"/>'
            f'<circle cx="{f(x)}" cy="{f(y - r * .05)}" r="{f(r * .92)}" fill="{dome}"/>'
            f'<ellipse cx="{f(x - r * .3)}" cy="{f(y - r * .42)}" rx="{f(r * .36)}" ry="{f(r * .2)}" fill="{WHITE}" '
            f'opacity=".7"/>\n')


def framed(b, k=None):
    """The board's box drawn at scale k (its fit by default): its size on the stage and the transform of its own units."""
    x0, y0, x1, y1 = b["box"]
    k = b["fit"] if k is None else k
    w, h = math.ceil((x1 - x0) * k), math.ceil((y1 - y0) * k)
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    return (-w / 2, -h / 2, w, h), f'<g transform="scale({k:.4f}) translate({f(-cx)} {f(-cy)})">\n'


def board_svg(n, b):
    g = Gradients()
    view, group = framed(b)
    return svg(view, group + board_body(n, g, b) + "</g>\n", g.text())


def button_svg(n, b):
    g = Gradients()
    view, group = framed(b, scene_popit.button_fit(n))
    body = board_body(n, g, b)
    for row, colours in zip(b["rows"], b["colours"]):
        for (x, y), c in zip(row, colours):
            body += bubble_at(g, x, y, b["radius"], c)
    return svg(view, group + body + "</g>\n", g.text())


# ---- bubbles: raised, two squashes, pressed ----

R = pb.ART_RADIUS
BUBBLE_VIEW = (-R - 5, -R - 5, 2 * R + 10, 2 * R + 10)


def bubble_svg(colour, state):
    c = pb.BUBBLE[colour]
    g = Gradients()
    out = ""
    if state == "down":
        # A dimple: the dome turned inside out, dark where light fell and a hollow shadow at the top.
        out += f'<circle cx="0" cy="1" r="{R}" fill="{dark(c, 0.3)}"/>\n'
        hollow = g.linear([(0, dark(c, 0.45), 1), (0.6, dark(c, 0.18), 1), (1, light(c, 0.15), 1)])
        out += f'<circle cx="0" cy="0" r="{R - 3}" fill="{hollow}"/>\n'
        floor = g.radial([(0, dark(c, 0.12), 1), (0.8, c, 1), (1, light(c, 0.2), 1)], cx="50%", cy="62%", r="60%")
        out += f'<ellipse cx="0" cy="5" rx="{R - 7}" ry="{R - 9}" fill="{floor}"/>\n'
        out += (f'<path d="M{-R + 8},8 A{R - 8},{R - 8} 0 0 0 {R - 8},8" fill="none" stroke="{WHITE}" '
                f'stroke-width="2.5" stroke-linecap="round" opacity=".45"/>\n')
        return svg(BUBBLE_VIEW, out, g.text())
    squash = {"up": 1.0, "s1": 0.82, "s2": 0.62}[state]
    deepen = {"up": 0.0, "s1": 0.08, "s2": 0.16}[state]
    out += f'<circle cx="0" cy="3" r="{R}" fill="{INK}" opacity=".22"/>\n'
    out += f'<circle cx="0" cy="0" r="{R}" fill="{dark(c, 0.3)}"/>\n'
    dome = g.radial([(0, light(c, 0.6 - 2 * deepen), 1), (0.55, dark(c, deepen), 1), (1, dark(c, 0.22 + deepen), 1)],
                    cx="38%", cy="32%", r="70%")
    ry = (R - 2.5) * squash
    out += f'<ellipse cx="0" cy="{f(-1.5 * squash + (R - 2.5) * (1 - squash) * 0.5)}" rx="{f(R - 2.5)}" ry="{f(ry)}" fill="{dome}"/>\n'
    out += (f'<ellipse cx="-9" cy="{f(-13 * squash + (1 - squash) * 6)}" rx="{f(10 * (0.6 + 0.4 * squash))}" '
            f'ry="{f(6 * squash)}" fill="{WHITE}" opacity="{0.75 * squash:.2f}" transform="rotate(-25 -9 -13)"/>\n')
    out += f'<circle cx="11" cy="{f(-17 * squash)}" r="2.6" fill="{WHITE}" opacity="{0.6 * squash:.2f}"/>\n'
    return svg(BUBBLE_VIEW, out, g.text())


# ---- page controls ----

def arrow_svg(colour, pointing):
    g = Gradients()
    c = pb.BUBBLE[colour]
    rim = g.linear([(0, WHITE, 1), (0.6, WHITE, 1), (1, "#E4E2E7", 1)])
    dome = g.linear([(0, light(c, 0.35), 1), (0.5, c, 1), (1, dark(c, 0.08), 1)])
    hl = g.linear([(0, WHITE, 0.65), (1, WHITE, 0.05)])
    s = 1 if pointing == "right" else -1
    arrow = f"M{f(-12 * s)},0 H{f(12 * s)} M{f(1 * s)},-12 L{f(13 * s)},0 L{f(1 * s)},12"
    body = (f'<circle cx="0" cy="3.2" r="37" fill="{INK}" opacity=".25"/>\n'
            f'<circle cx="0" cy="0" r="37" fill="{rim}"/>\n'
            f'<circle cx="0" cy="0" r="32" fill="{dark(c, 0.25)}"/>\n'
            f'<circle cx="0" cy="-1.1" r="30.6" fill="{dome}"/>\n'
            f'<ellipse cx="0" cy="-17.9" rx="19.8" ry="9.6" fill="{hl}"/>\n'
            f'<path d="{arrow}" transform="translate(0 2)" fill="none" stroke="{INK}" stroke-width="7.4" '
            f'stroke-linecap="round" stroke-linejoin="round" opacity=".25"/>\n'
            f'<path d="{arrow}" fill="none" stroke="{WHITE}" stroke-width="7.4" stroke-linecap="round" '
            f'stroke-linejoin="round"/>\n')
    return svg((-40, -40, 80, 80), body, g.text())


def dots_svg(page):
    """Which of the four pages this is, as four dots."""
    body = ""
    for i in range(4):
        x = (i - 1.5) * 30
        if i == page:
            body += (f'<circle cx="{f(x)}" cy="1.5" r="11" fill="{INK}" opacity=".25"/>'
                     f'<circle cx="{f(x)}" cy="0" r="11" fill="{WHITE}"/><circle cx="{f(x)}" cy="0" r="8" fill="#FFB22E"/>\n')
        else:
            body += f'<circle cx="{f(x)}" cy="0" r="7" fill="{WHITE}" opacity=".8"/>\n'
    return svg((-60, -14, 120, 28), body)


def main():
    written = []

    def write(name, text):
        (ART / f"{name}.svg").write_text(text)
        written.append(name)

    for n in range(1, 21):
        b = pb.board(n)
        write(f"pop_board_{n}", board_svg(n, b))
        write(f"menupop_btn_{n}", button_svg(n, b))
    clips = {}
    for colour in pb.BUBBLE:
        for state in ("up", "s1", "s2", "down"):
            write(f"pop_bubble_{colour}_{state}", bubble_svg(colour, state))
        # Raised on frames 1 and 2; the press squashes it from frame 3 and it rests pressed on the last.
        frames = [f"pop_bubble_{colour}_{s}" for s in ("up", "up", "s1", "s1", "s2", "s2", "down")]
        clips[f"pop_bubble_{colour}"] = {"frames": frames, "stops": [2]}
    write("menupop_next", arrow_svg("green", "right"))
    write("menupop_prev", arrow_svg("orange", "left"))
    for page in range(4):
        write(f"menupop_dots_{page + 1}", dots_svg(page))
    SYMBOLS.write_text(json.dumps({"clips": clips}, indent=1) + "\n")
    print(f"wrote {len(written)} pictures and {len(clips)} bubble clips")


if __name__ == "__main__":
    main()
