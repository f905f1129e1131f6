"""The jigsaw mode's screens in the scene layout: "m_js1", "m_js2", "m_js3" and "js1" .. "js12".

make_scene.py asks screen(label) for the instances of each of these labels; an
interstitial slot the screen owns is appended there.
"""
from scene_common import inst

# Six puzzle buttons a page, three by two, and the page arrows level with the
# space between the rows: at the top of their pop-ins' swing the tiles (and a
# finished tile's star) keep clear of each other, the arrows and home.
GRID = [(200, 150), (400, 150), (600, 150), (200, 335), (400, 335), (600, 335)]
ARROW_Y = 242
NEXT_X, BACK_X = 748, 52


def page(number):
    first = 1 if number == 1 else 7
    out = [inst("bg_jigsaw")]
    for i, (x, y) in enumerate(GRID):
        n = first + i
        out.append(inst(f"js_btnjigsaw_{n}", x, y, name=f"btnjigsaw{n}"))
    out.append(inst("js_btn_page_next", NEXT_X, ARROW_Y, name=f"btn_nextjigsaw{number}"))
    if number == 2:
        out.append(inst("js_btn_page_back", BACK_X, ARROW_Y, name="btn_backjigsaw2"))
    out.append(inst("btn_home", 60, 60, name=f"btn_kembalimenujigsaw{number}"))
    return out


def more():
    """Past the last page: more puzzles to come, and every finished one with its star."""
    out = [inst("bg_jigsaw"), inst("soon_sign", 400, 150, name="soon_sign", scale=0.8)]
    for i in range(12):
        n = i + 1
        x = 170 + (i % 6) * 92
        y = 318 if i < 6 else 408
        out.append(inst(f"js_btnjigsaw_{n}", x, y, name=f"jigsaw_selesai_{n}", scale=0.48))
    out.append(inst("js_btn_page_back", BACK_X, ARROW_Y, name="btn_backjigsaw3"))
    return out


def puzzle(n):
    # The board is built by code on top of all of these.
    return [
        inst("bg_jigsaw"),
        inst("text", 0, 0, name=f"txtp_{n}", text="0", visible=False),
        inst("btn_back", 55, 55, name=f"btn_kembalipuzzle1_{n}"),
        inst("js_btn_play", 680, 250, name=f"btn_play_{n}"),
        inst("js_btn_next", 720, 410, name=f"btn_nextplay1_{n}", visible=False),
        inst("efekmenang1", 0, 0, name=f"efek_menangjs{n}", visible=False),
    ]


def screen(label):
    """The instances placed on the screen, beneath anything code builds."""
    if label == "m_js3":
        return more()
    if label.startswith("m_js"):
        return page(int(label[4:]))
    return puzzle(int(label[2:]))
