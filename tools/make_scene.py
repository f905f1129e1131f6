#!/usr/bin/env python3
"""Writes assets/scene.json, the scene's whole sequence of positions.

The layout is data the game reads at start-up; this program is where it is
edited. Run it after a change and commit both: a build never runs it.
"""
import json
import pathlib

import scene_grownups
import scene_jigsaw
import scene_popit
import scene_puzzle
from scene_common import inst

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / "assets" / "scene.json"

POSITIONS = 715

# Set-up positions; the code registers its actions at these same numbers.
MENUPOP = [83, 89, 96, 102]
POP = [125, 144, 166, 185, 206, 226, 245, 266, 286, 306, 327, 345, 365, 385, 405, 425, 445, 466, 486, 506]
CP = [531, 536, 541, 546, 551, 555, 560, 565, 570, 575, 580, 585, 590, 594, 599, 604, 609, 614]
M_JS = [619, 625]
JS = [630, 636, 643, 649, 655, 660, 666, 671, 676, 681, 686, 691]


def labels():
    out = {"awal": 69, "menu": 75, "iklannya": 700, "m_js3": 628, "grownups": scene_grownups.POSITION}
    for i, p in enumerate(MENUPOP):
        out["menupop" if i == 0 else f"menupop{i + 1}"] = p
    # A board's label opens a short entry sequence that ends on its set-up position.
    for n, p in enumerate(POP, 1):
        out[f"pop{n}"] = p - scene_popit.ENTRY
    for n, p in enumerate(CP, 1):
        out[f"cp{n}"] = p
    for n, p in enumerate(M_JS, 1):
        out[f"m_js{n}"] = p
    for n, p in enumerate(JS, 1):
        out[f"js{n}"] = p
    return out


# The interstitial slot each screen carries (its own ad, loaded when the screen comes on).
SLOTS = {f"pop{n}": "mc_intersitial" for n in (1, 2, 4, 8, 10, 12, 14, 16)}
SLOTS.update({"pop3": "mc_intersitial2", "pop5": "mc_intersitial3", "pop9": "mc_intersitial5",
              "pop11": "mc_intersitial6", "pop13": "mc_intersitial7", "pop15": "mc_intersitial8",
              "pop17": "mc_intersitial9", "pop19": "mc_intersitial10",
              "cp3": "mc_intersitial11", "cp7": "mc_intersitial12", "cp10": "mc_intersitial13",
              "cp14": "mc_intersitial14", "cp17": "mc_intersitial15",
              "js1": "mc_intersitial", "js3": "mc_intersitial16", "js5": "mc_intersitial17",
              "js8": "mc_intersitial18", "js11": "mc_intersitial19",
              # Nothing ever shows this one's ad: it sits where children rarely go.
              "m_js3": "mc_intersitial4"})


def intro():
    bubbles = []
    # Bubbles drift up from below while the logo springs in.
    for i, (x, size, start) in enumerate([(90, 0.8, 1), (210, 1.2, 6), (330, 0.7, 3), (470, 1.0, 9),
                                          (590, 1.3, 2), (700, 0.9, 7), (150, 0.6, 12), (640, 0.7, 14)]):
        bubbles.append(inst("intro_bubble", x, 540, scale=size, keys=[
            {"at": start, "y": 540},
            {"at": 68, "y": 540 - 420 * (68 - start) / 60, "x": x + (18 if i % 2 else -18)},
        ]))
    return [inst("bg_intro")] + bubbles + [
        inst("logo_popjoy", 400, 230, name="logo_intro", scale=0, keys=[
            {"at": 1, "scale": 0, "ease": "elastic"},
            {"at": 40, "scale": 1.1},
            {"at": 68, "scale": 1.1},
        ]),
    ]


def title():
    fields = [inst("text", 0, 0, name=f"txtp_{n}", text="0", visible=False) for n in range(1, 31)]
    return [
        inst("bg_title"),
        inst("logo_popjoy", 400, 150, name="logo_title"),
        inst("btn_play", 400, 345, name="btn_playmain"),
        inst("btn_exit", 750, 50, name="btn_keluar1"),
        scene_grownups.title_control(),
        # Shown only where the browser or the disk keeps nothing: for a grown-up, beside
        # the grown-ups' control and out of the child's way.
        inst("storage_sign", 112, 438, name="storage_sign", visible=False),
    ] + fields + scene_grownups.gate()


def menu():
    return [
        inst("bg_menu"),
        inst("btn_mode_pop", 170, 300, name="btn_mulaipop"),
        inst("btn_mode_puzzle", 400, 300, name="btn_mulaipuzzle"),
        inst("btn_mode_jigsaw", 630, 300, name="btn_mulaijigsaw"),
        inst("btn_back", 55, 55, name="btn_kembalimenudepan"),
    ]


def exit_screen():
    return [
        inst("bg_exit"),
        inst("promo_1", 225, 215, name="promosi1"),
        inst("promo_2", 575, 215, name="promosi2"),
        inst("btn_quit", 400, 390, name="btn_exitsekali"),
        inst("btn_home", 60, 60, name="btn_kembalimain"),
    ] + scene_grownups.gate()


def stretches(lab):
    starts = sorted(set(lab.values()) | {1})
    ends = {s: (starts[i + 1] - 1 if i + 1 < len(starts) else POSITIONS) for i, s in enumerate(starts)}
    by_pos = {p: l for l, p in lab.items()}
    out = [{"note": "intro", "from": 1, "to": 68, "instances": intro()}]
    for start in starts:
        if start == 1:
            continue
        label = by_pos[start]
        if label == "awal":
            body = title()
        elif label == "menu":
            body = menu()
        elif label == "iklannya":
            body = exit_screen()
        elif label == "grownups":
            body = scene_grownups.corner()
        elif label.startswith("menupop") or label.startswith("pop"):
            setup = POP[int(label[3:]) - 1] if label[3:].isdigit() else start
            body = scene_popit.screen(label, start, setup)
        elif label.startswith("cp"):
            body = scene_puzzle.screen(label)
        else:
            body = scene_jigsaw.screen(label)
        if label in SLOTS:
            body.append(inst("iklanintersitial_72", 0, 0, name=SLOTS[label]))
        out.append({"note": label, "from": start, "to": ends[start], "instances": body})
    return out


def main():
    lab = labels()
    scene = {"positions": POSITIONS, "labels": dict(sorted(lab.items(), key=lambda kv: kv[1])),
             "stretches": stretches(lab)}
    OUT.write_text(json.dumps(scene, indent=1) + "\n")
    print(f"wrote {OUT.relative_to(ROOT)}: {len(lab)} labels, {len(scene['stretches'])} stretches")


if __name__ == "__main__":
    main()
