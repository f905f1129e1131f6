#!/usr/bin/env python3
"""Peak and body RMS of every sound cue as the game plays it, for docs/assets.md.

    tools/cue_levels.py [--game build/dev/popjoy] [--sounds DIR]

Plays the game headless as a child would, once for each cue: through a pop-it
page and a whole board, a jigsaw solved to its win, a slot level with a miss
won, and a balloon of its win burst. In each run every other sound is
replaced by silence of its own length, so the game's --audio-out file holds
that cue alone, mixed by the game's own mixer at the volume the game gives it.
There the cue's first sounding is measured: its peak, and the RMS over its
body (the 10 ms frames within 20 dB of its loudest, as gen_sounds.py masters
it). --sounds measures another set of WAV files (an earlier master) in the same
play. Prints a Markdown table.
"""
import argparse
import json
import math
import pathlib
import shutil
import subprocess
import sys
import tempfile
import wave

import gen_sounds

ROOT = pathlib.Path(__file__).resolve().parent.parent
SAMPLES_PER_TICK = 800  # 48 kHz at 60 ticks a second
LOOKAHEAD = 64          # the mixer's limiter holds every sample back this long

# The game's cues (src/context/sound_cue.hpp), in its order.
CUES = [("pop", "s_popit"), ("balloon", "s_balon"), ("scatter", "pecahan"), ("boing", "tidako"),
        ("snap", "suara4"), ("fanfare", "s_menang"), ("cheer", "suaraanak"),
        ("balloon_burst", "s_balonletus"), ("sparkle", "sparkle")]


def read_wav(path):
    with wave.open(str(path)) as w:
        raw = w.readframes(w.getnframes())
    return [int.from_bytes(raw[i:i + 2], "little", signed=True) / 32768.0 for i in range(0, len(raw), 2)]


def silence_like(src, dst):
    with wave.open(str(src)) as w:
        params, n = w.getparams(), w.getnframes()
    with wave.open(str(dst), "wb") as w:
        w.setparams(params)
        w.writeframes(b"\0\0" * n)


class Game:
    def __init__(self, binary, assets, audio, events):
        self.proc = subprocess.Popen([str(binary), "--headless", "--script", "-", "--assets", str(assets),
                                      "--audio-out", str(audio), "--events", str(events), "--seed", "7"],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def send(self, *lines):
        for line in lines:
            self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def dump(self):
        self.send("dump -")
        line = self.proc.stdout.readline()
        if not line:
            sys.exit("cue_levels.py: the game stopped")
        return json.loads(line)

    def close(self):
        self.proc.stdin.close()
        if self.proc.wait():
            sys.exit(f"cue_levels.py: the game ended with {self.proc.returncode}")


def named(state):
    return {o["name"]: o for o in state["objects"] if o.get("name")}


def centre(o):
    b = o["bounds"]
    return b["x"] + b["width"] / 2, b["y"] + b["height"] / 2


def touch(g, name, wait):
    g.send(f"touch {name} 1", "lift 1", f"wait {wait}")


def solve_jigsaw(g):
    """Each piece taken where it shows and carried home."""
    for _ in range(40):
        s = g.dump()["state"]
        loose = [p for p in s["pieces"] if not p["snapped"]]
        if not loose:
            return
        objects = named(g.dump())
        x, y = centre(objects[loose[0]["name"]])
        g.send(f"press {x:.2f} {y:.2f}", "wait 1")
        held = [p for p in g.dump()["state"]["pieces"] if p["held"]]
        if held:
            p = held[0]
            g.send(f"move {p['home_x'] + s['origin_x']:.2f} {p['home_y'] + s['origin_y']:.2f}", "wait 1")
        g.send("release", "wait 45")
    sys.exit("cue_levels.py: the jigsaw would not come together")


def burst_a_balloon(g, events):
    """A tap held on a balloon well in view, until one bursts."""
    for _ in range(60):
        g.send("wait 20")
        for o in g.dump()["objects"]:
            if o.get("name") in ("balon", "balon_2") and o.get("bounds"):
                x, y = centre(o)
                if 80 < x < 520 and 80 < y < 400:
                    g.send(f"press {x:.2f} {y - 8:.2f}", "wait 6", "release", "wait 30")
                    g.dump()
                    if any(e.get("asset") == "s_balonletus" for e in read_events(events)):
                        return
                    break
    sys.exit("cue_levels.py: no balloon burst")


def read_events(path):
    return [json.loads(line) for line in pathlib.Path(path).read_text().splitlines() if line.strip()]


def play(binary, assets, audio, events):
    g = Game(binary, assets, audio, events)
    g.send("wait 70", "tap btn_playmain", "wait 40")
    touch(g, "btn_mulaipop", 60)                          # a page: the balloon
    touch(g, "btn_kepop1", 60)
    bubbles = [n for n, o in named(g.dump()).items() if n.startswith("btn_pop") and "touch_begin" in o["armed"]]
    for name in sorted(bubbles):                          # every pop, and the sparkle of the last
        touch(g, name, 12)
    g.send("wait 60")
    touch(g, "btn_menupi_1", 40)
    touch(g, "btn_kembalimenupop1", 40)
    touch(g, "btn_mulaijigsaw", 60)
    g.send("tap btnjigsaw1", "wait 60", "tap btn_play_1", "wait 60")  # the scatter
    solve_jigsaw(g)                                       # the snaps; the fanfare and the cheer
    g.send("wait 150", "tap btn_nextplay1_1", "wait 40", "tap btn_kembalipuzzle1_2", "wait 40",
           "tap btn_kembalimenujigsaw1", "wait 40")
    touch(g, "btn_mulaipuzzle", 130)
    first = g.dump()["state"]["first_piece"]
    g.send(f"press pc{first}", "wait 30", "move 700 430", "release", "wait 60")  # the boing
    for k in (first, 3 - first):
        place = named(g.dump())[f"tempatpc{k}"]
        g.send(f"press pc{k}", "wait 30", f"move {place['x']} {place['y']}", "release", "wait 130")
    burst_a_balloon(g, events)
    g.close()


def measure(xs):
    frames = [xs[i:i + gen_sounds.FRAME] for i in range(0, len(xs), gen_sounds.FRAME)]
    power = [sum(v * v for v in f) / len(f) for f in frames]
    gate = max(power) * 10 ** (-gen_sounds.BODY_DB / 10)
    body = [(p, len(f)) for p, f in zip(power, frames) if p >= gate]
    rms = math.sqrt(sum(p * n for p, n in body) / sum(n for _, n in body))
    return gen_sounds.db(max(abs(v) for v in xs)), gen_sounds.db(rms)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", default=str(ROOT / "build" / "dev" / "popjoy"))
    ap.add_argument("--sounds", default=None, help="WAV files to measure instead of assets/sounds")
    args = ap.parse_args()
    sounds = pathlib.Path(args.sounds) if args.sounds else ROOT / "assets" / "sounds"
    rows = []
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        assets = tmp / "assets"
        shutil.copytree(ROOT / "assets", assets)
        for cue, asset in CUES:
            for _, other in CUES:
                target = assets / "sounds" / f"{other}.wav"
                if other == asset:
                    shutil.copy(sounds / f"{other}.wav", target)
                else:
                    silence_like(sounds / f"{other}.wav", target)
            audio, events = tmp / f"{asset}.wav", tmp / f"{asset}.jsonl"
            play(args.game, assets, audio, events)
            heard = read_wav(audio)
            first = next(e for e in read_events(events) if e["type"] == "sound" and e["asset"] == asset)
            length = len(read_wav(sounds / f"{asset}.wav"))
            start = first["tick"] * SAMPLES_PER_TICK + LOOKAHEAD
            peak, body = measure(heard[start:start + length])
            rows.append((cue, asset, first["volume"], peak, body, 1000 * length / 48000))
    print("| cue | sound | volume | peak (dBFS) | body RMS (dB) | length (ms) |")
    print("|---|---|---|---|---|---|")
    for cue, asset, volume, peak, body, ms in rows:
        print(f"| `{cue}` | `{asset}` | {volume:g} | {peak:.1f} | {body:.1f} | {ms:.0f} |")


if __name__ == "__main__":
    main()
