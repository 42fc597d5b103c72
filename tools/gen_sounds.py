#!/usr/bin/python3
"""Writes the table's sound set.

Every wave file the table plays goes into <out>/common/{music,pk,voices,qevra}
(the build passes its own folder, so bin/tarnel finds them at
bin/../common/...): short synthesized effects, a calm background loop that
repeats without a click, and the special-play voices spoken in Chinese by
espeak-ng for every voice prefix the reference server hands out.

All files are 16-bit PCM mono at 22050 Hz. The output is deterministic: the
noise comes from a seeded generator, and espeak-ng speaks the same text the
same way.

Usage: python3 tools/gen_sounds.py OUT_DIR [--espeak PATH]
       python3 tools/gen_sounds.py --list      (the files, one per line)
"""

import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 22050
TWO_PI = 2.0 * math.pi

# The voice prefixes the reference server hands out: voice1 "tn", voice2 "a"
# or "b", sex 1, voice number 0 (no message carries it). Each is spoken by
# its own espeak-ng variant.
VOICE_PREFIXES = {
    "vtna10": ("cmn+m1", 42, 150),  # variant, pitch, words per minute
    "vtnb10": ("cmn+m3", 62, 160),
}
# The endings of the special plays: 05 for type 10 (four aces), 04 for type
# 11, 07 for type 12 (the two black aces).
VOICE_TEXTS = {
    "05": "四条A，炸弹！",
    "04": "炸弹！",
    "07": "双黑A！",
}


# ---- Building blocks ------------------------------------------------------


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def mix_into(buf, sound, at_seconds, gain=1.0, wrap=False):
    """Adds `sound` to `buf` from `at_seconds`; with `wrap` the tail that
    runs past the end continues at the start (for the loop)."""
    start = int(at_seconds * RATE)
    n = len(buf)
    for i, v in enumerate(sound):
        j = start + i
        if j >= n:
            if not wrap:
                break
            j %= n
        buf[j] += v * gain


def tone(freq, seconds, decay=None, harmonics=((1, 1.0),), attack=0.004, phase=0.0):
    """A tone of summed harmonics (multiple, amplitude), with a short linear
    attack and an exponential decay (time constant in seconds, each higher
    harmonic dying faster)."""
    out = []
    count = int(seconds * RATE)
    for i in range(count):
        t = i / RATE
        env = min(1.0, t / attack) if attack > 0 else 1.0
        v = 0.0
        for h, a in harmonics:
            d = math.exp(-t * h / decay) if decay else 1.0
            v += a * d * math.sin(TWO_PI * freq * h * t + phase)
        out.append(v * env)
    # A short fade at the end so the file never stops on a step.
    fade = min(count, int(0.004 * RATE))
    for k in range(fade):
        out[count - 1 - k] *= k / fade
    return out


def chirp(f0, f1, seconds, decay):
    out = []
    phase = 0.0
    count = int(seconds * RATE)
    for i in range(count):
        t = i / RATE
        f = f0 + (f1 - f0) * (i / max(1, count - 1))
        phase += TWO_PI * f / RATE
        out.append(math.sin(phase) * math.exp(-t / decay) * min(1.0, t / 0.002))
    return out


def noise(rng, seconds, decay, lowpass=0.5, attack=0.001):
    """Noise through a one-pole low-pass (0 < lowpass <= 1, smaller is
    darker) with an exponential decay."""
    out = []
    y = 0.0
    for i in range(int(seconds * RATE)):
        t = i / RATE
        y += lowpass * ((rng.random() * 2.0 - 1.0) - y)
        out.append(y * math.exp(-t / decay) * min(1.0, t / attack))
    return out


def highpass(samples, amount=0.95):
    out = []
    prev_x = prev_y = 0.0
    for x in samples:
        y = amount * (prev_y + x - prev_x)
        out.append(y)
        prev_x, prev_y = x, y
    return out


def normalize(samples, peak):
    top = max((abs(v) for v in samples), default=0.0)
    if top == 0:
        return samples
    return [v * peak / top for v in samples]


def note_freq(midi):
    return 440.0 * 2.0 ** ((midi - 69) / 12.0)


# ---- The sounds ----------------------------------------------------------


def card_flick(rng, rising):
    """A card lifted (rising) or put back (falling): a short paper snap."""
    snap = highpass(noise(rng, 0.07, 0.012, 0.8), 0.9)
    body = chirp(1500, 2600, 0.06, 0.015) if rising else chirp(2300, 1300, 0.06, 0.015)
    out = silence(0.08)
    mix_into(out, snap, 0.0, 1.0)
    mix_into(out, body, 0.0, 0.35)
    return normalize(out, 0.6 if rising else 0.5)


def card_deal(rng):
    """One card dealt: a soft swish ending in a light tap."""
    out = silence(0.16)
    swish = noise(rng, 0.12, 0.05, 0.35, attack=0.03)
    mix_into(out, highpass(swish, 0.97), 0.0, 1.0)
    mix_into(out, highpass(noise(rng, 0.04, 0.008, 0.6), 0.9), 0.1, 0.7)
    return normalize(out, 0.5)


def card_slap(rng):
    """A played card hitting the table: a slap with a low thump."""
    out = silence(0.2)
    mix_into(out, highpass(noise(rng, 0.12, 0.02, 0.9), 0.85), 0.0, 1.0)
    mix_into(out, tone(140, 0.15, decay=0.035, harmonics=((1, 1.0), (2, 0.3))), 0.0, 0.8)
    return normalize(out, 0.7)


def button_tick(freq):
    """A button press: a short wooden tick."""
    out = tone(freq, 0.09, decay=0.018, harmonics=((1, 1.0), (2.76, 0.35), (5.4, 0.12)), attack=0.001)
    return normalize(out, 0.5)


def chime(notes, step, length, peak):
    """Bell notes (midi numbers) one after another."""
    out = silence(step * (len(notes) - 1) + length)
    bell = ((1, 1.0), (2.0, 0.4), (3.0, 0.15), (4.2, 0.08))
    for k, m in enumerate(notes):
        mix_into(out, tone(note_freq(m), length, decay=length / 2.5, harmonics=bell, attack=0.002), k * step)
    return normalize(out, peak)


def fanfare():
    """A win: a bright rising arpeggio ending on a held chord."""
    brass = tuple((h, 1.0 / h) for h in range(1, 8))
    out = silence(1.6)
    for k, m in enumerate((60, 64, 67)):
        mix_into(out, tone(note_freq(m), 0.22, decay=0.5, harmonics=brass, attack=0.01), k * 0.14)
    for m in (60, 64, 67, 72):
        mix_into(out, tone(note_freq(m), 1.15, decay=0.6, harmonics=brass, attack=0.02), 0.42, 0.6)
    return normalize(out, 0.7)


def low_end():
    """The end of a game not won: two low falling tones."""
    soft = ((1, 1.0), (2, 0.25), (3, 0.08))
    out = silence(1.3)
    mix_into(out, tone(note_freq(55), 0.6, decay=0.5, harmonics=soft, attack=0.02), 0.0)
    mix_into(out, tone(note_freq(50), 0.85, decay=0.55, harmonics=soft, attack=0.02), 0.42)
    return normalize(out, 0.55)


def boom(rng):
    """A bomb: a dark rumble with a falling thump."""
    out = silence(0.9)
    mix_into(out, noise(rng, 0.9, 0.22, 0.06, attack=0.004), 0.0, 1.0)
    mix_into(out, chirp(90, 38, 0.7, 0.25), 0.0, 0.9)
    return normalize(out, 0.8)


def applause(rng):
    """A burst of clapping: many short claps scattered over a second."""
    out = silence(1.1)
    for _ in range(70):
        at = rng.random() * 0.95
        clap = highpass(noise(rng, 0.03, 0.006, 0.7), 0.8)
        mix_into(out, clap, at, 0.4 + 0.6 * rng.random())
    fade = int(0.3 * RATE)
    for k in range(fade):
        out[len(out) - 1 - k] *= k / fade
    return normalize(out, 0.6)


def whoosh_chime(rng):
    """A rising sweep ending in a chime."""
    out = silence(0.9)
    sweep = noise(rng, 0.5, 10.0, 0.15, attack=0.35)
    mix_into(out, highpass(sweep, 0.98), 0.0, 0.8)
    mix_into(out, chime((84, 91), 0.08, 0.45, 1.0), 0.42, 0.6)
    return normalize(out, 0.6)


def shuffle(rng):
    """A riffle shuffle: a run of quick paper clicks."""
    out = silence(0.7)
    t = 0.0
    while t < 0.6:
        mix_into(out, highpass(noise(rng, 0.012, 0.003, 0.8), 0.85), t, 0.5 + 0.5 * rng.random())
        t += 0.012 + 0.01 * rng.random()
    return normalize(out, 0.5)


def dice(rng):
    """Dice on the table: a few hard clacks, closer and softer."""
    out = silence(0.6)
    t, g = 0.0, 1.0
    for _ in range(5):
        mix_into(out, tone(2400 + 900 * rng.random(), 0.05, decay=0.008, harmonics=((1, 1), (1.7, 0.5))), t, g)
        t += 0.11 * g + 0.02
        g *= 0.7
    return normalize(out, 0.5)


def background_loop():
    """A calm pentatonic tune of plucked notes over a soft drone, 12 s.
    The drone's frequencies are whole multiples of 1/12 Hz and its tremolo
    has a period dividing 12 s, and every note's tail wraps round to the
    start, so the last sample runs into the first without a click."""
    length = 12.0
    out = silence(length)
    n = len(out)

    def on_loop(freq):
        return round(freq * length) / length

    # The drone: D3 and A3, slowly breathing (period 6 s).
    drone = [(on_loop(note_freq(50)), 0.05), (on_loop(note_freq(57)), 0.035), (on_loop(note_freq(62)), 0.02)]
    for i in range(n):
        t = i / RATE
        breath = 0.75 + 0.25 * math.sin(TWO_PI * t / 6.0)
        out[i] = breath * sum(a * math.sin(TWO_PI * f * t) for f, a in drone)
    # The tune: D major pentatonic, two bars of eight eighth notes at 80
    # beats a minute (0.375 s each), twice with a changed ending.
    d, e, fs, a, b = 62, 64, 66, 69, 71
    bars = [
        (a, None, b, a, fs, None, e, d),
        (e, None, fs, a, fs, None, e, None),
        (a, None, b, 74, b, None, a, fs),
        (e, fs, e, d, None, None, a - 12, None),
    ]
    pluck = ((1, 1.0), (2, 0.45), (3, 0.22), (4, 0.1), (5, 0.05))
    step = length / 32
    cache = {}
    for bar, notes in enumerate(bars):
        for k, m in enumerate(notes):
            if m is None:
                continue
            if m not in cache:
                cache[m] = tone(note_freq(m), 1.6, decay=0.45, harmonics=pluck, attack=0.006)
            mix_into(out, cache[m], (bar * 8 + k) * step, 0.16, wrap=True)
    return normalize(out, 0.45)


def spoken(espeak, text, variant, pitch, speed):
    """`text` spoken by espeak-ng, leading and trailing silence cut."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "v.wav")
        subprocess.run([espeak, "-v", variant, "-p", str(pitch), "-s", str(speed), "-w", path, text],
                       check=True)
        with wave.open(path, "rb") as w:
            if w.getnchannels() != 1 or w.getsampwidth() != 2:
                raise SystemExit("espeak-ng wrote an unexpected format")
            rate = w.getframerate()
            raw = w.readframes(w.getnframes())
    samples = [v / 32768.0 for v in struct.unpack("<%dh" % (len(raw) // 2), raw)]
    if rate != RATE:
        samples = [samples[min(len(samples) - 1, int(i * rate / RATE))] for i in range(int(len(samples) * RATE / rate))]
    loud = [i for i, v in enumerate(samples) if abs(v) > 0.01]
    if loud:
        samples = samples[max(0, loud[0] - 200):loud[-1] + 400]
    return normalize(samples, 0.8)


# ---- The set --------------------------------------------------------------


def sound_set():
    """(relative path, maker) for every file, in a fixed order; makers take
    the espeak-ng path."""
    def seeded(fn, seed):
        return lambda espeak: fn(random.Random(seed))

    files = [
        ("music/majiang.wav", lambda espeak: background_loop()),
        ("music/tishi.wav", lambda espeak: chime((88, 84), 0.12, 0.3, 0.55)),
        ("music/dapai.wav", seeded(card_slap, 11)),
        ("music/qupai.wav", seeded(lambda rng: card_flick(rng, True), 12)),
        ("music/xipai.wav", seeded(shuffle, 13)),
        ("music/zhise.wav", seeded(dice, 14)),
        ("pk/sys020.wav", seeded(lambda rng: card_flick(rng, True), 20)),
        ("pk/sys030.wav", seeded(lambda rng: card_flick(rng, False), 30)),
        ("pk/sys080.wav", lambda espeak: button_tick(520)),
        ("pk/sys110.wav", lambda espeak: button_tick(1050)),
        ("pk/sys121.wav", lambda espeak: fanfare()),
        ("pk/sys150.wav", lambda espeak: low_end()),
        ("voices/sys010.wav", seeded(card_deal, 10)),
        ("qevra/sys070.wav", seeded(card_slap, 70)),
        ("qevra/sys060.wav", seeded(boom, 60)),
        ("qevra/sys050.wav", seeded(applause, 50)),
        ("qevra/sys040.wav", seeded(whoosh_chime, 40)),
    ]
    for prefix, (variant, pitch, speed) in VOICE_PREFIXES.items():
        for ending, text in VOICE_TEXTS.items():
            files.append(("qevra/%s%s.wav" % (prefix, ending),
                          lambda espeak, t=text, v=variant, p=pitch, s=speed: spoken(espeak, t, v, p, s)))
    return files


def write_wave(path, samples):
    pcm = struct.pack("<%dh" % len(samples), *(max(-32767, min(32767, int(round(v * 32767)))) for v in samples))
    tmp = path + ".tmp"
    with wave.open(tmp, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm)
    os.replace(tmp, path)


def main(argv):
    if argv[1:] == ["--list"]:
        for rel, _ in sound_set():
            print("common/" + rel)
        return 0
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    out = argv[1]
    espeak = "espeak-ng"
    if len(argv) >= 4 and argv[2] == "--espeak":
        espeak = argv[3]
    for rel, make in sound_set():
        path = os.path.join(out, "common", rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write_wave(path, make(espeak))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
