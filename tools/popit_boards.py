"""The twenty bubble boards as shapes, colour schemes and bubble places.

Both the layout (scene_popit.py) and the art (gen_popit_art.py) read this,
so a bubble stands exactly on the dimple drawn for it. A board is drawn in its
own units around (0, 0); the layout puts that centre at BOARD_X, BOARD_Y.
"""
import math

BOARD_X, BOARD_Y = 412, 272

# Bubble colours of the palette, and the names the bubble clips carry.
BUBBLE = {"red": "#FF6B6B", "orange": "#FF9F43", "yellow": "#FECA57", "green": "#1DD1A1",
          "sky": "#48DBFB", "blue": "#5F7CFF", "violet": "#A66BFF", "pink": "#FF7EB6"}
RAINBOW = ["red", "orange", "yellow", "green", "sky", "blue", "violet"]
LEAF, SUN, PAPER = "#5DBB46", "#FFD84D", "#FFF6E0"

# Bubble art is drawn at this radius; the layout scales it to each board's size.
ART_RADIUS = 30

# The lengths of each board's rows a, b, c ... (the game's board table).
ROWS = {1: [7, 7, 7, 7, 7], 2: [4, 6, 5, 4, 1], 3: [4, 6, 6, 4], 4: [11], 5: [15], 6: [13, 13], 7: [8, 9],
        8: [17], 9: [12], 10: [14], 11: [19], 12: [11], 13: [19], 14: [27], 15: [26], 16: [21],
        17: [16], 18: [25], 19: [22], 20: [23]}


# ---- shapes: lists of parts; a part is drawn, and bubbles may sit in it unless deco ----

def circle(cx, cy, r, colour, deco=False):
    return {"kind": "circle", "cx": cx, "cy": cy, "r": r, "colour": colour, "deco": deco}


def ellipse(cx, cy, rx, ry, colour, deco=False):
    return {"kind": "ellipse", "cx": cx, "cy": cy, "rx": rx, "ry": ry, "colour": colour, "deco": deco}


def poly(points, colour, deco=False):
    return {"kind": "poly", "points": points, "colour": colour, "deco": deco}


def rrect(x, y, w, h, r, colour, corners=(1, 1, 1, 1), deco=False):
    """A rectangle with rounded corners (top-left, top-right, bottom-right, bottom-left)."""
    return {"kind": "rrect", "x": x, "y": y, "w": w, "h": h, "r": r, "corners": corners,
            "colour": colour, "deco": deco}


def heart_points(size, n=72):
    pts = []
    for i in range(n):
        t = 2 * math.pi * i / n
        x = 16 * math.sin(t) ** 3
        y = -(13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t))
        pts.append((x * size, y * size))
    return pts


def star_points(outer, inner, n=5, turn=-90):
    pts = []
    for i in range(2 * n):
        r = outer if i % 2 == 0 else inner
        a = math.radians(turn + 180 * i / n)
        pts.append((r * math.cos(a), r * math.sin(a)))
    return pts


def regular(r, n, turn=0, cx=0, cy=0):
    return [(cx + r * math.cos(math.radians(turn + 360 * i / n)), cy + r * math.sin(math.radians(turn + 360 * i / n)))
            for i in range(n)]


# ---- the geometry each bubble stands on ----

def inside(part, x, y, margin):
    k = part["kind"]
    if k == "circle":
        return math.hypot(x - part["cx"], y - part["cy"]) <= part["r"] - margin
    if k == "ellipse":
        rx, ry = part["rx"] - margin, part["ry"] - margin
        return rx > 0 and ry > 0 and ((x - part["cx"]) / rx) ** 2 + ((y - part["cy"]) / ry) ** 2 <= 1
    if k == "rrect":
        r = max(part["r"], margin)
        x0, y0 = part["x"] + margin, part["y"] + margin
        x1, y1 = part["x"] + part["w"] - margin, part["y"] + part["h"] - margin
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, part["x"] + r), part["x"] + part["w"] - r)
        cy = min(max(y, part["y"] + r), part["y"] + part["h"] - r)
        return math.hypot(x - cx, y - cy) <= r - margin
    pts = part["points"]
    hit = False
    for i in range(len(pts)):
        (ax, ay), (bx, by) = pts[i], pts[i - 1]
        if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
            hit = not hit
        # Far enough from every edge.
        dx, dy = bx - ax, by - ay
        t = max(0, min(1, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy or 1)))
        if math.hypot(x - ax - t * dx, y - ay - t * dy) < margin:
            return False
    return hit


def clearance(parts, x, y):
    """How far the point may grow before it leaves the board (coarse)."""
    lo, hi = 0.0, 200.0
    for _ in range(12):
        mid = (lo + hi) / 2
        if any(inside(p, x, y, mid) for p in parts if not p["deco"]):
            lo = mid
        else:
            hi = mid
    return lo


def fill(parts, count, fill_ratio=0.47):
    """Exactly `count` bubble centres on a hexagonal grid inside the board's parts.

    The largest pitch that fits exactly `count` wins; the grid's phase is searched too.
    Returns (centres, pitch)."""
    body = [p for p in parts if not p["deco"]]
    best = None
    pitch = 140.0
    while pitch > 24:
        for ox in (0, 0.25, 0.5, 0.75):
            for oy in (0, 0.5):
                pts = []
                dy = pitch * math.sqrt(3) / 2
                for j in range(-12, 13):
                    for i in range(-14, 15):
                        x = (i + ox + (0.5 if j % 2 else 0)) * pitch
                        y = (j + oy) * dy
                        if any(inside(p, x, y, pitch * fill_ratio) for p in body):
                            pts.append((x, y))
                if len(pts) == count:
                    return pts, pitch
                if len(pts) > count and best is None:
                    best = (pts, pitch)
        pitch -= 0.5
    pts, pitch = best
    pts.sort(key=lambda q: -clearance(parts, *q))
    return pts[:count], pitch


def rows_of(lengths, pitch, y0=None, offsets=None, xs=None):
    """Bubble centres row by row, each row centred, `pitch` apart."""
    dy = pitch * 0.92
    y0 = -(len(lengths) - 1) * dy / 2 if y0 is None else y0
    out = []
    for r, n in enumerate(lengths):
        off = (offsets or [0] * len(lengths))[r]
        row = [((c - (n - 1) / 2) * pitch + off, y0 + r * dy) for c in range(n)]
        out.append(row)
    return out


def reading_order(pts):
    """Single-row boards are numbered as a child reads: top to bottom, left to right."""
    return sorted(pts, key=lambda q: (round(q[1] / 12), q[0]))


# ---- the boards ----

def board_1():
    # A rainbow square: one band of colour per row.
    pitch, band, pad = 68, 64, 16
    rows = [[((c - 3) * pitch, (r - 2) * band) for c in range(7)] for r in range(5)]
    w = 7 * pitch + 2 * pad
    colours = ["red", "orange", "yellow", "green", "blue"]
    parts = []
    for i, colour in enumerate(colours):
        y = (i - 2.5) * band - (pad if i == 0 else 0)
        h = band + (pad if i in (0, 4) else 0)
        corners = (1, 1, 0, 0) if i == 0 else (0, 0, 1, 1) if i == 4 else (0, 0, 0, 0)
        parts.append(rrect(-w / 2, y, w, h, 44, BUBBLE[colour], corners))
    return parts, rows, [[colours[r]] * 7 for r in range(5)], pitch


def board_2():
    # A heart: two lobes on top, then the rows narrowing to the tip.
    parts = [poly(heart_points(12.6), BUBBLE["red"])]
    pitch = 64
    lengths = ROWS[2]
    ys = [-118, -58, 2, 62, 122]
    rows = []
    for r, n in enumerate(lengths):
        if r == 0:
            rows.append([(-150, ys[0]), (-86, ys[0]), (86, ys[0]), (150, ys[0])])
        else:
            rows.append([((c - (n - 1) / 2) * pitch, ys[r]) for c in range(n)])
    shade = ["pink", "red", "pink", "red", "pink"]
    return parts, rows, [[shade[r]] * len(row) for r, row in enumerate(rows)], pitch


def board_3():
    # A round board, rings of colour from the middle out.
    parts = [circle(0, 0, 215, BUBBLE["sky"])]
    pitch = 66
    rows = [[((c - (n - 1) / 2) * pitch, (r - 1.5) * 66) for c in range(n)] for r, n in enumerate(ROWS[3])]
    colours = []
    for row in rows:
        colours.append(["blue" if math.hypot(x, y) > 150 else "sky" if math.hypot(x, y) > 60 else "green"
                        for x, y in row])
    return parts, rows, colours, pitch


def board_4():
    # A star: a bubble in each point, a ring inside, one in the middle.
    parts = [poly(star_points(235, 112), BUBBLE["yellow"])]
    pts = [(0, 12)] + regular(74, 5, turn=-54, cy=12) + regular(152, 5, turn=-90, cy=8)
    pts = [(x, y) for x, y in pts]
    return parts, [reading_order(pts)], None, 58


def board_5():
    # A strawberry: rows of 5 down to 1 under a crown of leaves.
    body = poly([(-210, -95), (-150, -140), (0, -150), (150, -140), (210, -95), (205, -20), (150, 80),
                 (60, 175), (0, 200), (-60, 175), (-150, 80), (-205, -20)], BUBBLE["red"])
    leaves = poly([(-110, -150), (-60, -200), (-30, -165), (0, -215), (30, -165), (60, -200), (110, -150),
                   (60, -128), (0, -140), (-60, -128)], LEAF, deco=True)
    pitch = 72
    pts = []
    for r, n in enumerate([5, 4, 3, 2, 1]):
        pts += [((c - (n - 1) / 2) * pitch, -95 + r * 64) for c in range(n)]
    return [body, leaves], [reading_order(pts)], None, 64


def board_6():
    # A rainbow arch: two bands of thirteen.
    parts = []
    bands = [("red", 318), ("orange", 288), ("yellow", 258), ("green", 228), ("sky", 198), ("violet", 168)]
    cy = 150
    for colour, r in bands:
        parts.append({"kind": "arch", "cx": 0, "cy": cy, "r": r, "w": 30, "colour": BUBBLE[colour], "deco": False})
    rows = []
    for radius in (273, 198):
        row = []
        for c in range(13):
            a = math.radians(180 + 180 * (c + 0.5) / 13)
            row.append((radius * math.cos(a), cy + radius * math.sin(a)))
        rows.append(row)
    colours = [["orange"] * 13, ["green"] * 13]
    return parts, rows, colours, 49


def board_7():
    # A caterpillar: eight over nine along a long body, a smiling head at the front.
    parts = [rrect(-300, -68, 580, 136, 68, BUBBLE["green"]),
             circle(350, -40, 72, BUBBLE["yellow"], deco=True),
             circle(300, -150, 10, BUBBLE["red"], deco=True), circle(405, -150, 10, BUBBLE["red"], deco=True)]
    pitch = 62
    rows = [[(-248 + pitch / 2 + c * pitch, -28) for c in range(8)],
            [(-248 + c * pitch, 28) for c in range(9)]]
    colours = [["green", "yellow"] * 4, ["yellow", "green"] * 4 + ["yellow"]]
    return parts, rows, colours, 58


def board_8():
    # A cat's face with pointed ears.
    parts = [ellipse(0, 20, 230, 175, BUBBLE["orange"]),
             poly([(-215, -40), (-190, -205), (-80, -130)], BUBBLE["orange"]),
             poly([(215, -40), (190, -205), (80, -130)], BUBBLE["orange"])]
    pts, pitch = fill(parts, 17)
    return parts, [reading_order(pts)], None, pitch


def board_9():
    # An apple with its leaf and stem.
    parts = [circle(-72, 20, 150, BUBBLE["red"]), circle(72, 20, 150, BUBBLE["red"]),
             ellipse(0, 80, 150, 120, BUBBLE["red"]),
             poly([(-8, -120), (4, -200), (22, -196), (12, -118)], "#8B5A3C", deco=True),
             ellipse(70, -165, 55, 24, LEAF, deco=True)]
    pts, pitch = fill(parts, 12)
    return parts, [reading_order(pts)], None, pitch


def board_10():
    # A fish swimming left, its tail behind.
    parts = [ellipse(-40, 0, 235, 150, BUBBLE["sky"]),
             poly([(150, 0), (290, -125), (270, 0), (290, 125)], BUBBLE["blue"], deco=True)]
    pts, pitch = fill(parts, 14)
    return parts, [reading_order(pts)], None, pitch


def board_11():
    # A butterfly: four wings around a slim body.
    parts = [ellipse(-140, -70, 140, 110, BUBBLE["violet"]), ellipse(140, -70, 140, 110, BUBBLE["violet"]),
             ellipse(-110, 105, 100, 80, BUBBLE["pink"]), ellipse(110, 105, 100, 80, BUBBLE["pink"]),
             ellipse(0, 10, 26, 170, "#5F7CFF", deco=True),
             circle(-62, -222, 13, BUBBLE["yellow"], deco=True), circle(62, -222, 13, BUBBLE["yellow"], deco=True)]
    pts, pitch = fill(parts, 19)
    return parts, [reading_order(pts)], None, pitch


def board_12():
    # A flower: ten petals round a golden middle.
    parts = [circle(0, 0, 120, BUBBLE["yellow"])]
    for i in range(10):
        a = math.radians(-90 + 36 * i)
        parts.append(circle(165 * math.cos(a), 165 * math.sin(a) * 0.88, 62, BUBBLE["pink"]))
    pts = [(0, 0)] + [(165 * math.cos(math.radians(-90 + 36 * i)), 165 * math.sin(math.radians(-90 + 36 * i)) * 0.88)
                      for i in range(10)]
    colours = {(0, 0): "orange"}
    return parts, [reading_order(pts)], None, 92


def board_13():
    # A honeycomb hexagon: one, six, twelve.
    parts = [poly(regular(228, 6, turn=30), BUBBLE["yellow"])]
    pitch = 80
    pts = []
    for q in range(-2, 3):
        for r in range(-2, 3):
            s = -q - r
            if max(abs(q), abs(r), abs(s)) <= 2:
                pts.append((pitch * (q + r / 2), pitch * r * math.sqrt(3) / 2))
    return parts, [reading_order(pts)], None, pitch


def board_14():
    # A turtle: a round shell, a head and four legs.
    # Head and legs first, so the shell lies over them.
    parts = [circle(265, -20, 55, "#8BD45A", deco=True),
             circle(-170, 150, 45, "#8BD45A", deco=True), circle(170, 150, 45, "#8BD45A", deco=True),
             circle(-170, -150, 45, "#8BD45A", deco=True), circle(170, -150, 45, "#8BD45A", deco=True),
             ellipse(0, 0, 235, 165, BUBBLE["green"])]
    pts, pitch = fill(parts, 27)
    return parts, [reading_order(pts)], None, pitch


def board_15():
    # A unicorn's head in profile: a golden horn, a rainbow mane down its neck.
    mane = [circle(-95 - 22 * i, -150 + 58 * i, 48, BUBBLE[c], deco=True)
            for i, c in enumerate(["red", "orange", "yellow", "green", "sky", "blue", "violet"])]
    horn = poly([(20, -120), (80, -300), (92, -110)], SUN, deco=True)
    ear = poly([(-70, -120), (-90, -225), (-10, -140)], BUBBLE["pink"], deco=True)
    parts = mane + [ear, ellipse(-20, -25, 150, 130, BUBBLE["pink"]), ellipse(115, 75, 125, 85, BUBBLE["pink"]),
                    poly([(-165, 10), (-40, 60), (10, 225), (-205, 225)], BUBBLE["pink"]), horn]
    pts, pitch = fill(parts, 26)
    return parts, [reading_order(pts)], None, pitch


def board_16():
    # A bear's face with round ears.
    parts = [circle(-160, -150, 72, BUBBLE["orange"]), circle(160, -150, 72, BUBBLE["orange"]),
             ellipse(0, 20, 225, 185, BUBBLE["orange"])]
    pts, pitch = fill(parts[2:], 21)
    return parts, [reading_order(pts)], None, pitch


def board_17():
    # A watermelon slice, its green rind below.
    rind = {"kind": "half", "cx": 0, "cy": -110, "r": 300, "colour": "#3C9A3A", "deco": True}
    flesh = {"kind": "half", "cx": 0, "cy": -110, "r": 270, "colour": BUBBLE["red"], "deco": False}
    body = [poly([(270 * math.cos(math.radians(a)), -110 + 270 * math.sin(math.radians(a))) for a in range(0, 181, 5)],
                 BUBBLE["red"])]
    pts, pitch = fill(body, 16)
    return [rind, flesh], [reading_order(pts)], None, pitch


def board_18():
    # A puffy cloud.
    parts = [circle(-170, 40, 110, BUBBLE["sky"]), circle(-60, -50, 140, BUBBLE["sky"]),
             circle(90, -40, 130, BUBBLE["sky"]), circle(190, 50, 105, BUBBLE["sky"]),
             rrect(-250, 20, 500, 140, 70, BUBBLE["sky"])]
    pts, pitch = fill(parts, 25)
    colours = None
    return parts, [reading_order(pts)], colours, pitch


def board_19():
    # An owl with ear tufts and a round belly.
    parts = [ellipse(0, 10, 190, 205, BUBBLE["violet"]),
             poly([(-170, -110), (-150, -240), (-60, -175)], BUBBLE["violet"]),
             poly([(170, -110), (150, -240), (60, -175)], BUBBLE["violet"])]
    pts, pitch = fill(parts, 22)
    return parts, [reading_order(pts)], None, pitch


def board_20():
    # An octopus: a round head and four curly legs.
    parts = [ellipse(0, -50, 200, 160, BUBBLE["pink"])]
    for i, x in enumerate([-195, -70, 70, 195]):
        parts.append(ellipse(x, 130, 58, 90, BUBBLE["pink"]))
    pts, pitch = fill(parts, 23)
    return parts, [reading_order(pts)], None, pitch


# How each board colours its bubbles when its function leaves that to the scheme.
SCHEMES = {4: ("cycle", ["orange", "yellow"]), 5: ("one", ["red"]), 8: ("rings", ["orange", "yellow"]),
           9: ("one", ["red"]), 10: ("bands", ["sky", "blue", "green"]), 11: ("halves", ["violet", "pink"]),
           12: ("rings", ["orange", "pink"]), 13: ("rings", ["orange", "yellow", "yellow"]),
           14: ("rings", ["yellow", "green", "green"]), 15: ("cycle", ["pink", "violet", "sky"]),
           16: ("rings", ["yellow", "orange", "orange"]), 17: ("one", ["red"]),
           18: ("bands", ["sky", "blue", "sky", "violet"]), 19: ("rings", ["yellow", "violet", "violet"]),
           20: ("cycle", ["pink", "violet"])}


def colour_bubbles(n, rows):
    kind, cols = SCHEMES[n]
    out = []
    for row in rows:
        line = []
        for i, (x, y) in enumerate(row):
            if kind == "one":
                c = cols[0]
            elif kind == "cycle":
                c = cols[i % len(cols)]
            elif kind == "rings":
                d = math.hypot(x, y)
                c = cols[min(len(cols) - 1, int(d / 85))]
            elif kind == "halves":
                c = cols[0] if y < 20 else cols[1]
            else:
                c = cols[min(len(cols) - 1, max(0, int((y + 200) / 400 * len(cols))))]
            line.append(c)
        out.append(line)
    return out


def bounds(part, rim=10):
    k = part["kind"]
    if k == "circle":
        return part["cx"] - part["r"], part["cy"] - part["r"], part["cx"] + part["r"], part["cy"] + part["r"]
    if k == "ellipse":
        return (part["cx"] - part["rx"], part["cy"] - part["ry"], part["cx"] + part["rx"], part["cy"] + part["ry"])
    if k == "rrect":
        return part["x"], part["y"], part["x"] + part["w"], part["y"] + part["h"]
    if k == "arch":
        r = part["r"] + part["w"] / 2
        return part["cx"] - r, part["cy"] - r, part["cx"] + r, part["cy"]
    if k == "half":
        return part["cx"] - part["r"], part["cy"], part["cx"] + part["r"], part["cy"] + part["r"]
    xs, ys = [q[0] for q in part["points"]], [q[1] for q in part["points"]]
    return min(xs), min(ys), max(xs), max(ys)


# Room a board may take on the stage: clear of the banner and the back control.
ROOM_W, ROOM_H = 600, 380


def board(n):
    """{"parts", "rows" (bubble centres by row), "colours" (by row), "radius" (bubble radius),
    "fit" (the scale its own units are drawn at), "box" (its bounds in its own units)}."""
    parts, rows, colours, pitch = globals()[f"board_{n}"]()
    assert [len(r) for r in rows] == ROWS[n], (n, [len(r) for r in rows])
    if colours is None:
        colours = colour_bubbles(n, rows)
    boxes = [bounds(p) for p in parts]
    box = (min(b[0] for b in boxes) - 12, min(b[1] for b in boxes) - 12,
           max(b[2] for b in boxes) + 12, max(b[3] for b in boxes) + 22)
    fit = min(1.0, ROOM_W / (box[2] - box[0]), ROOM_H / (box[3] - box[1]))
    return {"parts": parts, "rows": rows, "colours": colours, "radius": min(34, pitch * 0.45), "fit": fit,
            "box": box}


def bubble_name(n, row, column):
    return f"btn_pop{column}{'abcde'[row]}_{n}"
