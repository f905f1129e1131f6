#!/usr/bin/env python3
"""Synthesise the sound cues of popjoy into assets/sounds/.

Only the Python standard library is used, and espeak-ng (a Debian package)
for the children's voices of the cheer. Every other cue is built from simple
oscillators, filtered noise and envelopes; the random generators are seeded,
so running the program again writes byte-identical files.

Output format: 48000 Hz, 16-bit, mono PCM WAV, 5 ms fade in and out, sound
from the very first sample.

Mastered by loudness, not by peak: every cue is scaled so that, at the volume
the game plays it, the RMS over its body (the 10 ms frames within 20 dB of its
loudest) is the level LEVELS gives it, and no sample goes past -1 dBFS. So a
pop, the snap of a jigsaw piece (played at 0.2) and a balloon sit together, the
wins stand above them, and the wrong-drop boing stays below the praise.

usage: python3 tools/gen_sounds.py [output_dir [NAME.wav ...]]   (names: only those cues)
"""
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

SR = 48000
PEAK_DB = -1.0   # no sample of a file, nor of a cue as played, goes past this
FADE_S = 0.005
TAU = 2.0 * math.pi
FRAME = 480      # 10 ms: the frames a cue's body is measured in
BODY_DB = 20.0   # a frame within this much of the loudest is part of the body


# ---------------------------------------------------------------------------
# building blocks

def zeros(seconds):
    return [0.0] * int(round(seconds * SR))


def mix_into(dst, src, start_s=0.0, gain=1.0):
    """add src into dst starting at start_s (dst grows when needed)"""
    off = int(round(start_s * SR))
    need = off + len(src)
    if need > len(dst):
        dst.extend([0.0] * (need - len(dst)))
    for i, v in enumerate(src):
        dst[off + i] += v * gain
    return dst


class Biquad:
    """RBJ cookbook biquad (direct form I)"""

    def __init__(self, kind, freq, q=0.707):
        self.x1 = self.x2 = self.y1 = self.y2 = 0.0
        self.set(kind, freq, q)

    def set(self, kind, freq, q=0.707):
        freq = min(max(freq, 10.0), SR * 0.45)
        w = TAU * freq / SR
        cw, sw = math.cos(w), math.sin(w)
        alpha = sw / (2.0 * q)
        if kind == "lp":
            b0, b1, b2 = (1 - cw) / 2, 1 - cw, (1 - cw) / 2
        elif kind == "hp":
            b0, b1, b2 = (1 + cw) / 2, -(1 + cw), (1 + cw) / 2
        elif kind == "bp":  # constant 0 dB peak gain
            b0, b1, b2 = alpha, 0.0, -alpha
        else:
            raise ValueError(kind)
        a0, a1, a2 = 1 + alpha, -2 * cw, 1 - alpha
        self.b0, self.b1, self.b2 = b0 / a0, b1 / a0, b2 / a0
        self.a1, self.a2 = a1 / a0, a2 / a0

    def tick(self, x):
        y = self.b0 * x + self.b1 * self.x1 + self.b2 * self.x2 - self.a1 * self.y1 - self.a2 * self.y2
        self.x2, self.x1 = self.x1, x
        self.y2, self.y1 = self.y1, y
        return y

    def run(self, xs):
        return [self.tick(x) for x in xs]


def filt(xs, kind, freq, q=0.707):
    return Biquad(kind, freq, q).run(xs)


def dc_block(xs, fc=20.0):
    r = math.exp(-TAU * fc / SR)
    out, x1, y1 = [], 0.0, 0.0
    for x in xs:
        y = x - x1 + r * y1
        x1, y1 = x, y
        out.append(y)
    return out


def noise(rng, seconds):
    return [rng.uniform(-1.0, 1.0) for _ in range(int(round(seconds * SR)))]


def tone(seconds, freq_fn, amp_fn, partials=((1.0, 1.0),), phase=0.0):
    """oscillator with a time-varying frequency; partials = (ratio, amplitude)"""
    n = int(round(seconds * SR))
    out = []
    ph = phase
    for i in range(n):
        t = i / SR
        a = amp_fn(t)
        s = 0.0
        for ratio, amp in partials:
            s += amp * math.sin(ph * ratio)
        out.append(s * a)
        ph += TAU * freq_fn(t) / SR
    return out


def exp_env(tau, attack=0.0):
    def f(t):
        a = 1.0 if attack <= 0 or t >= attack else t / attack
        return a * math.exp(-t / tau)
    return f


def smoothstep(x):
    x = min(max(x, 0.0), 1.0)
    return x * x * (3 - 2 * x)


def bell(freq, seconds, tau, amp=1.0, bright=1.0):
    """small glockenspiel-like ping (inharmonic partials)"""
    parts = ((1.0, 1.0), (2.756, 0.3 * bright), (5.404, 0.07 * bright))
    return tone(seconds, lambda t: freq, lambda t: amp * (min(t / 0.0015, 1.0)) * math.exp(-t / tau), parts)


def body_rms(xs):
    """RMS over the cue's body: its 10 ms frames within 20 dB of the loudest one
    (the tail of a decay and any silence left out, so a short click and a long
    fanfare are measured alike)."""
    frames = [xs[i:i + FRAME] for i in range(0, len(xs), FRAME)]
    power = [sum(v * v for v in fr) / len(fr) for fr in frames]
    gate = max(power) * 10.0 ** (-BODY_DB / 10.0)
    body = [(p, len(fr)) for p, fr in zip(power, frames) if p >= gate]
    return math.sqrt(sum(p * n for p, n in body) / sum(n for _, n in body))


def db(x):
    return 20.0 * math.log10(max(x, 1e-12))


def soft_clip(xs, drive):
    """tanh saturation, the level kept: a dense body that a short click lacks."""
    return [math.tanh(drive * v) / math.tanh(drive) for v in xs]


def finish(xs, length_s=None):
    """trim/pad, remove DC, 5 ms fades; the level is master()'s"""
    if length_s is not None:
        n = int(round(length_s * SR))
        xs = (xs + [0.0] * n)[:n]
    xs = dc_block(xs)
    nf = int(round(FADE_S * SR))
    n = len(xs)
    for i in range(nf):
        g = i / float(nf)
        xs[i] *= g
        xs[n - 1 - i] *= g
    peak = max(abs(v) for v in xs) or 1.0
    return [v / peak for v in xs]


def master(name, xs, level_db, volume):
    """scaled so that, played at `volume`, its body's RMS is level_db"""
    gain = 10.0 ** (level_db / 20.0) / (body_rms(xs) * volume)
    out = [v * gain for v in xs]
    peak = db(max(abs(v) for v in out))
    if peak > PEAK_DB + 1e-9:
        sys.exit(f"gen_sounds.py: {name} would peak at {peak:.1f} dBFS in its file to reach {level_db} dB "
                 f"at volume {volume}: make its body denser")
    return out


def write_wav(path, xs):
    frames = bytearray()
    for v in xs:
        s = int(round(v * 32767.0))
        s = max(-32767, min(32767, s))
        frames += struct.pack("<h", s)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SR)
        w.writeframes(bytes(frames))


# ---------------------------------------------------------------------------
# the cues

def pop():
    """a soft pop of a silicone bubble (~110 ms)"""
    rng = random.Random(101)
    L = 0.11
    # body: a fast downward chirp, like air leaving a little dome
    body = tone(L, lambda t: 190.0 + 760.0 * math.exp(-t / 0.011), exp_env(0.026, 0.0008),
                ((1.0, 1.0), (2.0, 0.18)))
    # the rubbery "tock" resonance
    res = tone(L, lambda t: 1150.0 - 250.0 * min(t / 0.03, 1.0), exp_env(0.012, 0.0005))
    # a tiny click of the membrane snapping through
    click = filt([v * math.exp(-i / (0.0012 * SR)) for i, v in enumerate(noise(rng, 0.012))], "bp", 2600, 0.9)
    out = zeros(L)
    mix_into(out, body, 0.0, 1.0)
    mix_into(out, res, 0.0, 0.35)
    mix_into(out, click, 0.0, 0.6)
    out = filt(out, "lp", 6000)
    return finish(out, L)


def balloon_squeak():
    """a rubbery balloon squeak that bloops upward (~330 ms)"""
    L = 0.33

    def f0(t):
        up = 300.0 + 340.0 * smoothstep(t / 0.12)
        down = -140.0 * smoothstep((t - 0.16) / 0.17)
        wobble = 1.0 + 0.035 * math.sin(TAU * 9.0 * t)
        return (up + down) * wobble

    def amp(t):
        a = min(t / 0.006, 1.0)
        rel = 1.0 - smoothstep((t - 0.2) / 0.13)
        # stick-slip flutter of rubber
        flutter = 1.0 - 0.28 * (0.5 + 0.5 * math.sin(TAU * 38.0 * t))
        return a * rel * flutter

    parts = tuple((k, 1.0 / (k ** 1.35)) for k in range(1, 9))
    src = tone(L, f0, amp, parts)
    formant = filt(src, "bp", 1300, 2.2)
    out = [0.55 * a + 1.4 * b for a, b in zip(src, formant)]
    out = filt(out, "lp", 4200)
    return finish(out, L)


def scatter():
    """little pieces scattering: a soft tinkly clatter (~620 ms)"""
    rng = random.Random(303)
    L = 0.62
    scale = [1046.5, 1174.7, 1318.5, 1568.0, 1760.0, 2093.0, 2349.3, 2637.0]
    out = zeros(L)
    events = [0.0, 0.012, 0.027]
    k = 12
    for i in range(k):
        events.append(0.05 + 0.4 * ((i + rng.uniform(0.0, 0.8)) / k) ** 1.5)
    for j, t0 in enumerate(sorted(events)):
        f = rng.choice(scale) * rng.uniform(0.995, 1.005)
        g = 0.9 * (1.0 - 0.75 * t0 / L) * rng.uniform(0.6, 1.0)
        tau = rng.uniform(0.035, 0.07) * (1.0 - 0.4 * t0 / L)
        mix_into(out, bell(f, min(0.3, L - t0), tau, bright=rng.uniform(0.6, 1.0)), t0, g)
        # a tiny tick of the piece landing
        tick = filt([v * math.exp(-i / (0.0008 * SR)) for i, v in enumerate(noise(rng, 0.008))],
                    "bp", rng.uniform(3500, 5000), 1.2)
        mix_into(out, tick, t0, g * 0.5)
    # the first "crack" has a little body
    mix_into(out, tone(0.05, lambda t: 520.0 - 1800.0 * t, exp_env(0.012, 0.0006)), 0.0, 0.35)
    out = filt(out, "lp", 7000)
    return finish(out, L)


def boing():
    """a soft, friendly spring "boing" for a piece that does not fit (~440 ms)"""
    L = 0.44

    def f(t):
        return 250.0 + 150.0 * math.exp(-t / 0.03) + 42.0 * math.sin(TAU * 13.0 * t) * math.exp(-t / 0.16)

    n = int(round(L * SR))
    out = []
    ph = 0.0
    for i in range(n):
        t = i / SR
        a = min(t / 0.004, 1.0) * math.exp(-t / 0.13)
        idx = 0.35 + 1.4 * math.exp(-t / 0.05)  # a bit of twang at the start, then round
        out.append(a * math.sin(ph + idx * math.sin(2.0 * ph)))
        ph += TAU * f(t) / SR
    out = filt(out, "lp", 2500)
    return finish(out, L)


def snap():
    """the snap of a jigsaw piece clicking home: a bright click on a short, woody
    tock whose pitch drops as the piece seats (~75 ms)

    The game plays it at a fifth of full volume; its body is saturated dense so
    that even so it stands beside a pop."""
    rng = random.Random(404)
    L = 0.075
    hold, tau = 0.03, 0.012
    out = []
    ph = ph2 = 0.0
    for i in range(int(round(L * SR))):
        t = i / SR
        f = 900.0 + 250.0 * math.exp(-t / 0.012)
        a = min(t / 0.0008, 1.0) * (1.0 if t < hold else math.exp(-(t - hold) / tau))
        out.append(a * (math.sin(ph) + 0.5 * math.sin(ph2)))  # the wood's two modes
        ph += TAU * f / SR
        ph2 += TAU * f * 0.58 / SR
    out = soft_clip(out, 2.5)
    click = filt([v * math.exp(-i / (0.0009 * SR)) for i, v in enumerate(noise(rng, 0.01))], "bp", 3000, 0.8)
    mix_into(out, click, 0.0, 0.5)
    out = soft_clip(filt(out, "lp", 6500), 2.2)  # the filter's overshoot rounded off too
    return finish(out, L)


def note_c(semitones_from_a4):
    return 440.0 * 2.0 ** (semitones_from_a4 / 12.0)


def horn(freq, seconds, vib=0.0, gain=1.0):
    """a round toy-trumpet voice"""
    rel = 0.09

    def fr(t):
        scoop = 1.0 - 0.025 * math.exp(-t / 0.02)
        v = 1.0 + vib * math.sin(TAU * 5.5 * t) * smoothstep((t - 0.12) / 0.2)
        return freq * scoop * v

    def amp(t):
        a = min(t / 0.012, 1.0)
        r = 1.0 - smoothstep((t - (seconds - rel)) / rel)
        return gain * a * r * (0.85 + 0.15 * math.exp(-t / 0.08))

    parts = ((1, 1.0), (2, 0.55), (3, 0.36), (4, 0.22), (5, 0.13), (6, 0.07), (7, 0.04))
    return tone(seconds, fr, amp, parts)


def fanfare():
    """a short happy fanfare (~1.9 s)"""
    L = 1.9
    C5, E5, G5, C6 = note_c(3), note_c(7), note_c(10), note_c(15)
    out = zeros(L)
    mix_into(out, horn(C5, 0.13), 0.0)
    mix_into(out, horn(E5, 0.13), 0.12)
    mix_into(out, horn(G5, 0.15), 0.24)
    mix_into(out, horn(C6, 1.3, vib=0.006), 0.40)
    # the chord under the last note
    mix_into(out, horn(E5, 1.25, vib=0.004, gain=0.4), 0.42)
    mix_into(out, horn(G5, 1.25, vib=0.004, gain=0.35), 0.43)
    mix_into(out, horn(C5 / 2, 1.2, gain=0.35), 0.44)
    # glockenspiel sparkle running up
    for i, f in enumerate([C6, note_c(19), note_c(22), note_c(27), note_c(31)]):
        mix_into(out, bell(f, 0.6, 0.22, bright=0.7), 0.40 + i * 0.065, 0.35)
    mix_into(out, bell(note_c(27), 0.9, 0.35, bright=0.6), 1.05, 0.25)
    out = filt(out, "lp", 6500)
    return finish(out, L)


# -- cheering children --------------------------------------------------------

def clap(rng):
    """one soft hand clap"""
    L = 0.09
    n = int(round(L * SR))
    env = []
    for i in range(n):
        t = i / SR
        e = 0.0
        for k, t0 in enumerate((0.0, 0.006, 0.012)):
            if t >= t0:
                e += (0.55 if k < 2 else 1.0) * math.exp(-(t - t0) / (0.0025 if k < 2 else 0.014))
        env.append(e)
    src = [v * e for v, e in zip(noise(rng, L), env)]
    src = filt(src, "bp", rng.uniform(1100.0, 1600.0), 0.9)
    return filt(src, "lp", 3500)


def spoken(text, voice, pitch, speed, shift):
    """`text` said by espeak-ng, raised by `shift` in pitch and formants alike (a
    shorter vocal tract: a child's), at SR. Leading silence trimmed."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "v.wav")
        subprocess.run(["espeak-ng", "-v", voice, "-p", str(pitch), "-s", str(speed), "-w", path, text],
                       check=True, capture_output=True)
        with wave.open(path, "rb") as w:
            rate = w.getframerate()
            raw = w.readframes(w.getnframes())
    xs = [v / 32768.0 for v in struct.unpack("<%dh" % (len(raw) // 2), raw)]
    first = next((i for i, v in enumerate(xs) if abs(v) > 0.01), 0)
    xs = xs[first:]
    step = rate * shift / SR
    out = []
    pos = 0.0
    while pos < len(xs) - 1:
        i = int(pos)
        k = pos - i
        out.append(xs[i] * (1 - k) + xs[i + 1] * k)
        pos += step
    return out


def cheer():
    """a small crowd of children cheering "yaaay!" and "hooray!" with claps (~1.75 s)

    The voices are espeak-ng (Debian package espeak-ng) rendered here and
    committed; a build never needs it."""
    if shutil.which("espeak-ng") is None:
        sys.exit("gen_sounds.py: the cheer needs espeak-ng (apt-get install espeak-ng)")
    rng = random.Random(808)
    L = 1.75
    out = zeros(L)
    voices = [  # (words, voice, pitch 0-99, words a minute, raise, start s, gain)
        ("yaaaaay!", "en-us+f2", 85, 80, 1.28, 0.0, 1.0),
        ("yaaaay!", "en-us+f4", 95, 90, 1.34, 0.04, 0.8),
        ("hooray!", "en-us+f5", 80, 110, 1.25, 0.1, 0.75),
        ("yaaaay!", "en-gb+f3", 90, 85, 1.38, 0.16, 0.7),
        ("yay! yay!", "en-us+f1", 99, 140, 1.3, 0.3, 0.6),
        ("hooray!", "en-gb+f2", 92, 100, 1.42, 0.42, 0.55),
        ("yaaay!", "en-us+f3", 70, 90, 1.22, 0.07, 0.65),
        ("yay!", "en-us+f4", 99, 120, 1.36, 0.95, 0.5),
    ]
    for words, voice, pitch, speed, shift, st, g in voices:
        v = spoken(words, voice, pitch, speed, shift * rng.uniform(0.99, 1.01))
        mix_into(out, v, st, g)
    # small room: a few soft early reflections make it sound like a group
    wet = zeros(L)
    for d, g in ((0.011, 0.35), (0.019, 0.25), (0.029, 0.18), (0.043, 0.12)):
        mix_into(wet, out[: len(out) - int(d * SR)], d, g)
    out = [a + b for a, b in zip(out, wet)]
    peak = max(abs(v) for v in out)
    # claps from a few children, starting a moment after the cheer
    claps = zeros(L)
    for who in range(4):
        t = 0.3 + rng.uniform(0.0, 0.12)
        period = rng.uniform(0.2, 0.26)
        while t < L - 0.25:
            c = clap(rng)
            mix_into(claps, c, t, rng.uniform(0.7, 1.0))
            t += period * rng.uniform(0.9, 1.1)
    cpeak = max(abs(v) for v in claps) or 1.0
    fade = [1.0 - smoothstep((i / SR - 1.3) / 0.6) for i in range(len(claps))]
    out = [a + b * f * 0.3 * peak / cpeak for a, b, f in zip(out, claps, fade)]
    # the tail of the last voice fades out inside the cue's length
    tail = [1.0 - smoothstep((i / SR - (L - 0.35)) / 0.35) for i in range(len(out))]
    out = filt([a * b for a, b in zip(out, tail)], "lp", 9000)
    return finish(out, L)


def balloon_burst():
    """a balloon bursting, rounded off so it never hurts (~260 ms)"""
    rng = random.Random(909)
    L = 0.26
    n = int(round(L * SR))
    # burst: noise through a closing low-pass
    lp = Biquad("lp", 6000.0, 0.8)
    burst = []
    for i in range(n):
        t = i / SR
        if i % 32 == 0:
            lp.set("lp", 900.0 + 5200.0 * math.exp(-t / 0.03), 0.8)
        e = math.exp(-t / 0.028) + 0.15 * math.exp(-t / 0.09)
        burst.append(lp.tick(rng.uniform(-1, 1)) * e)
    out = zeros(L)
    mix_into(out, burst, 0.0, 1.0)
    # the thump of air
    mix_into(out, tone(L, lambda t: 60.0 + 90.0 * math.exp(-t / 0.02), exp_env(0.05, 0.001)), 0.0, 0.8)
    # rubber flaps
    for t0, g in ((0.018, 0.35), (0.041, 0.25), (0.07, 0.15)):
        fl = filt([v * math.exp(-i / (0.002 * SR)) for i, v in enumerate(noise(rng, 0.02))], "bp", 1800, 1.5)
        mix_into(out, fl, t0, g)
    out = filt(out, "lp", 5500)
    return finish(out, L)


def sparkle():
    """a cleared board twinkles: four little bells running up, with a shimmer (~700 ms)"""
    L = 0.7
    out = zeros(L)
    for k, semis in enumerate((15, 19, 22, 27)):  # C6 E6 G6 C7, from A4
        f = note_c(semis)
        mix_into(out, bell(f, 0.45, 0.12, 1.0 - 0.12 * k, 1.2), 0.055 * k, 0.8)
        mix_into(out, bell(f * 2.0, 0.25, 0.05, 0.25, 0.6), 0.055 * k + 0.012, 0.5)
    # a soft shimmer of high pings that fades with the run
    rng = random.Random(4242)
    for i in range(14):
        t0 = 0.04 + 0.035 * i + rng.uniform(0.0, 0.02)
        mix_into(out, bell(rng.uniform(3000.0, 5200.0), 0.08, 0.02, 0.18 * (1 - i / 14.0), 0.3), t0, 1.0)
    tail = [1.0 - smoothstep((i / SR - (L - 0.2)) / 0.2) for i in range(len(out))]
    return finish([a * b for a, b in zip(out, tail)], L)


# Each cue's level as played (dB, RMS over its body) and the volume the game
# plays it at (its cue table, src/context/sound_cue.hpp). A pop, a balloon, the
# scattering pieces and the snap sit together; the wins stand above them; the
# boing that tells a piece does not fit is the softest voice of all.
CUES = [
    ("s_popit.wav", pop, -17.0, 1.0),
    ("s_balon.wav", balloon_squeak, -17.0, 1.0),
    ("pecahan.wav", scatter, -17.0, 1.0),
    ("tidako.wav", boing, -21.0, 1.0),
    ("suara4.wav", snap, -18.5, 0.2),
    ("s_menang.wav", fanfare, -14.5, 1.0),
    ("suaraanak.wav", cheer, -15.5, 1.0),
    ("s_balonletus.wav", balloon_burst, -16.0, 1.0),
    ("sparkle.wav", sparkle, -19.0, 0.7),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "assets", "sounds")
    os.makedirs(out_dir, exist_ok=True)
    only = set(sys.argv[2:])  # names of the cues to write; all without
    for name, fn, level, volume in CUES:
        if only and name not in only:
            continue
        xs = master(name, fn(), level, volume)
        path = os.path.join(out_dir, name)
        write_wav(path, xs)
        played = [v * volume for v in xs]
        print("%-18s %6.0f ms   as played: peak %6.1f dB, body %6.1f dB RMS"
              % (name, 1000.0 * len(xs) / SR, db(max(abs(v) for v in played)), db(body_rms(played))))


if __name__ == "__main__":
    main()
