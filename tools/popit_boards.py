"""The twenty bubble boards as shapes, faces, colour schemes and bubble places.

Both the layout (scene_popit.py) and the art (gen_popit_art.py) read this,
so a bubble stands exactly on the dimple drawn for it. A board is drawn in its
own units around (0, 0); the layout puts that centre at BOARD_X, BOARD_Y.

A board is one piece of silicone: its parts of one colour share one shading,
so where they overlap no seam shows. Every bubble stands wholly on one part of
the body, on a single colour, clear of the face and of any decoration drawn
over the body (check() holds every board to that).
"""
import functools
import math

BOARD_X, BOARD_Y = 412, 272

# Bubble colours of the palette, and the names the bubble clips carry.
BUBBLE = {"red": "#FF6B6B", "orange": "#FF9F43", "yellow": "#FECA57", "green": "#1DD1A1",
          "sky": "#48DBFB", "blue": "#5F7CFF", "violet": "#A66BFF", "pink": "#FF7EB6"}
RAINBOW = ["red", "orange", "yellow", "green", "sky", "blue", "violet"]
LEAF, SUN, PAPER, WHITE = "#5DBB46", "#FFD84D", "#FFF6E0", "#FFFFFF"

# Bubble art is drawn at this radius; the layout scales it to each board's size.
ART_RADIUS = 30

# The lengths of each board's rows a, b, c ... (the game's board table).
ROWS = {1: [7, 7, 7, 7, 7], 2: [4, 6, 5, 4, 1], 3: [4, 6, 6, 4], 4: [11], 5: [15], 6: [13, 13], 7: [8, 9],
        8: [17], 9: [12], 10: [14], 11: [19], 12: [11], 13: [19], 14: [27], 15: [26], 16: [21],
        17: [16], 18: [25], 19: [22], 20: [23]}


# ---- shapes: lists of parts; a part is drawn, and bubbles may sit in it unless deco ----

def circle(cx, cy, r, colour, deco=False):
    return {"kind": "circle", "cx": cx, "cy": cy, "r": r, "colour": colour, "deco": deco}


def ellipse(cx, cy, rx, ry, colour, deco=False, rot=0):
    """`rot` turns it by that many degrees about its centre."""
    return {"kind": "ellipse", "cx": cx, "cy": cy, "rx": rx, "ry": ry, "rot": rot, "colour": colour, "deco": deco}


def poly(points, colour, deco=False):
    return {"kind": "poly", "points": points, "colour": colour, "deco": deco}


def rrect(x, y, w, h, r, colour, corners=(1, 1, 1, 1), deco=False):
    """A rectangle with rounded corners (top-left, top-right, bottom-right, bottom-left)."""
    return {"kind": "rrect", "x": x, "y": y, "w": w, "h": h, "r": r, "corners": corners,
            "colour": colour, "deco": deco}


def smooth(pts, k=0.3, n=5):
    """A polygon with its corners rounded: each corner becomes a curve over k of its two edges."""
    out = []
    m = len(pts)
    for i in range(m):
        p0, p1, p2 = pts[i - 1], pts[i], pts[(i + 1) % m]
        a = (p1[0] + (p0[0] - p1[0]) * k, p1[1] + (p0[1] - p1[1]) * k)
        b = (p1[0] + (p2[0] - p1[0]) * k, p1[1] + (p2[1] - p1[1]) * k)
        for j in range(n + 1):
            t = j / n
            out.append(((1 - t) ** 2 * a[0] + 2 * (1 - t) * t * p1[0] + t * t * b[0],
                        (1 - t) ** 2 * a[1] + 2 * (1 - t) * t * p1[1] + t * t * b[1]))
    return out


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


# ---- faces: drawn on the body beneath the bubbles, each feature keeping its ground clear ----

def eye(x, y, r=13):
    return {"kind": "eye", "x": x, "y": y, "r": r}


def smile(x, y, w=18):
    return {"kind": "smile", "x": x, "y": y, "w": w}


def cheek(x, y, r=11, colour="#FF7EB6"):
    """A blush; on a pink body a deeper one, or it would not show."""
    return {"kind": "cheek", "x": x, "y": y, "r": r, "colour": colour}


def nose(x, y, r, colour):
    return {"kind": "nose", "x": x, "y": y, "r": r, "colour": colour}


def line(points, colour, width=5):
    """A round-capped stroke (antennae, whiskers, a horn's grooves)."""
    return {"kind": "line", "points": points, "colour": colour, "width": width}


def spot(x, y, rx, ry, colour, opacity=1.0):
    """A flat patch: an inner ear, a muzzle, a belly."""
    return {"kind": "spot", "x": x, "y": y, "rx": rx, "ry": ry, "colour": colour, "opacity": opacity}


def keep(x, y, rx, ry=None):
    """Ground kept clear around a face, so it reads as one face rather than features among bubbles."""
    return {"kind": "keep", "x": x, "y": y, "rx": rx, "ry": rx if ry is None else ry}


def feature_zones(f):
    """Ellipses (x, y, rx, ry) a feature's drawing covers, with room around it."""
    pad = 6
    k = f["kind"]
    if k == "keep":
        return [(f["x"], f["y"], f["rx"], f["ry"])]
    if k == "eye":
        return [(f["x"], f["y"], f["r"] + pad, f["r"] + pad)]
    if k in ("cheek", "nose"):
        return [(f["x"], f["y"], f["r"] * 1.3 + pad, f["r"] + pad)]
    if k == "smile":
        w = f["w"]
        return [(f["x"] + dx * w, f["y"] + w * 0.45, w * 0.5 + pad, w * 0.5 + pad) for dx in (-0.7, 0, 0.7)]
    if k == "spot":
        return [(f["x"], f["y"], f["rx"] + pad, f["ry"] + pad)]
    out = []
    for (ax, ay), (bx, by) in zip(f["points"], f["points"][1:]):
        steps = max(1, int(math.hypot(bx - ax, by - ay) / 8))
        r = f["width"] / 2 + pad
        out += [(ax + (bx - ax) * i / steps, ay + (by - ay) * i / steps, r, r) for i in range(steps + 1)]
    return out


def covers_zone(zones, x, y, r):
    return any(((x - zx) / (rx + r)) ** 2 + ((y - zy) / (ry + r)) ** 2 < 1 for zx, zy, rx, ry in zones)


# ---- the geometry each bubble stands on ----

def _local(part, x, y):
    """The point in an ellipse's own unturned frame."""
    a = math.radians(-part.get("rot", 0))
    dx, dy = x - part["cx"], y - part["cy"]
    return dx * math.cos(a) - dy * math.sin(a), dx * math.sin(a) + dy * math.cos(a)


def inside(part, x, y, margin):
    """Whether a circle of radius `margin` about (x, y) lies wholly within the part."""
    k = part["kind"]
    if k == "circle":
        return math.hypot(x - part["cx"], y - part["cy"]) <= part["r"] - margin
    if k == "ellipse":
        rx, ry = part["rx"] - margin, part["ry"] - margin
        lx, ly = _local(part, x, y)
        return rx > 0 and ry > 0 and (lx / rx) ** 2 + (ly / ry) ** 2 <= 1
    if k == "arch":
        d = math.hypot(x - part["cx"], y - part["cy"])
        return y <= part["cy"] and abs(d - part["r"]) <= part["w"] / 2 - margin
    if k == "half":
        return y >= part["cy"] + margin and math.hypot(x - part["cx"], y - part["cy"]) <= part["r"] - margin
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


def disc_samples(x, y, r, rings=((0.45, 8), (0.8, 14), (1.0, 20))):
    """Points over a bubble's disc: its centre and rings out to its edge."""
    out = [(x, y)]
    for ring, count in rings:
        out += [(x + r * ring * math.cos(2 * math.pi * i / count), y + r * ring * math.sin(2 * math.pi * i / count))
                for i in range(count)]
    return out


def ground(parts, x, y):
    """The topmost part drawn at a point, or None off the board."""
    for p in reversed(parts):
        if inside(p, x, y, 0):
            return p
    return None


def _near(part, x, y, r):
    x0, y0, x1, y1 = part.setdefault("_box", bounds(part))
    return x0 - r <= x <= x1 + r and y0 - r <= y <= y1 + r


def on_clear_ground(parts, zones, x, y, r, one_colour=True, samples=None):
    """A bubble of radius r at (x, y) shows only body under it, of one colour where the board
    asks (a bubble stands wholly in one part, and nothing drawn over that part reaches it),
    and covers no face."""
    if covers_zone(zones, x, y, r):
        return False
    points = samples or disc_samples(x, y, r)
    if not one_colour:
        # Stripes narrower than a bubble: the body as a whole holds it.
        return all((g := ground(parts, sx, sy)) is not None and not g["deco"] for sx, sy in points)
    home = next((i for i in range(len(parts) - 1, -1, -1)
                 if not parts[i]["deco"] and inside(parts[i], x, y, r)), None)
    if home is None:
        return False
    for p in parts[home + 1:]:
        if (p["deco"] or p["colour"] != parts[home]["colour"]) and _near(p, x, y, r) and \
                any(inside(p, sx, sy, 0) for sx, sy in points):
            return False
    return True


def mirrored(pts, tolerance=1.0):
    """Whether the centres stand the same on both sides of the board's middle line."""
    return all(any(abs(x + ox) < tolerance and abs(y - oy) < tolerance for ox, oy in pts) for x, y in pts)


def fill(parts, count, zones=(), fill_ratio=0.47, symmetric=False):
    """Exactly `count` bubble centres on a hexagonal grid on the board's clear ground.

    The largest pitch that fits exactly `count` wins (found coarse, then fine); the
    grid's phase is searched too. Returns (centres, pitch)."""
    def layouts(pitch, phases=4):
        dy = pitch * math.sqrt(3) / 2
        r = pitch * fill_ratio
        for ox in [i / phases for i in range(phases)]:
            for oy in [i / phases for i in range(phases // 2)]:
                pts = []
                for j in range(-12, 13):
                    for i in range(-14, 15):
                        x = (i + ox + (0.5 if j % 2 else 0)) * pitch
                        y = (j + oy) * dy
                        if on_clear_ground(parts, zones, x, y, r, samples=disc_samples(x, y, r, ((1.0, 16),))):
                            pts.append((x, y))
                yield pts

    pitch = 140.0
    while pitch > 28 and max(len(p) for p in layouts(pitch)) < count:
        pitch -= 4
    pitch += 4
    best = None
    while pitch > 24:
        for pts in layouts(pitch, phases=8):
            if len(pts) == count and (not symmetric or mirrored(pts)):
                return pts, pitch
            if len(pts) > count and best is None and (not symmetric or mirrored(pts)):
                best = (pts, pitch)
        pitch -= 0.5
    # None fits exactly: drop the loneliest bubbles of the first grid that holds more.
    pts, pitch = best
    while len(pts) > count:
        pts.remove(min(pts, key=lambda q: (sum(math.dist(q, o) < pitch * 1.1 for o in pts), -abs(q[0]))))
    return pts, pitch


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


def reading_order(pts):
    """Single-row boards are numbered as a child reads: top to bottom, left to right."""
    return sorted(pts, key=lambda q: (round(q[1] / 12), q[0]))


def zones_of(face):
    return [z for f in face for z in feature_zones(f)]


def one_row(parts, n, face=(), **fit):
    pts, pitch = fill(parts, ROWS[n][0], zones_of(face), **fit)
    return parts, [reading_order(pts)], None, pitch, list(face)


# ---- the boards: each gives (parts, rows, colours or None, pitch, face) ----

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
    return parts, rows, [[colours[r]] * 7 for r in range(5)], pitch, []


def board_2():
    # A heart: two lobes on top, then the rows narrowing to the tip.
    parts = [poly(heart_points(13.4), BUBBLE["red"])]
    pitch = 64
    lengths = ROWS[2]
    ys = [-118, -58, 2, 62, 122]
    rows = []
    for r, n in enumerate(lengths):
        if r == 0:
            rows.append([(-146, ys[0]), (-84, ys[0]), (84, ys[0]), (146, ys[0])])
        else:
            rows.append([((c - (n - 1) / 2) * pitch, ys[r]) for c in range(n)])
    shade = ["pink", "red", "pink", "red", "pink"]
    return parts, rows, [[shade[r]] * len(row) for r, row in enumerate(rows)], pitch, []


def board_3():
    # A round board, rings of colour from the middle out.
    parts = [circle(0, 0, 215, BUBBLE["sky"])]
    pitch = 66
    rows = [[((c - (n - 1) / 2) * pitch, (r - 1.5) * 66) for c in range(n)] for r, n in enumerate(ROWS[3])]
    colours = []
    for row in rows:
        colours.append(["blue" if math.hypot(x, y) > 150 else "sky" if math.hypot(x, y) > 60 else "green"
                        for x, y in row])
    return parts, rows, colours, pitch, []


def board_4():
    # A plump star: one bubble in the middle, a ring of five, and one out in each point, all close.
    b = 64  # pitch: the bubbles' distance in the middle ring
    cy = 14
    inner = b * 1.02
    outer = inner + b
    pts = [(0, cy)] + regular(inner, 5, turn=-90, cy=cy) + regular(outer, 5, turn=-90, cy=cy)
    shape = smooth(star_points(200, 120, turn=-90), k=0.22)
    parts = [poly([(x, y + cy) for x, y in shape], BUBBLE["yellow"])]
    return parts, [reading_order(pts)], None, b, []


def board_5():
    # A strawberry: rows of 5 down to 1 under a crown of leaves.
    body = poly(smooth([(-215, -100), (-150, -145), (0, -152), (150, -145), (215, -100), (210, -20), (150, 85),
                        (60, 180), (0, 205), (-60, 180), (-150, 85), (-210, -20)], k=0.2), BUBBLE["red"])
    leaves = poly([(-110, -150), (-60, -200), (-30, -165), (0, -215), (30, -165), (60, -200), (110, -150),
                   (60, -128), (0, -140), (-60, -128)], LEAF, deco=True)
    pitch = 72
    pts = []
    for r, n in enumerate([5, 4, 3, 2, 1]):
        pts += [((c - (n - 1) / 2) * pitch, -95 + r * 64) for c in range(n)]
    return [body, leaves], [reading_order(pts)], None, 64, []


def board_6():
    # A rainbow arch: two bands of thirteen bubbles over seven stripes of colour.
    parts = []
    cy = 120
    b = 54  # pitch along the inner row
    r_in = 13 * b / math.pi
    r_out = r_in + b + 6
    stripes = RAINBOW[::-1]
    w = (r_out - r_in + b + 20) / len(stripes)
    for i, colour in enumerate(reversed(stripes)):
        r = r_out + b / 2 + 10 - w * (i + 0.5)
        parts.append({"kind": "arch", "cx": 0, "cy": cy, "r": r, "w": w + 0.5, "colour": BUBBLE[colour], "deco": False})
    rows = []
    for radius in (r_out, r_in):
        row = []
        for c in range(13):
            a = math.radians(180 + 180 * (c + 0.5) / 13)
            row.append((radius * math.cos(a), cy + radius * math.sin(a)))
        rows.append(row)
    colours = [["orange"] * 13, ["sky"] * 13]
    return parts, rows, colours, b, []


def board_7():
    # A caterpillar: eight over nine along a long body, a smiling head at the front.
    parts = [rrect(-310, -68, 620, 136, 68, BUBBLE["green"]),
             circle(350, -40, 72, BUBBLE["yellow"], deco=True),
             circle(300, -150, 10, BUBBLE["red"], deco=True), circle(405, -150, 10, BUBBLE["red"], deco=True)]
    pitch = 62
    rows = [[(-254 + pitch / 2 + c * pitch, -28) for c in range(8)],
            [(-254 + c * pitch, 28) for c in range(9)]]
    colours = [["green", "yellow"] * 4, ["yellow", "green"] * 4 + ["yellow"]]
    ink = "#3B3355"
    face = [eye(328, -58, 10), eye(372, -58, 10), smile(350, -28, 20), cheek(316, -30), cheek(384, -30),
            line([(330, -108), (315, -130), (300, -150)], ink), line([(370, -108), (388, -130), (405, -150)], ink)]
    return parts, rows, colours, pitch, face


def board_8():
    # A cat's face, whiskers and all, with pointed ears; the bubbles are its fur.
    fur = BUBBLE["orange"]
    parts = [poly(smooth([(-225, -20), (-200, -215), (-70, -140)], k=0.25), fur),
             poly(smooth([(225, -20), (200, -215), (70, -140)], k=0.25), fur),
             ellipse(0, 20, 245, 180, fur)]
    ink = "#3B3355"
    face = [spot(-172, -128, 26, 36, BUBBLE["pink"], 0.55), spot(172, -128, 26, 36, BUBBLE["pink"], 0.55),
            eye(-68, -8, 15), eye(68, -8, 15), nose(0, 28, 11, BUBBLE["pink"]), smile(-14, 42, 14), smile(14, 42, 14),
            cheek(-108, 38), cheek(108, 38),
            line([(-48, 34), (-118, 18)], ink, 3.5), line([(48, 34), (118, 18)], ink, 3.5), keep(0, 14, 122, 48)]
    return one_row(parts, 8, face)


def board_9():
    # An apple with its leaf and stem.
    parts = [circle(-72, 20, 150, BUBBLE["red"]), circle(72, 20, 150, BUBBLE["red"]),
             ellipse(0, 80, 150, 120, BUBBLE["red"]),
             poly([(-8, -120), (4, -200), (22, -196), (12, -118)], "#8B5A3C", deco=True),
             ellipse(70, -165, 55, 24, LEAF, deco=True, rot=-12)]
    return one_row(parts, 9, symmetric=True)


def board_10():
    # A fish swimming left, its tail and fins behind, its face at the front.
    blue = BUBBLE["blue"]
    parts = [poly(smooth([(-10, -118), (60, -190), (120, -175), (110, -110)], k=0.3), blue, deco=True),
             poly(smooth([(20, 110), (90, 170), (120, 105)], k=0.3), blue, deco=True),
             poly(smooth([(150, 0), (285, -130), (262, 0), (285, 130)], k=0.2), blue, deco=True),
             ellipse(-30, 0, 235, 150, BUBBLE["sky"])]
    face = [eye(-178, -42, 17), smile(-212, 32, 16), cheek(-160, 30)]
    return one_row(parts, 10, face)


def board_11():
    # A butterfly: four wings around a slim body with a smiling head.
    blue = BUBBLE["blue"]
    parts = [ellipse(-140, -60, 140, 110, BUBBLE["violet"], rot=-8), ellipse(140, -60, 140, 110, BUBBLE["violet"], rot=8),
             ellipse(-108, 110, 100, 80, BUBBLE["pink"], rot=12), ellipse(108, 110, 100, 80, BUBBLE["pink"], rot=-12),
             ellipse(0, 40, 25, 150, blue, deco=True), circle(0, -140, 40, blue, deco=True),
             circle(-62, -232, 13, BUBBLE["yellow"], deco=True), circle(62, -232, 13, BUBBLE["yellow"], deco=True)]
    ink = "#3B3355"
    face = [eye(-14, -146, 7), eye(14, -146, 7), smile(0, -126, 11),
            line([(-12, -176), (-24, -210), (-56, -226)], ink, 6), line([(12, -176), (24, -210), (56, -226)], ink, 6)]
    return one_row(parts, 11, face)


def board_12():
    # A flower: ten round petals about a golden middle, a bubble in each and one in the heart.
    b = 70
    ring = b * 1.62
    spots = [(ring * math.cos(math.radians(-90 + 36 * i)), ring * math.sin(math.radians(-90 + 36 * i)))
             for i in range(10)]
    parts = [circle(0, 0, ring - b * 0.1, BUBBLE["yellow"])] + [circle(x, y, b * 0.64, BUBBLE["pink"]) for x, y in spots]
    return parts, [reading_order([(0, 0)] + spots)], None, b, []


def board_13():
    # A honeycomb hexagon: one, six, twelve.
    parts = [poly(smooth(regular(228, 6, turn=30), k=0.12), BUBBLE["yellow"])]
    pitch = 80
    pts = []
    for q in range(-2, 3):
        for r in range(-2, 3):
            s = -q - r
            if max(abs(q), abs(r), abs(s)) <= 2:
                pts.append((pitch * (q + r / 2), pitch * r * math.sqrt(3) / 2))
    return parts, [reading_order(pts)], None, pitch, []


def board_14():
    # A turtle: a round shell, a smiling head and four legs.
    # Head and legs first, so the shell lies over them.
    skin = "#8BD45A"
    parts = [circle(265, -20, 55, skin, deco=True),
             circle(-170, 150, 45, skin, deco=True), circle(170, 150, 45, skin, deco=True),
             circle(-170, -150, 45, skin, deco=True), circle(170, -150, 45, skin, deco=True),
             ellipse(0, 0, 235, 165, BUBBLE["green"])]
    face = [eye(282, -38, 9), smile(284, -8, 14), cheek(262, -4, 8)]
    return one_row(parts, 14, face)


def board_15():
    # A unicorn's head in profile, looking right: a golden horn, a pink ear,
    # a rainbow mane down the back of its neck, and a big friendly eye.
    pink = BUBBLE["pink"]
    head = smooth([(-140, -135), (-30, -165), (90, -140), (200, -70), (300, 0), (330, 62), (300, 122),
                   (190, 128), (70, 102), (40, 128), (50, 195), (-235, 195), (-255, 60), (-215, -55)], k=0.32)
    mane = [circle(x, y, 44, BUBBLE[c], deco=True) for (x, y), c in
            zip([(-110, -172), (-180, -140), (-232, -86), (-265, -22), (-282, 44), (-288, 108), (-284, 165)], RAINBOW)]
    ear = poly(smooth([(-100, -138), (-92, -228), (-20, -152)], k=0.25), pink, deco=True)
    horn = poly([(0, -152), (62, -252), (60, -128)], SUN, deco=True)
    parts = mane + [ear, horn, poly(head, pink)]
    face = [spot(-70, -172, 11, 22, "#FFB8D7", 1.0),
            spot(262, 66, 66, 52, "#FFB8D7", 1.0),
            eye(110, -52, 20), smile(262, 92, 20), nose(292, 44, 8, "#E0669E"), cheek(190, 34, 15, "#FF5C8A"),
            line([(24, -176), (58, -192)], "#FFB22E", 6), line([(38, -208), (60, -218)], "#FFB22E", 6)]
    return one_row(parts, 15, face)


def board_16():
    # A bear's face with round ears, a snout and a smile; the bubbles are its fur.
    fur = BUBBLE["orange"]
    parts = [circle(-168, -150, 72, fur), circle(168, -150, 72, fur), ellipse(0, 20, 238, 190, fur)]
    face = [spot(-168, -150, 38, 38, "#FFD3A0", 0.9), spot(168, -150, 38, 38, "#FFD3A0", 0.9),
            eye(-72, -30, 15), eye(72, -30, 15), spot(0, 36, 62, 46, "#FFD3A0", 1.0),
            nose(0, 18, 14, "#3B3355"), smile(0, 38, 20), cheek(-112, 24), cheek(112, 24), keep(0, 0, 118, 60)]
    parts_body = parts
    return one_row(parts_body, 16, face)


def board_17():
    # A watermelon slice, its green rind below.
    rind = {"kind": "half", "cx": 0, "cy": -110, "r": 300, "colour": "#3C9A3A", "deco": True}
    flesh = {"kind": "half", "cx": 0, "cy": -110, "r": 270, "colour": BUBBLE["red"], "deco": False}
    body = [poly([(270 * math.cos(math.radians(a)), -110 + 270 * math.sin(math.radians(a))) for a in range(0, 181, 5)],
                 BUBBLE["red"])]
    pts, pitch = fill(body, 16)
    return [rind, flesh], [reading_order(pts)], None, pitch, []


def board_18():
    # A puffy cloud.
    parts = [circle(-170, 40, 110, BUBBLE["sky"]), circle(-60, -50, 140, BUBBLE["sky"]),
             circle(90, -40, 130, BUBBLE["sky"]), circle(190, 50, 105, BUBBLE["sky"]),
             rrect(-250, 20, 500, 140, 70, BUBBLE["sky"])]
    return one_row(parts, 18)


def board_19():
    # An owl: big round eyes and a beak, small ear tufts, wings folded at its sides
    # and feet below; the bubbles are its feathers.
    violet, wing = BUBBLE["violet"], BUBBLE["blue"]
    parts = [ellipse(-62, 200, 36, 17, BUBBLE["orange"], deco=True), ellipse(62, 200, 36, 17, BUBBLE["orange"], deco=True),
             poly(smooth([(-165, -100), (-168, -222), (-80, -160)], k=0.25), violet),
             poly(smooth([(165, -100), (168, -222), (80, -160)], k=0.25), violet),
             ellipse(0, 0, 225, 195, violet),
             ellipse(-218, 40, 62, 128, wing, rot=14), ellipse(218, 40, 62, 128, wing, rot=-14)]
    face = [spot(-78, -82, 62, 62, WHITE, 1.0), spot(78, -82, 62, 62, WHITE, 1.0),
            eye(-78, -80, 27), eye(78, -80, 27), nose(0, -30, 15, BUBBLE["orange"])]
    return one_row(parts, 19, face)


def board_20():
    # An octopus: a round head with a smiling face, eight curly legs below.
    pink = BUBBLE["pink"]
    legs = []
    for i in range(4):
        x = -195 + 130 * i
        tilt = (-1.5 + i) * -10
        legs.append(ellipse(x, 135, 60, 100, pink, rot=tilt))
    parts = legs + [ellipse(0, -60, 225, 175, pink)]
    face = [eye(-70, -38, 17), eye(70, -38, 17), smile(0, -6, 26), cheek(-118, -2, 14, "#FF5C8A"),
            cheek(118, -2, 14, "#FF5C8A"),
            keep(0, -22, 120, 40)]
    return one_row(parts, 20, face, symmetric=True)


# How each board colours its bubbles when its function leaves that to the scheme.
SCHEMES = {4: ("cycle", ["orange", "yellow"]), 5: ("one", ["red"]), 8: ("rings", ["yellow", "orange"]),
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
        a = math.radians(part.get("rot", 0))
        hx = math.hypot(part["rx"] * math.cos(a), part["ry"] * math.sin(a))
        hy = math.hypot(part["rx"] * math.sin(a), part["ry"] * math.cos(a))
        return part["cx"] - hx, part["cy"] - hy, part["cx"] + hx, part["cy"] + hy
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


@functools.lru_cache(maxsize=None)  # placing bubbles is slow; callers read a board, never change it
def board(n):
    """{"parts", "rows" (bubble centres by row), "colours" (by row), "radius" (bubble radius),
    "face" (features drawn on the body), "fit" (the scale its own units are drawn at),
    "box" (its bounds in its own units)}."""
    parts, rows, colours, pitch, face = globals()[f"board_{n}"]()
    assert [len(r) for r in rows] == ROWS[n], (n, [len(r) for r in rows])
    if colours is None:
        colours = colour_bubbles(n, rows)
    boxes = [bounds(p) for p in parts]
    box = (min(b[0] for b in boxes) - 12, min(b[1] for b in boxes) - 12,
           max(b[2] for b in boxes) + 12, max(b[3] for b in boxes) + 22)
    fit = min(1.0, ROOM_W / (box[2] - box[0]), ROOM_H / (box[3] - box[1]))
    return {"parts": parts, "rows": rows, "colours": colours, "radius": min(34, pitch * 0.45), "fit": fit,
            "box": box, "face": face}


def button_fit(n, most_w, most_h):
    """The scale board n's page button draws its own units at: the board's own fit,
    or less where that would draw it wider than most_w or taller than most_h."""
    b = board(n)
    (x0, y0, x1, y1), k = b["box"], b["fit"]
    return k * min(1.0, most_w / ((x1 - x0) * k), most_h / ((y1 - y0) * k))


# The smallest bubble a small finger finds at once, in stage units from centre to edge.
MIN_RADIUS = 20


def check(n, b=None):
    """What a board breaks of the rules every board keeps; empty when it keeps them all."""
    b = b or board(n)
    r = b["radius"]
    zones = zones_of(b["face"])
    several_colours = any(p["kind"] == "arch" for p in b["parts"])
    pts = [q for row in b["rows"] for q in row]
    faults = []
    if r * b["fit"] < MIN_RADIUS:
        faults.append(f"bubbles of {r * b['fit']:.1f} units, under {MIN_RADIUS}")
    for i, (x, y) in enumerate(pts):
        if not on_clear_ground(b["parts"], zones, x, y, r, one_colour=not several_colours):
            faults.append(f"bubble {i + 1} at ({x:.0f}, {y:.0f}) is not on clear ground")
        near = min(math.dist((x, y), q) for j, q in enumerate(pts) if j != i)
        if near - 2 * r > 2 * r:
            faults.append(f"bubble {i + 1} stands {near - 2 * r:.0f} from its nearest neighbour, more than a bubble")
        if any(math.dist((x, y), q) < 2 * r for j, q in enumerate(pts) if j != i):
            faults.append(f"bubble {i + 1} overlaps another")
    return faults


def bubble_name(n, row, column):
    return f"btn_pop{column}{'abcde'[row]}_{n}"


if __name__ == "__main__":
    import sys
    for n in [int(a) for a in sys.argv[1:]] or range(1, 21):
        b = board(n)
        pts = [q for row in b["rows"] for q in row]
        k = b["fit"]
        near = max(min(math.dist(p, q) for q in pts if q is not p) for p in pts)
        print(f"board {n:2d}: radius {b['radius'] * k:5.1f}, widest gap {(near - 2 * b['radius']) * k:5.1f}, "
              f"fit {k:.3f}", "; ".join(check(n, b)) or "ok")
