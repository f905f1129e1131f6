"""The grown-ups' check and corner in the scene layout: the check placed on
every screen that asks it (the title, the exit screen), and the screen
"grownups" that it opens from the title.

make_scene.py places gate() last on those screens, so the check covers them,
and asks corner() for the instances of "grownups".
"""
from scene_common import inst

# Where the corner's set-up action stands; the code registers it at this number.
POSITION = 710

# The keys' places, two rows of five; the code shuffles the keys over them at
# every opening, so these are places, not digits.
KEY_PLACES = [(200 + 100 * (i % 5), 268 + 100 * (i // 5)) for i in range(10)]

# The sum, "a1 a2 a3 + b1 b2 = ? ? ?", centred on the card.
QUESTION_Y = 155
QUESTION = [("gate_digit", "gate_a1", 186), ("gate_digit", "gate_a2", 224), ("gate_digit", "gate_a3", 262),
            ("gate_plus", "gate_plus", 310),
            ("gate_digit", "gate_b1", 358), ("gate_digit", "gate_b2", 396),
            ("gate_equals", "gate_equals", 444)]
ANSWER_X = [500, 556, 612]
GLYPH_SCALE = 0.8


def gate():
    """The check, hidden until a control asks for it."""
    hidden = {"visible": False}
    out = [
        inst("gate_shade", 0, 0, name="gate_shade", **hidden),
        inst("gate_card", 400, 250, name="gate_card", **hidden),
    ]
    for symbol, name, x in QUESTION:
        out.append(inst(symbol, x, QUESTION_Y, name=name, scale=GLYPH_SCALE, **hidden))
    for k, x in enumerate(ANSWER_X, 1):
        out.append(inst("gate_box", x, QUESTION_Y, name=f"gate_box{k}", scale=GLYPH_SCALE, **hidden))
    for k, x in enumerate(ANSWER_X, 1):
        out.append(inst("gate_digit", x, QUESTION_Y, name=f"gate_ans{k}", scale=GLYPH_SCALE, **hidden))
    for digit, (x, y) in zip([1, 2, 3, 4, 5, 6, 7, 8, 9, 0], KEY_PLACES):
        out.append(inst(f"gate_key_{digit}", x, y, name=f"gate_key{digit}", **hidden))
    out.append(inst("gate_close", 650, 88, name="gate_close", **hidden))
    return out


def title_control():
    """The way in: small and quiet, in the corner farthest from the play control's reach."""
    return inst("btn_grownups", 42, 438, name="btn_grownups")


RESET_AT = (240, 340)
# The reset tile's grid of the twelve jigsaws (gen_grownups_art.py draws it).
GRID_X0, GRID_Y0, GRID_STEP = 56 - 39, -26, 26


def corner():
    """The instances of "grownups": four tiles on a paper panel under the night sky."""
    rx, ry = RESET_AT
    stars = [inst("grownups_done_star", rx + GRID_X0 + (i % 4) * GRID_STEP, ry + GRID_Y0 + (i // 4) * GRID_STEP,
                  name=f"grownups_done_{i + 1}", visible=False) for i in range(12)]
    return [
        inst("bg_grownups"),
        inst("grownups_panel", 400, 268),
        inst("grownups_sound", 240, 200, name="btn_sound"),
        inst("grownups_vibration", 560, 200, name="btn_vibration"),
        inst("grownups_reset_tile", rx, ry, name="btn_reset_progress"),
    ] + stars + [
        # Over the tile's jigsaws: what it would clear.
        inst("grownups_reset_confirm", rx + 56, ry, name="btn_reset_confirm", visible=False),
        inst("grownups_privacy", 560, 340, name="btn_privacy"),
        inst("btn_back", 55, 55, name="btn_grownups_back"),
    ]
