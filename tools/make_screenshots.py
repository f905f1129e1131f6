#!/usr/bin/env python3
"""Writes the software centres' screenshots (packaging/screenshots/*.png).

The game takes them itself: each is one headless run from a fresh start,
driven step by step through `--script -`, reading the positions it needs from
`dump -`, so a change of layout moves the touches with it. Run it after the art
changes and commit the PNGs: a build never runs it.

    tools/make_screenshots.py [--game build/dev/popjoy]
"""
import argparse
import json
import pathlib
import subprocess
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / "packaging" / "screenshots"


class Game:
    """One headless game from a fresh start, one script line at a time."""

    def __init__(self, binary, storage):
        self.proc = subprocess.Popen(
            [str(binary), "--headless", "--script", "-", "--storage", storage, "--seed", "1"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def run(self, *lines):
        for line in lines:
            self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        return self

    def dump(self):
        self.run("dump -")
        return json.loads(self.proc.stdout.readline())

    def centre(self, name):
        for o in self.dump()["objects"]:
            if o["name"] == name and o["visible"] and o["bounds"]:
                b = o["bounds"]
                return b["x"] + b["width"] / 2, b["y"] + b["height"] / 2
        raise SystemExit(f"no visible '{name}' on the screen")

    def expect(self, label):
        shown = self.dump()["label"]
        if shown != label:
            raise SystemExit(f"expected the screen '{label}', the game shows '{shown}'")
        return self

    def shot(self, name):
        path = OUT / f"{name}.png"
        self.run(f"screenshot {path}")
        self.proc.stdin.close()
        if self.proc.wait() != 0:
            raise SystemExit(f"the game failed on the way to {name}.png")
        print(f"wrote {path.relative_to(ROOT)}")


def to_menu(game):
    # The intro, then the play control once it has popped in.
    return game.run("wait 120").expect("awal").run("tap btn_playmain", "wait 30").expect("menu")


def title(game):
    game.run("wait 120").expect("awal")


def board(game):
    to_menu(game).run("touch btn_mulaipop", "wait 40", "touch btn_kepop1", "wait 60").expect("pop1")
    # A few bubbles pressed into dimples, the rest still up.
    for bubble in ("btn_pop2b_1", "btn_pop3c_1", "btn_pop5b_1", "btn_pop4d_1", "btn_pop6c_1"):
        game.run(f"touch {bubble}", "wait 3")
    game.run("wait 30")


def puzzle(game):
    to_menu(game).run("touch btn_mulaipuzzle", "wait 60").expect("cp1")
    x, y = game.centre("tempatpc1")
    game.run(f"drag pc1 {x:.0f} {y:.0f} 20", "wait 40")
    if game.dump()["state"]["placed_count"] != 1:
        raise SystemExit("the first puzzle piece did not land on its place")


def jigsaw(game):
    to_menu(game).run("touch btn_mulaijigsaw", "wait 40", "tap btnjigsaw1", "wait 30").expect("js1")
    game.run("tap btn_play_1", "wait 40")
    # Pieces are carried home in list order, so a placed one is never in the way.
    for i in range(5):
        state = game.dump()["state"]
        piece = state["pieces"][i]
        x0, y0 = state["origin_x"], state["origin_y"]
        game.run(f"press {x0 + piece['x']:.0f} {y0 + piece['y']:.0f}", "wait 1",
                 f"move {x0 + piece['home_x']:.0f} {y0 + piece['home_y']:.0f}", "wait 1", "release", "wait 20")
    placed = game.dump()["state"]["snapped_count"]
    if placed != 5:
        raise SystemExit(f"{placed} jigsaw pieces landed, not 5")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--game", default=ROOT / "build" / "dev" / "popjoy", type=pathlib.Path)
    args = parser.parse_args()
    OUT.mkdir(parents=True, exist_ok=True)
    for take in (title, board, puzzle, jigsaw):
        with tempfile.TemporaryDirectory() as storage:
            game = Game(args.game, storage)
            take(game)
            game.shot(take.__name__)


if __name__ == "__main__":
    main()
