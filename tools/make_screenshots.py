#!/usr/bin/env python3
"""Writes the software centres' screenshots (packaging/screenshots/*.png).

The game takes them itself, headless: the title, a pop-it board with a few
bubbles pressed, the first picture puzzle with a piece in place and a jigsaw
half made. Each is one run from a fresh start and seed 1, driven through the
script stream of shoot_screens.py, with the touches placed from the game's own
dump, so the same build gives the same bytes. Run it after the art changes and
commit the PNGs: a build never runs it.

    tools/make_screenshots.py [--game build/dev/popjoy]
"""
import argparse
import pathlib
import sys

import shoot_screens
from shoot_screens import Game, objects

OUT = shoot_screens.ROOT / "packaging" / "screenshots"


def expect(game, label):
    shown = game.dump()["label"]
    if shown != label:
        sys.exit(f"expected the screen '{label}', the game shows '{shown}'")


def to_menu(game):
    # The intro, then the play control once it has popped in.
    game.send("wait 120")
    expect(game, "awal")
    game.send("tap btn_playmain", "wait 30")
    expect(game, "menu")


def title(game):
    game.send("wait 120")
    expect(game, "awal")


def board(game):
    to_menu(game)
    game.send("touch btn_mulaipop", "wait 40", "touch btn_kepop1", "wait 60")
    expect(game, "pop1")
    for bubble in ("btn_pop2b_1", "btn_pop3c_1", "btn_pop5b_1", "btn_pop4d_1", "btn_pop6c_1"):
        game.send(f"touch {bubble}", "wait 3")
    game.send("wait 30")


def puzzle(game):
    to_menu(game)
    game.send("touch btn_mulaipuzzle", "wait 60")
    expect(game, "cp1")
    place = objects(game.dump())["tempatpc1"]["bounds"]
    x, y = place["x"] + place["width"] / 2, place["y"] + place["height"] / 2
    game.send(f"drag pc1 {x:.0f} {y:.0f} 20", "wait 40")
    if game.dump()["state"]["placed_count"] != 1:
        sys.exit("the first puzzle piece did not land on its place")


def jigsaw(game):
    to_menu(game)
    game.send("touch btn_mulaijigsaw", "wait 40", "tap btnjigsaw1", "wait 30")
    expect(game, "js1")
    game.send("tap btn_play_1", "wait 40")
    # Carried home in list order, a placed piece is never in the way of the next.
    for i in range(5):
        state = game.dump()["state"]
        piece, x0, y0 = state["pieces"][i], state["origin_x"], state["origin_y"]
        game.send(f"press {x0 + piece['x']:.0f} {y0 + piece['y']:.0f}", "wait 1",
                  f"move {x0 + piece['home_x']:.0f} {y0 + piece['home_y']:.0f}", "wait 1", "release", "wait 20")
    placed = game.dump()["state"]["snapped_count"]
    if placed != 5:
        sys.exit(f"{placed} jigsaw pieces landed, not 5")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--game", type=pathlib.Path, default=shoot_screens.GAME)
    shoot_screens.GAME = ap.parse_args().game.resolve()
    OUT.mkdir(parents=True, exist_ok=True)
    for take in (title, board, puzzle, jigsaw):
        game = Game(window=False)  # headless, its progress in a fresh scratch folder
        take(game)
        game.shot(OUT / f"{take.__name__}.png")
        game.close()
        print(f"wrote {(OUT / take.__name__).relative_to(shoot_screens.ROOT)}.png")


if __name__ == "__main__":
    main()
