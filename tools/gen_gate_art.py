#!/usr/bin/env python3
"""Writes the grown-ups' check art (assets/art/gate_*.svg, assets/symbols/gate.json).

The check asks a sum; its digits are strokes, since the rasteriser draws no
text. Run it after a change and commit the output: a build never runs it.
"""
import json
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
ART = ROOT / "assets" / "art"
SYMBOLS = ROOT / "assets" / "symbols" / "gate.json"

INK = "#3B3355"

# One glyph in a 28 x 44 box around the origin, as stroked shapes.
GLYPHS = {
    "0": '<ellipse cx="0" cy="0" rx="14" ry="22"/>',
    "1": '<path d="M-8,-13 L4,-22 L4,22"/>',
    "2": '<path d="M-13,-11 C-13,-29 14,-27 13,-10 C12,2 -3,8 -14,22 L14,22"/>',
    "3": '<path d="M-13,-17 C-6,-26 13,-24 12,-11 C11,-3 3,-1 -3,-1 C6,-1 14,3 13,11 '
         'C12,25 -6,26 -14,16"/>',
    "4": '<path d="M7,22 L7,-22 L-14,9 L14,9"/>',
    "5": '<path d="M12,-22 L-9,-22 L-12,-2 C-4,-7 13,-6 13,9 C13,24 -6,26 -14,16"/>',
    "6": '<path d="M10,-21 C-4,-26 -14,-12 -14,4 C-14,17 -7,22 0,22 C8,22 14,16 14,8 '
         'C14,-1 7,-6 0,-6 C-7,-6 -14,-1 -14,4"/>',
    "7": '<path d="M-14,-22 L14,-22 L-3,22"/>',
    "8": '<circle cx="0" cy="-11.5" r="10.5"/><ellipse cx="0" cy="10" rx="13" ry="12"/>',
    "9": '<g transform="rotate(180)"><path d="M10,-21 C-4,-26 -14,-12 -14,4 C-14,17 -7,22 0,22 '
         'C8,22 14,16 14,8 C14,-1 7,-6 0,-6 C-7,-6 -14,-1 -14,4"/></g>',
    "plus": '<path d="M-14,0 H14 M0,-14 V14"/>',
    "equals": '<path d="M-14,-7 H14 M-14,7 H14"/>',
    "q": '<path d="M-11,-11 C-11,-27 12,-27 12,-12 C12,-3 0,-3 0,8"/>',
}
# The question mark's dot is a filled shape, not a stroke.
Q_DOT = '<circle cx="0" cy="19" r="4.5" fill="{ink}" stroke="none"/>'


def svg(w, h, body, x0=None, y0=None):
    x0 = -w / 2 if x0 is None else x0
    y0 = -h / 2 if y0 is None else y0
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w:g}" height="{h:g}" '
            f'viewBox="{x0:g} {y0:g} {w:g} {h:g}">\n{body}</svg>\n')


def strokes(glyph, ink, width=8.5):
    body = GLYPHS[glyph]
    if glyph == "q":
        body += Q_DOT.format(ink=ink)
    return (f'<g fill="none" stroke="{ink}" stroke-width="{width}" stroke-linecap="round" '
            f'stroke-linejoin="round">{body}</g>\n')


def glyph_picture(glyph):
    # A soft shadow under the ink, as the game's other art has.
    shadow = strokes(glyph, "#FFFFFF", 14).replace("<g ", '<g opacity=".9" ', 1)
    return svg(60, 72, shadow + strokes(glyph, INK))


def key_picture(digit):
    body = f"""<defs>
  <linearGradient id="gk_dome" x1="0%" y1="0%" x2="0%" y2="100%">
    <stop offset="0" stop-color="#8FA3FF"/>
    <stop offset=".55" stop-color="#5F7CFF"/>
    <stop offset="1" stop-color="#4E68E0"/>
  </linearGradient>
  <linearGradient id="gk_hl" x1="0%" y1="0%" x2="0%" y2="100%">
    <stop offset="0" stop-color="#FFFFFF" stop-opacity=".6"/>
    <stop offset="1" stop-color="#FFFFFF" stop-opacity=".05"/>
  </linearGradient>
</defs>
<circle cx="0" cy="3.5" r="42" fill="{INK}" opacity=".25"/>
<circle cx="0" cy="0" r="42" fill="#FFFFFF"/>
<circle cx="0" cy="0" r="36" fill="#4357C0"/>
<circle cx="0" cy="-1.5" r="34" fill="url(#gk_dome)"/>
<ellipse cx="0" cy="-20" rx="22" ry="10" fill="url(#gk_hl)"/>
<g transform="translate(0 1) scale(.95)">{strokes(digit, "#FFFFFF", 8)}</g>"""
    return svg(90, 90, body)


def box_picture():
    body = f"""<rect x="-29" y="-36" width="58" height="72" rx="14" fill="#FFF6E0"/>
<rect x="-29" y="-36" width="58" height="72" rx="14" fill="none" stroke="{INK}" stroke-width="3" opacity=".35"/>
"""
    return svg(64, 78, body)


def card_picture():
    # A padlock in the corner tells a grown-up what the card is for.
    body = f"""<defs>
  <linearGradient id="gc_paper" x1="0%" y1="0%" x2="0%" y2="100%">
    <stop offset="0" stop-color="#FFFFFF"/>
    <stop offset="1" stop-color="#FFF6E0"/>
  </linearGradient>
</defs>
<rect x="-276" y="-180" width="552" height="372" rx="36" fill="{INK}" opacity=".3"/>
<rect x="-280" y="-190" width="560" height="372" rx="36" fill="url(#gc_paper)"/>
<rect x="-264" y="-174" width="528" height="340" rx="28" fill="none" stroke="#FECA57" stroke-width="5" opacity=".8"/>
<g transform="translate(-228 -138)">
  <path d="M-11,-4 V-12 C-11,-26 11,-26 11,-12 V-4" fill="none" stroke="{INK}" stroke-width="6" stroke-linecap="round" opacity=".7"/>
  <rect x="-17" y="-6" width="34" height="28" rx="7" fill="#FFB22E"/>
  <circle cx="0" cy="6" r="4.5" fill="{INK}" opacity=".7"/>
</g>
"""
    return svg(560, 382, body, -280, -190)


def shade_picture():
    return svg(800, 480, f'<rect x="0" y="0" width="800" height="480" fill="{INK}" opacity=".62"/>\n', 0, 0)


def close_picture():
    body = f"""<circle cx="0" cy="3" r="32" fill="{INK}" opacity=".25"/>
<circle cx="0" cy="0" r="32" fill="#FFFFFF"/>
<circle cx="0" cy="0" r="27" fill="#FF6B6B"/>
<ellipse cx="0" cy="-14" rx="16" ry="7" fill="#FFFFFF" opacity=".35"/>
<path d="M-10,-10 L10,10 M10,-10 L-10,10" fill="none" stroke="#FFFFFF" stroke-width="7" stroke-linecap="round"/>
"""
    return svg(70, 70, body)


def main():
    out = {"gate_shade": shade_picture(), "gate_card": card_picture(), "gate_box": box_picture(),
           "gate_close": close_picture(), "gate_plus": glyph_picture("plus"),
           "gate_equals": glyph_picture("equals"), "gate_q": glyph_picture("q")}
    for d in range(10):
        out[f"gate_d{d}"] = glyph_picture(str(d))
        out[f"gate_key_{d}"] = key_picture(str(d))
    for name, text in out.items():
        (ART / f"{name}.svg").write_text(text)
    # One clip for every shown digit: frame 1 is the unanswered "?", frame d + 2 the digit d.
    clips = {"clips": {"gate_digit": {"frames": ["gate_q"] + [f"gate_d{d}" for d in range(10)], "stops": [1]}}}
    SYMBOLS.write_text(json.dumps(clips, indent=1) + "\n")
    print(f"wrote {len(out)} pictures and {SYMBOLS.relative_to(ROOT)}")


if __name__ == "__main__":
    main()
