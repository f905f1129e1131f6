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

# The pages: their boards, the scale a board button's pop-in ends at, and the
# heights of its two rows (the first row holds the greater half of the boards).
PAGES = {
    "menupop": (range(1, 7), 0.3, (170, 355)),
    "menupop2": (range(7, 11), 0.4, (166, 350)),
    "menupop3": (range(11, 16), 0.3, (170, 355)),
    "menupop4": (range(16, 21), 0.3, (170, 355)),
}
PAGE_ORDER = ["menupop", "menupop2", "menupop3", "menupop4"]

# A board button is drawn no bigger than this on the stage once its pop-in has
# ended, so that three fit in a row between the arrows.
BUTTON_MOST = {0.3: (150, 114), 0.4: (200, 136)}
# The elastic pop-in swings up to this much past its end scale, and a finger
# may land on a button while it is that big.
OVERSHOOT = 1.24
# The row's room between the page arrows (their art ends at x = 89 and 711),
# and the least space between two buttons at the top of the swing.
ROW_LEFT, ROW_RIGHT = 100, 700
MIN_GAP = 12
ARROW_Y = 262
DOTS_Y = 458


def page_of(n):
    for label, (boards, scale, _) in PAGES.items():
        if n in boards:
            return label, scale
    raise ValueError(n)


def button_fit(n):
    """The scale board n's button art draws the board's own units at."""
    _, scale = page_of(n)
    most_w, most_h = BUTTON_MOST[scale]
    return pb.button_fit(n, most_w / scale, most_h / scale)


def button_width(n):
    """Board n's button as its page shows it at rest, in stage units."""
    x0, _, x1, _ = pb.board(n)["box"]
    return (x1 - x0) * button_fit(n) * page_of(n)[1]


def spread(boards):
    """Centres of one row's buttons: the spaces before, between and after them
    equal at the top of the pop-in's swing."""
    widths = [button_width(n) * OVERSHOOT for n in boards]
    gap = (ROW_RIGHT - ROW_LEFT - sum(widths)) / (len(widths) + 1)
    assert gap >= MIN_GAP, (list(boards), gap)
    out, x = [], ROW_LEFT + gap
    for w in widths:
        out.append(round(x + w / 2))
        x += w + gap
    return out


def places(label):
    boards, _, (top, bottom) = PAGES[label]
    boards = list(boards)
    first = (len(boards) + 1) // 2
    return ([(x, top) for x in spread(boards[:first])] + [(x, bottom) for x in spread(boards[first:])])


def page(label):
    boards, scale, _ = PAGES[label]
    k = PAGE_ORDER.index(label) + 1
    out = [inst("bg_pop")]
    for n, (x, y) in zip(boards, places(label)):
        out.append(inst(f"menupop_btn_{n}", x, y, name=f"btn_kepop{n}", scale=scale))
    out.append(inst(f"menupop_dots_{k}", (ROW_LEFT + ROW_RIGHT) / 2, DOTS_Y))
    if k > 1:
        out.append(inst("menupop_prev", 52, ARROW_Y, name=f"btn_backpopit{k}"))
    out.append(inst("menupop_next", 752, ARROW_Y, name=f"btn_nextpopit{k}"))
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
