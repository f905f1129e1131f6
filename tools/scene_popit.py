"""The popit mode's screens in the scene layout: "menupop" .. "menupop4" and "pop1" .. "pop20".

make_scene.py asks screen(label, start, setup) for the instances of each of
these labels; an interstitial slot the screen owns is appended there.
"""
import popit_boards as pb
from scene_common import inst

# A board comes in over these positions before its set-up action arms it: the
# board settles and the bubbles spring up one after another.
ENTRY = 12
SPREAD = 5  # positions between the first bubble's spring and the last's

# The pages: their boards, the scale a board button's pop-in ends at, and where each stands.
PAGES = {
    "menupop": (range(1, 7), 0.3, [(205, 170), (410, 170), (615, 170), (205, 355), (410, 355), (615, 355)]),
    "menupop2": (range(7, 11), 0.4, [(270, 168), (550, 168), (270, 362), (550, 362)]),
    "menupop3": (range(11, 16), 0.3, [(205, 170), (410, 170), (615, 170), (305, 355), (515, 355)]),
    "menupop4": (range(16, 21), 0.3, [(205, 170), (410, 170), (615, 170), (305, 355), (515, 355)]),
}
PAGE_ORDER = ["menupop", "menupop2", "menupop3", "menupop4"]


def page(label):
    boards, scale, places = PAGES[label]
    k = PAGE_ORDER.index(label) + 1
    out = [inst("bg_pop")]
    for n, (x, y) in zip(boards, places):
        out.append(inst(f"menupop_btn_{n}", x, y, name=f"btn_kepop{n}", scale=scale))
    out.append(inst(f"menupop_dots_{k}", 410, 455))
    if k > 1:
        out.append(inst("menupop_prev", 52, 262, name=f"btn_backpopit{k}"))
    out.append(inst("menupop_next", 752, 262, name=f"btn_nextpopit{k}"))
    out.append(inst("btn_home", 55, 55, name=f"btn_kembalimenupop{k}"))
    return out


def board(n, start, setup):
    b = pb.board(n)
    x0, y0, x1, y1 = b["box"]
    k = b["fit"]
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    out = [inst("bg_pop"),
           inst(f"pop_board_{n}", pb.BOARD_X, pb.BOARD_Y, keys=[
               {"at": start, "scale": 0.9, "ease": "elastic"},
               {"at": start + 8, "scale": 1}])]
    scale = round(b["radius"] * k / pb.ART_RADIUS, 4)
    count = sum(len(r) for r in b["rows"])
    i = 0
    for r, (row, colours) in enumerate(zip(b["rows"], b["colours"])):
        for c, ((x, y), colour) in enumerate(zip(row, colours), 1):
            spring = start + round(SPREAD * i / max(1, count - 1))
            bx, by = round(pb.BOARD_X + (x - cx) * k, 1), round(pb.BOARD_Y + (y - cy) * k, 1)
            keys = [{"at": start, "scale": 0}] if spring > start else []
            keys += [{"at": spring, "scale": 0, "ease": "elastic"},
                     {"at": min(setup, spring + ENTRY - SPREAD), "scale": scale}]
            out.append(inst(f"pop_bubble_{colour}", bx, by, name=pb.bubble_name(n, r, c), scale=scale, keys=keys))
            i += 1
    out.append(inst("btn_back", 55, 55, name=f"btn_menupi_{n}"))
    return out


def screen(label, start, setup):
    """The instances placed on the screen, beneath anything code builds."""
    if label.startswith("menupop"):
        return page(label)
    return board(int(label[3:]), start, setup)
