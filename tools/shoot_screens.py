#!/usr/bin/env python3
"""Screenshots of every pop-it page and board and every slot puzzle level, and
the contact sheet of the twenty boards.

    tools/shoot_screens.py OUTDIR [--window] [--sheet FILE.png]

Drives the game as a child would (through the pages, and each puzzle level won
to reach the next) over its script stream, and writes OUTDIR/menupop1..4.png,
pop1..20.png and cp1..18.png. Headless by default (800 x 480); with --window it
plays in a window on $DISPLAY, which the caller sizes (under xvfb-run with a
1920 x 1080 screen, tools/shoot_window.sh). --sheet makes one PNG of the twenty
boards in a grid from pop1..20.png (needs Pillow: python3-pil).
"""
import argparse
import json
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
GAME = ROOT / "build" / "dev" / "popjoy"

PAGE_BOARDS = [range(1, 7), range(7, 11), range(11, 16), range(16, 21)]
LEVELS = 18
POP_IN = 130  # ticks: a level's pieces have popped in


ASSETS = []  # --assets DIR, when asked


class Game:
    def __init__(self, window):
        args = [str(GAME), "--script", "-"] if window else [str(GAME), "--headless", "--script", "-"]
        args += ASSETS
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def send(self, *lines):
        for line in lines:
            self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def dump(self):
        self.send("dump -")
        line = self.proc.stdout.readline()
        if not line:
            sys.exit("the game stopped")
        return json.loads(line)

    def shot(self, path):
        self.send(f"screenshot {path}")
        return self.dump()  # answered once the file is written

    def close(self):
        self.proc.stdin.close()
        code = self.proc.wait()
        if code:
            sys.exit(f"the game ended with {code}")


def objects(state):
    return {o["name"]: o for o in state["objects"] if o.get("name")}


def shoot_popit(out, window):
    g = Game(window)
    g.send("wait 70", "tap btn_playmain", "wait 25", "touch btn_mulaipop 1", "lift 1", "wait 30")
    for k, boards in enumerate(PAGE_BOARDS, 1):
        g.shot(out / f"menupop{k}.png")
        for n in boards:
            g.send(f"tap btn_kepop{n}", "wait 45")
            state = g.shot(out / f"pop{n}.png")
            assert state["label"] == f"pop{n}", state["label"]
            g.send(f"tap btn_menupi_{n}", "wait 30")
        g.send(f"tap btn_nextpopit{k}", "wait 30")
    g.close()


def shoot_puzzle(out, window):
    g = Game(window)
    g.send("wait 70", "tap btn_playmain", "wait 25", "touch btn_mulaipuzzle 1", "lift 1", f"wait {POP_IN}")
    for n in range(1, LEVELS + 1):
        state = g.shot(out / f"cp{n}.png")
        assert state["label"] == f"cp{n}", state["label"]
        pieces = 2 if n <= 2 else 4
        order = list(range(1, pieces + 1))
        if n <= 2:
            first = state["state"]["first_piece"]
            order = [first, 3 - first]
        for k in order:
            where = objects(g.dump())[f"tempatpc{k}"]
            g.send(f"press pc{k}", f"move {round(where['x'])} {round(where['y'])}", "release", f"wait {POP_IN}")
        if n < LEVELS:
            g.send(f"tap btnnextcp_{n}", f"wait {POP_IN}")
    g.close()


def contact_sheet(out, sheet, columns=5, width=400, pad=12):
    from PIL import Image, ImageDraw

    shots = [Image.open(out / f"pop{n}.png").convert("RGB") for n in range(1, 21)]
    height = round(width * shots[0].height / shots[0].width)
    rows = (len(shots) + columns - 1) // columns
    grid = Image.new("RGB", (pad + columns * (width + pad), pad + rows * (height + pad)), "#3B3355")
    draw = ImageDraw.Draw(grid)
    for i, shot in enumerate(shots):
        x, y = pad + (i % columns) * (width + pad), pad + (i // columns) * (height + pad)
        grid.paste(shot.resize((width, height), Image.LANCZOS), (x, y))
        draw.text((x + 6, y + height - 16), f"pop{i + 1}", fill="#FFFFFF")
    # A palette of 256 keeps the sheet small in the repository; at this size it shows no banding.
    grid.quantize(256, method=Image.Quantize.FASTOCTREE, dither=Image.Dither.NONE).save(sheet, optimize=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("out", type=pathlib.Path)
    ap.add_argument("--window", action="store_true")
    ap.add_argument("--sheet", type=pathlib.Path)
    ap.add_argument("--only", choices=["popit", "puzzle"])
    ap.add_argument("--assets", type=pathlib.Path, help="another assets folder (to try art out)")
    a = ap.parse_args()
    if a.assets:
        ASSETS[:] = ["--assets", str(a.assets.resolve())]
    out = a.out.resolve()
    out.mkdir(parents=True, exist_ok=True)
    if a.only != "puzzle":
        shoot_popit(out, a.window)
    if a.only != "popit":
        shoot_puzzle(out, a.window)
    if a.sheet:
        contact_sheet(out, a.sheet)
    print(f"screenshots in {out}")


if __name__ == "__main__":
    main()
