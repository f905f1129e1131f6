#!/usr/bin/env python3
"""Writes the grown-ups' corner art (assets/art/grownups_*.svg, bg_grownups.svg,
btn_grownups.svg) and its clips (assets/symbols/grownups.json).

The corner is night time, when the children sleep: a quiet sky over a paper
panel of four tiles. A switch reads at a glance: on is green with its knob to
the right and the icon in colour; off is grey with its knob to the left and
the icon struck through. No text: the rasteriser draws none.

The title's way in is small and quiet on purpose: a pale disc with a padlock,
no gloss, no colour a child reaches for. Run it after a change and commit the
output: a build never runs it.
"""
import json
import math
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
ART = ROOT / "assets" / "art"
SYMBOLS = ROOT / "assets" / "symbols" / "grownups.json"

INK = "#3B3355"
PAPER = "#FFF6E0"

# A tile of the panel: 280 x 110 around its centre; its icon on the left, what
# it tells on the right.
TILE_W, TILE_H = 280, 110
ICON_X = -84
RIGHT_X = 56


def svg(w, h, body, x0=None, y0=None):
    x0 = -w / 2 if x0 is None else x0
    y0 = -h / 2 if y0 is None else y0
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w:g}" height="{h:g}" '
            f'viewBox="{x0:g} {y0:g} {w:g} {h:g}">\n{body}</svg>\n')


def rounded(x, y, w, h, r):
    """A rounded rectangle as a path (rx on rect is fine too, but paths keep shadows exact)."""
    return (f"M{x + r:g},{y:g} H{x + w - r:g} Q{x + w:g},{y:g} {x + w:g},{y + r:g} V{y + h - r:g} "
            f"Q{x + w:g},{y + h:g} {x + w - r:g},{y + h:g} H{x + r:g} Q{x:g},{y + h:g} {x:g},{y + h - r:g} "
            f"V{y + r:g} Q{x:g},{y:g} {x + r:g},{y:g} Z")


def gradient(gid, top, mid, bottom):
    return (f'<linearGradient id="{gid}" x1="0%" y1="0%" x2="0%" y2="100%">\n'
            f'  <stop offset="0" stop-color="{top}"/>\n  <stop offset=".55" stop-color="{mid}"/>\n'
            f'  <stop offset="1" stop-color="{bottom}"/>\n</linearGradient>\n')


HIGHLIGHT = ('<linearGradient id="{gid}" x1="0%" y1="0%" x2="0%" y2="100%">\n'
             '  <stop offset="0" stop-color="#FFFFFF" stop-opacity=".6"/>\n'
             '  <stop offset="1" stop-color="#FFFFFF" stop-opacity=".05"/>\n</linearGradient>\n')


def tile_back(prefix):
    """The white tile every control of the panel stands on."""
    return (f'<path d="{rounded(-TILE_W / 2, -TILE_H / 2 + 4, TILE_W, TILE_H, 26)}" fill="{INK}" opacity=".18"/>\n'
            f'<path d="{rounded(-TILE_W / 2, -TILE_H / 2, TILE_W, TILE_H, 26)}" fill="#FFFFFF"/>\n'
            f'<path d="{rounded(-TILE_W / 2 + 1.5, -TILE_H / 2 + 1.5, TILE_W - 3, TILE_H - 3, 25)}" fill="none" '
            f'stroke="{INK}" stroke-width="2" opacity=".12"/>\n')


def icon_disc(prefix, colours, body, struck=False):
    """A round domed icon like the game's buttons, greyed and struck through when off."""
    top, mid, bottom = colours
    defs = gradient(f"{prefix}_dome", top, mid, bottom) + HIGHLIGHT.format(gid=f"{prefix}_hl")
    out = f"""<defs>
{defs}</defs>
<g transform="translate({ICON_X} 0)">
<circle cx="0" cy="3" r="40" fill="{INK}" opacity=".2"/>
<circle cx="0" cy="0" r="40" fill="#FFFFFF"/>
<circle cx="0" cy="0" r="35" fill="{bottom}"/>
<circle cx="0" cy="-1.2" r="33.5" fill="url(#{prefix}_dome)"/>
<ellipse cx="0" cy="-19" rx="21" ry="9.5" fill="url(#{prefix}_hl)"/>
<g transform="translate(0 2)" opacity=".25">{body.replace("#FFFFFF", INK)}</g>
{body}
"""
    if struck:
        slash = "M-22,-22 L22,22"
        out += (f'<path d="{slash}" fill="none" stroke="{bottom}" stroke-width="10" stroke-linecap="round"/>\n'
                f'<path d="{slash}" fill="none" stroke="#FFFFFF" stroke-width="5" stroke-linecap="round"/>\n')
    return out + "</g>\n"


ON_COLOURS = ("#8BD45A", "#5DBB46", "#3C9A3A")
OFF_COLOURS = ("#D3CFDC", "#B9B4C7", "#9C97AD")


def switch(on):
    """A sliding switch: green, knob right and a tick when on; grey, knob left and a cross when off."""
    top, mid, bottom = ON_COLOURS if on else OFF_COLOURS
    knob_x = 24 if on else -24
    mark = ('<path d="M-31,0 L-24,7 L-12,-7" fill="none" stroke="#FFFFFF" stroke-width="5" '
            'stroke-linecap="round" stroke-linejoin="round"/>' if on else
            '<path d="M17,-7 L31,7 M31,-7 L17,7" fill="none" stroke="#FFFFFF" stroke-width="5" '
            'stroke-linecap="round"/>')
    gid = "sw_on" if on else "sw_off"
    return f"""<defs>
{gradient(gid, top, mid, bottom)}</defs>
<g transform="translate({RIGHT_X} 0)">
<path d="{rounded(-50, -25, 100, 50, 25)}" fill="{bottom}"/>
<path d="{rounded(-49, -26, 98, 48, 24)}" fill="url(#{gid})"/>
{mark}
<circle cx="{knob_x}" cy="2.5" r="20" fill="{INK}" opacity=".22"/>
<circle cx="{knob_x}" cy="0" r="20" fill="#FFFFFF"/>
<ellipse cx="{knob_x}" cy="-8" rx="11" ry="5" fill="{PAPER}"/>
</g>
"""


SPEAKER = ('<path d="M-17,-7 H-8 L4,-17 V17 L-8,7 H-17 Z" fill="#FFFFFF" stroke="#FFFFFF" stroke-width="3" '
           'stroke-linejoin="round"/>')
WAVES = ('<path d="M10,-8 Q15,0 10,8 M16,-15 Q25,0 16,15" fill="none" stroke="#FFFFFF" stroke-width="4.5" '
         'stroke-linecap="round"/>')
PHONE = ('<path d="' + rounded(-10, -18, 20, 36, 5) + '" fill="#FFFFFF"/>'
         '<path d="' + rounded(-6, -13, 12, 22, 2) + '" fill="#FFFFFF" stroke="#3B3355" stroke-width="1.5" opacity=".35"/>'
         '<circle cx="0" cy="13.5" r="1.8" fill="#3B3355" opacity=".4"/>')
BUZZ = ('<path d="M-16,-10 L-21,-5 L-16,0 L-21,5 L-16,10 M16,-10 L21,-5 L16,0 L21,5 L16,10" fill="none" '
        'stroke="#FFFFFF" stroke-width="3.5" stroke-linecap="round" stroke-linejoin="round"/>')


def sound_tile(on):
    icon = icon_disc("snd", ("#8FE6FC", "#48DBFB", "#2E8BD8") if on else OFF_COLOURS,
                     SPEAKER + (WAVES if on else ""), struck=not on)
    return svg(TILE_W + 4, TILE_H + 10, tile_back("snd") + icon + switch(on))


def vibration_tile(on):
    icon = icon_disc("vib", ("#FFB3D4", "#FF7EB6", "#E0609A") if on else OFF_COLOURS,
                     PHONE + (BUZZ if on else ""), struck=not on)
    return svg(TILE_W + 4, TILE_H + 10, tile_back("vib") + icon + switch(on))


def piece_path(s=1.0):
    """A jigsaw piece, knobs right and top, about 28 units across at s = 1."""
    pts = ("M-12,-10 H-4 C-6,-15 -4,-19 0,-19 C4,-19 6,-15 4,-10 H12 V-2 C17,-4 20,-2 20,2 "
           "C20,6 17,8 12,6 V14 H-12 Z")
    return f'<path d="{pts}" transform="scale({s:g})" fill="#FFFFFF"/>'


def circular_arrow():
    """Most of a circle, clockwise, with its head at the end: "once again"."""
    r = 25
    a0, a1 = math.radians(-40), math.radians(250)
    x0, y0 = r * math.cos(a0), r * math.sin(a0)
    x1, y1 = r * math.cos(a1), r * math.sin(a1)
    arc = f"M{x0:.2f},{y0:.2f} A{r},{r} 0 1 1 {x1:.2f},{y1:.2f}"
    # The head: a chevron whose point leads along the arc's way at its end.
    tx, ty = -math.sin(a1), math.cos(a1)  # the tangent, clockwise
    nx, ny = math.cos(a1), math.sin(a1)   # outwards
    px, py = x1 + 5 * tx, y1 + 5 * ty
    w1 = (px - 10 * tx + 8 * nx, py - 10 * ty + 8 * ny)
    w2 = (px - 10 * tx - 8 * nx, py - 10 * ty - 8 * ny)
    head = f"M{w1[0]:.2f},{w1[1]:.2f} L{px:.2f},{py:.2f} L{w2[0]:.2f},{w2[1]:.2f}"
    return (f'<path d="{arc}" fill="none" stroke="#FFFFFF" stroke-width="4.5" stroke-linecap="round"/>'
            f'<path d="{head}" fill="none" stroke="#FFFFFF" stroke-width="4.5" stroke-linecap="round" '
            f'stroke-linejoin="round"/>')


# The twelve jigsaws on the reset tile, four by three: the layout puts a star
# on the cell of each finished one (the code shows it), so the grown-up sees
# what starting afresh will clear.
GRID_X0, GRID_Y0, GRID_STEP = RIGHT_X - 39, -26, 26


def grid_cell(i):
    return GRID_X0 + (i % 4) * GRID_STEP, GRID_Y0 + (i // 4) * GRID_STEP


def jigsaw_grid(done):
    cells = []
    for i in range(12):
        cx, cy = grid_cell(i)
        cell = rounded(cx - 10, cy - 10, 20, 20, 5)
        cells.append(f'<path d="{cell}" fill="{PAPER}"/>')
        cells.append(f'<path d="{cell}" fill="none" stroke="{INK}" stroke-width="1.5" opacity=".3"/>')
    out = "\n".join(cells) + "\n"
    if done:
        # A green tick over the bare grid: started afresh.
        out += (f'<circle cx="{RIGHT_X + 30}" cy="24" r="17" fill="#FFFFFF"/>'
                f'<circle cx="{RIGHT_X + 30}" cy="24" r="14" fill="#5DBB46"/>'
                f'<path d="M{RIGHT_X + 23},24 L{RIGHT_X + 28},29 L{RIGHT_X + 37},18" fill="none" stroke="#FFFFFF" '
                f'stroke-width="4" stroke-linecap="round" stroke-linejoin="round"/>\n')
    return out


def done_star():
    return svg(20, 20, star(0, 0, 8, "#FFB22E"))


def star(cx, cy, r, fill):
    pts = []
    for k in range(10):
        a = math.radians(-90 + 36 * k)
        rr = r if k % 2 == 0 else r * 0.45
        pts.append(f"{cx + rr * math.cos(a):.2f},{cy + rr * math.sin(a):.2f}")
    return f'<path d="M{" L".join(pts)} Z" fill="{fill}" stroke="{fill}" stroke-width="1.5" stroke-linejoin="round"/>'


def reset_tile(done):
    icon = icon_disc("rst", ("#FFC585", "#FF9F43", "#E8832A"),
                     circular_arrow() + '<g transform="translate(0 1)">' + piece_path(0.8) + "</g>")
    return svg(TILE_W + 4, TILE_H + 10, tile_back("rst") + icon + jigsaw_grid(done))


def shield():
    return ('<path d="M0,-19 C7,-14 13,-13 17,-13 C17,3 11,14 0,20 C-11,14 -17,3 -17,-13 C-13,-13 -7,-14 0,-19 Z" '
            'fill="#FFFFFF"/>'
            '<path d="M-7,0 L-2,5 L8,-6" fill="none" stroke="#8A55E0" stroke-width="4" stroke-linecap="round" '
            'stroke-linejoin="round"/>')


def privacy_tile():
    icon = icon_disc("prv", ("#C9A3FF", "#A66BFF", "#8A55E0"), shield())
    # A page with an arrow leaving it: this one opens outside the game.
    out_of_game = f"""<g transform="translate({RIGHT_X} 0)" opacity=".55">
<path d="M-4,-18 H-18 Q-24,-18 -24,-12 V18 Q-24,24 -18,24 H12 Q18,24 18,18 V4" fill="none" stroke="{INK}" stroke-width="5" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M-6,6 L22,-22 M6,-22 H22 V-6" fill="none" stroke="{INK}" stroke-width="5" stroke-linecap="round" stroke-linejoin="round"/>
</g>
"""
    return svg(TILE_W + 4, TILE_H + 10, tile_back("prv") + icon + out_of_game)


def confirm_button():
    """Yes, start afresh: red like the exit control, with a tick."""
    body = f"""<defs>
{gradient("cf_dome", "#FFA3A3", "#FF6B6B", "#EF6769")}{HIGHLIGHT.format(gid="cf_hl")}</defs>
<circle cx="0" cy="3" r="38" fill="{INK}" opacity=".28"/>
<circle cx="0" cy="0" r="38" fill="#FFFFFF"/>
<circle cx="0" cy="0" r="33" fill="#C45A64"/>
<circle cx="0" cy="-1.2" r="31.5" fill="url(#cf_dome)"/>
<ellipse cx="0" cy="-18" rx="20" ry="9" fill="url(#cf_hl)"/>
<path d="M-13,1 L-4,10 L14,-10" fill="none" stroke="{INK}" stroke-width="8" stroke-linecap="round" stroke-linejoin="round" opacity=".25" transform="translate(0 2)"/>
<path d="M-13,1 L-4,10 L14,-10" fill="none" stroke="#FFFFFF" stroke-width="8" stroke-linecap="round" stroke-linejoin="round"/>
"""
    return svg(84, 84, body)


def padlock(body, body_opacity, ink_opacity, hole="#3B3355"):
    return (f'<path d="M-8,-3 V-9 C-8,-20 8,-20 8,-9 V-3" fill="none" stroke="{INK}" stroke-width="4.5" '
            f'stroke-linecap="round" opacity="{ink_opacity}"/>'
            f'<path d="{rounded(-12, -4, 24, 19, 5)}" fill="{body}" opacity="{body_opacity}"/>'
            f'<circle cx="0" cy="4" r="3" fill="{hole}" opacity="{ink_opacity}"/>'
            f'<path d="M0,5 V10" stroke="{hole}" stroke-width="2.5" stroke-linecap="round" opacity="{ink_opacity}"/>')


def title_control():
    """Pale and flat, a padlock in the ink of the outlines: nothing here looks like a toy."""
    body = f"""<circle cx="0" cy="0" r="30" fill="#FFFFFF" opacity=".6"/>
<circle cx="0" cy="0" r="29" fill="none" stroke="{INK}" stroke-width="2" opacity=".3"/>
<g transform="translate(0 2)">{padlock(INK, ".5", ".55", hole="#FFFFFF")}</g>
"""
    return svg(64, 64, body)


def panel():
    """The paper the tiles lie on, with the padlock badge of the grown-ups' check at its top."""
    w, h = 660, 340
    body = f"""<defs>
  <linearGradient id="gp_paper" x1="0%" y1="0%" x2="0%" y2="100%">
    <stop offset="0" stop-color="#FFFFFF"/>
    <stop offset="1" stop-color="{PAPER}"/>
  </linearGradient>
</defs>
<path d="{rounded(-w / 2 + 6, -h / 2 + 10, w - 12, h, 36)}" fill="{INK}" opacity=".3"/>
<path d="{rounded(-w / 2, -h / 2, w, h, 36)}" fill="url(#gp_paper)"/>
<path d="{rounded(-w / 2 + 14, -h / 2 + 14, w - 28, h - 28, 26)}" fill="none" stroke="#FECA57" stroke-width="5" opacity=".8"/>
<g transform="translate(0 {-h / 2})">
<circle cx="0" cy="3" r="30" fill="{INK}" opacity=".2"/>
<circle cx="0" cy="0" r="30" fill="#FFFFFF"/>
<circle cx="0" cy="0" r="25" fill="#FFD84D"/>
<g transform="translate(0 2)">{padlock("#FFB22E", "1", ".7")}</g>
</g>
"""
    return svg(w + 4, h + 50, body, -w / 2 - 2, -h / 2 - 36)


def background():
    """Night over the hills: the children are asleep."""
    stars = []
    spots = [(48, 120), (130, 38), (214, 92), (300, 24), (372, 70), (455, 30), (530, 96), (610, 40), (700, 118),
             (760, 60), (90, 200), (740, 220), (30, 300), (776, 330), (180, 54), (660, 92)]
    for i, (x, y) in enumerate(spots):
        stars.append(star(x, y, 5 + (i % 3) * 2, PAPER).replace('fill="', 'opacity=".8" fill="', 1))
    body = f"""<defs>
  <linearGradient id="gn_sky" x1="0" y1="0" x2="0" y2="480" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#2C3A8C"/>
    <stop offset=".55" stop-color="#5F7CFF"/>
    <stop offset="1" stop-color="#A66BFF"/>
  </linearGradient>
  <radialGradient id="gn_glow" cx="50%" cy="50%" r="50%">
    <stop offset="0" stop-color="{PAPER}" stop-opacity=".4"/>
    <stop offset="1" stop-color="{PAPER}" stop-opacity="0"/>
  </radialGradient>
  <linearGradient id="gn_h1" x1="0" y1="380" x2="0" y2="480" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#3C9A3A"/>
    <stop offset="1" stop-color="#2E6E5A"/>
  </linearGradient>
  <linearGradient id="gn_h2" x1="0" y1="420" x2="0" y2="480" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#5DBB46"/>
    <stop offset="1" stop-color="#3C9A3A"/>
  </linearGradient>
</defs>
<rect x="0" y="0" width="800" height="480" fill="url(#gn_sky)"/>
{chr(10).join(stars)}
<circle cx="735" cy="62" r="70" fill="url(#gn_glow)"/>
<path d="M750,30 A34,34 0 1 0 752,94 A27,27 0 1 1 750,30 Z" fill="#FFF6E0"/>
<path d="M0,400 C120,372 220,380 330,398 C450,418 560,384 680,380 C730,378 770,386 800,392 V480 H0 Z" fill="url(#gn_h1)"/>
<path d="M0,446 C140,424 260,432 400,446 C540,460 660,430 800,436 V480 H0 Z" fill="url(#gn_h2)"/>
"""
    return svg(800, 480, body, 0, 0)


def main():
    out = {
        "btn_grownups": title_control(),
        "bg_grownups": background(),
        "grownups_panel": panel(),
        "grownups_sound_on": sound_tile(True),
        "grownups_sound_off": sound_tile(False),
        "grownups_vibration_on": vibration_tile(True),
        "grownups_vibration_off": vibration_tile(False),
        "grownups_reset": reset_tile(False),
        "grownups_reset_done": reset_tile(True),
        "grownups_reset_confirm": confirm_button(),
        "grownups_done_star": done_star(),
        "grownups_privacy": privacy_tile(),
    }
    for name, text in out.items():
        (ART / f"{name}.svg").write_text(text)
    # A switch shows "on" on frame 1 and "off" on frame 2; the reset tile "done" on frame 2.
    clips = {"clips": {
        "grownups_sound": {"frames": ["grownups_sound_on", "grownups_sound_off"], "stops": [1]},
        "grownups_vibration": {"frames": ["grownups_vibration_on", "grownups_vibration_off"], "stops": [1]},
        "grownups_reset_tile": {"frames": ["grownups_reset", "grownups_reset_done"], "stops": [1]},
    }}
    SYMBOLS.write_text(json.dumps(clips, indent=1) + "\n")
    print(f"wrote {len(out)} pictures and {SYMBOLS.relative_to(ROOT)}")


if __name__ == "__main__":
    main()
