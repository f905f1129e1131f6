"""The puzzle mode's screens in the scene layout: "cp1" .. "cp18".

make_scene.py asks screen(label) for the instances of each of these labels; an
interstitial slot the screen owns is appended there. Pieces and places stand
on their anchors, which gen_puzzle_art.py computes from the pictures.
"""
import gen_puzzle_art as art
from scene_common import inst

# Where the picture's frame sits on the stage (its top-left corner).
HALVES_AT = (200, 318)
QUARTERS_AT = (100, 115)
# Levels 1 and 2: each piece's own spot, where it goes back after a miss once shown.
HALF_STARTS = [(150, 205), (650, 205)]
# Levels 3 to 18: every piece pops in on the tray, one after another.
TRAY = (655, 265)
# The win's rising balloons: they start just below the stage's bottom edge and
# spread over its width (the effect spawns them at 100 .. 920 of its own x).
BALLOONS_AT = (-60, -80)


def screen(label):
    """The instances placed on the screen, beneath anything code builds."""
    n = int(label[2:])
    pieces = art.cut(n)
    halves = n <= 2
    ox, oy = HALVES_AT if halves else QUARTERS_AT
    fw, fh = art.frame(n)
    # The room's toys stand where that level's board and tray leave them wholly seen.
    out = [inst("bg_puzzle" if halves else "bg_puzzle_4")]
    if halves:
        out.append(inst("cp_papan_2", ox + fw / 2, oy + fh / 2))
    else:
        out += [inst("cp_nampan", *TRAY), inst("cp_papan_4", ox + fw / 2, oy + fh / 2)]
    for k, piece in enumerate(pieces, 1):
        ax, ay = piece["anchor"]
        out.append(inst(f"cp_{n}_tempat{k}", round(ox + ax, 2), round(oy + ay, 2), name=f"tempatpc{k}"))
    for k in range(1, len(pieces) + 1):
        x, y = HALF_STARTS[k - 1] if halves else TRAY
        out.append(inst(f"cp_{n}_pc{k}", x, y, name=f"pc{k}", visible=False))
    out += [
        inst("cp_efek_menang", 400, 240, name="efek_menang", visible=False),
        inst("efekmenang2", *BALLOONS_AT, name="efek_menangcp", visible=False),
        inst("btn_home", 55, 55, name=f"btn_menucp_{n}"),
        inst("cp_btn_next", *((400, 205) if halves else TRAY), name=f"btnnextcp_{n}", visible=False),
    ]
    return out
