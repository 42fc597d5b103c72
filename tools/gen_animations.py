#!/usr/bin/python3
"""Draws the table's short animations.

Writes three animated GIF89a files into resources/design/:
  AniFour.gif     a burst, shown over a four
  AniSpecial.gif  a larger burst with fireworks, shown over the special plays
  AniWin.gif      a sparkle, shown over the local panel after a won game

Each is a few full-canvas frames on one global palette, the last colour
transparent, every frame disposed to the background so the table shows
through; no loop count is written (the table plays each once). The output
is deterministic: shapes come from a seeded generator and the file is
written by the small encoder below, so the bytes depend on nothing but this
script and Pillow's drawing.

Usage: /usr/bin/python3 tools/gen_animations.py [repository root]
"""

import math
import os
import random
import sys

from PIL import Image, ImageDraw

SS = 4  # shapes are drawn at four times the size and reduced
FELT = (22, 106, 58)  # edges are blended on the felt they are shown over
TRANSPARENT = 255


# ----------------------------------------------------------------------------
# Encoder: GIF89a, one global palette of 256 colours, index 255 transparent.


def lzw(indices, min_size=8):
    clear, end = 1 << min_size, (1 << min_size) + 1
    out = bytearray()
    acc = nbits = 0

    def put(code, size):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    def fresh():
        return {bytes([i]): i for i in range(clear)}, end + 1, min_size + 1

    table, nxt, size = fresh()
    put(clear, size)
    w = bytes([indices[0]])
    for k in indices[1:]:
        wk = w + bytes([k])
        if wk in table:
            w = wk
            continue
        put(table[w], size)
        if nxt == 4096:
            # A full table starts again.
            put(clear, size)
            table, nxt, size = fresh()
        else:
            table[wk] = nxt
            nxt += 1
            if nxt > (1 << size) and size < 12:
                size += 1
        w = bytes([k])
    put(table[w], size)
    put(end, size)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i : i + 255]
        out.append(len(chunk))
        out += chunk
    out.append(0)
    return bytes(out)


def encode_gif(frames, palette, delays_cs):
    w, h = frames[0].size
    out = bytearray(b"GIF89a")
    out += w.to_bytes(2, "little") + h.to_bytes(2, "little")
    out += bytes([0xF7, TRANSPARENT, 0])  # global table of 256, background transparent
    pal = list(palette) + [0] * (768 - len(palette))
    out += bytes(pal[:768])
    for im, delay in zip(frames, delays_cs):
        # Graphic control: disposal 2, transparency on.
        out += bytes([0x21, 0xF9, 4, (2 << 2) | 1]) + delay.to_bytes(2, "little") + bytes([TRANSPARENT, 0])
        out += bytes([0x2C]) + (0).to_bytes(2, "little") * 2 + w.to_bytes(2, "little") + h.to_bytes(2, "little")
        out += bytes([0])
        out += bytes([8]) + sub_blocks(lzw(list(im.getdata())))
    out += b"\x3B"
    return bytes(out)


def to_indices(rgba_frames, palette_colours):
    """Quantises every frame to one palette; pixels less than half covered
    become the transparent index."""
    pal_img = Image.new("P", (1, 1))
    pal = []
    for c in palette_colours:
        pal += list(c)
    pal += [0] * (768 - len(pal))
    pal_img.putpalette(pal)
    out = []
    for im in rgba_frames:
        base = Image.new("RGBA", im.size, FELT + (255,))
        base.alpha_composite(im)
        q = base.convert("RGB").quantize(palette=pal_img, dither=Image.Dither.NONE)
        cut = im.getchannel("A").point(lambda a: 255 if a < 128 else 0)
        q.paste(TRANSPARENT, (0, 0), cut)
        out.append(q)
    return out, pal[:765] + list(FELT)


def ramp(stops, n):
    """n colours along the given colour stops."""
    out = []
    for i in range(n):
        t = i / max(1, n - 1) * (len(stops) - 1)
        a = min(int(t), len(stops) - 2)
        f = t - a
        out.append(tuple(int(round(stops[a][c] * (1 - f) + stops[a + 1][c] * f)) for c in range(3)))
    return out


def palette_for(stop_sets):
    cols = []
    per = 255 // len(stop_sets)
    for stops in stop_sets:
        cols += ramp(stops, per)
    while len(cols) < 255:
        cols.append(cols[-1])
    return cols[:255]


# ----------------------------------------------------------------------------
# Drawing helpers (at SS times the size).


def star_points(cx, cy, r_out, r_in, n, rot=0.0):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = rot + math.pi * i / n
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def reduce(big):
    return big.resize((big.width // SS, big.height // SS), Image.LANCZOS)


FIRE = [(255, 255, 230), (255, 236, 120), (255, 170, 40), (230, 70, 20), (140, 20, 10)]
GOLD = [(255, 255, 255), (255, 240, 160), (240, 196, 70), (180, 120, 30)]
SKY = [(255, 255, 255), (170, 230, 255), (60, 150, 255), (40, 60, 200)]
ROSE = [(255, 255, 255), (255, 180, 220), (240, 70, 150), (150, 20, 90)]


def fire_colour(t):
    """t 0..1 along the fire ramp (hot white to dark red)."""
    return ramp(FIRE, 64)[min(63, max(0, int(t * 63)))]


def burst_frame(size, step, steps, rng_seed, big=False):
    w, h = size
    im = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    cx, cy = w * SS / 2, h * SS / 2
    reach = min(w, h) * SS / 2 * 0.95
    t = step / (steps - 1)
    rng = random.Random(rng_seed)
    # Rays: long wedges growing out, then thinning away.
    rays = 14 if big else 10
    for i in range(rays):
        a = 2 * math.pi * i / rays + rng.uniform(-0.12, 0.12)
        length = reach * (0.35 + 0.65 * min(1.0, t * 1.6)) * rng.uniform(0.8, 1.0)
        width = reach * 0.16 * (1.0 - t) ** 1.2 + SS
        start = reach * 0.55 * t
        p0 = (cx + start * math.cos(a), cy + start * math.sin(a))
        p1 = (cx + length * math.cos(a), cy + length * math.sin(a))
        side = (-math.sin(a) * width / 2, math.cos(a) * width / 2)
        if length > start + SS:
            d.polygon([(p0[0] + side[0], p0[1] + side[1]), p1, (p0[0] - side[0], p0[1] - side[1])],
                      fill=fire_colour(0.25 + 0.6 * t) + (255,))
    # The fireball: a star that swells and burns out.
    if t < 0.85:
        r = reach * (0.25 + 0.45 * math.sin(min(1.0, t * 1.4) * math.pi / 2)) * (1.0 - 0.6 * t)
        d.polygon(star_points(cx, cy, r, r * 0.55, 8 if big else 7, rot=t * 1.3),
                  fill=fire_colour(0.45 + 0.5 * t) + (255,))
        d.ellipse([cx - r * 0.55, cy - r * 0.55, cx + r * 0.55, cy + r * 0.55], fill=fire_colour(0.1 + 0.4 * t) + (255,))
        d.ellipse([cx - r * 0.25, cy - r * 0.25, cx + r * 0.25, cy + r * 0.25], fill=fire_colour(0.0) + (255,))
    # Sparks flying out.
    for i in range(26 if big else 18):
        a = rng.uniform(0, 2 * math.pi)
        speed = rng.uniform(0.55, 1.0)
        dist = reach * speed * min(1.0, 0.15 + t * 1.1)
        sr = SS * rng.uniform(1.5, 3.2) * (1.0 - 0.7 * t)
        x, y = cx + dist * math.cos(a), cy + dist * math.sin(a)
        d.ellipse([x - sr, y - sr, x + sr, y + sr], fill=fire_colour(0.15 + 0.7 * t) + (255,))
    return reduce(im)


def firework(d, cx, cy, radius, t, colours, rng):
    """One firework burst at (cx, cy): dots on rays, growing with t."""
    n = 12
    for i in range(n):
        a = 2 * math.pi * i / n + rng.uniform(-0.1, 0.1)
        for j in range(3):
            r = radius * min(1.0, t * 1.5) * (0.45 + 0.27 * j)
            dr = SS * (3.2 - j * 0.7) * (1.0 - 0.6 * t)
            x, y = cx + r * math.cos(a), cy + r * math.sin(a)
            c = colours[min(len(colours) - 1, int(t * (len(colours) - 1) + j * 0.5))]
            d.ellipse([x - dr, y - dr, x + dr, y + dr], fill=c + (255,))


def special_frame(size, step, steps):
    w, h = size
    base = burst_frame(size, step, steps, rng_seed=12, big=True)
    im = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    rng = random.Random(1010)
    # A gold ring sweeping out from the centre.
    t = step / (steps - 1)
    cx, cy = w * SS / 2, h * SS / 2
    ring = min(w, h) * SS / 2 * (0.2 + 0.8 * t)
    width = SS * 4 * (1.0 - t) + SS
    d.ellipse([cx - ring * 1.25, cy - ring, cx + ring * 1.25, cy + ring], outline=GOLD[1] + (255,), width=int(width))
    # Fireworks going off one after the other around the burst.
    spots = [(0.18, 0.25, SKY, 0), (0.82, 0.28, ROSE, 2), (0.22, 0.78, GOLD, 3), (0.8, 0.75, SKY, 5)]
    for fx, fy, cols, start in spots:
        if step < start:
            continue
        ft = (step - start) / max(1, steps - 1 - start)
        firework(d, fx * w * SS, fy * h * SS, min(w, h) * SS * 0.2, ft, cols, rng)
    top = reduce(im)
    base.alpha_composite(top)
    return base


def twinkle(d, cx, cy, r, colour):
    """A four-pointed sparkle."""
    d.polygon(star_points(cx, cy, r, r * 0.22, 4, rot=-math.pi / 2), fill=colour + (255,))
    d.ellipse([cx - r * 0.22, cy - r * 0.22, cx + r * 0.22, cy + r * 0.22], fill=(255, 255, 255, 255))


def win_frame(size, step, steps):
    w, h = size
    im = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    rng = random.Random(77)
    # Each sparkle has its own moment: it grows, peaks and shrinks away.
    for i in range(26):
        x = rng.uniform(0.08, 0.92) * w * SS
        y = rng.uniform(0.12, 0.88) * h * SS
        born = rng.uniform(0, steps * 0.6)
        life = rng.uniform(steps * 0.35, steps * 0.6)
        peak = rng.uniform(0.09, 0.17) * min(w, h) * SS
        cols = GOLD if i % 3 else SKY
        age = (step - born) / life
        if 0 <= age <= 1:
            twinkle(d, x, y, peak * math.sin(age * math.pi) + SS, cols[1 + (i % 2)])
    # A soft golden halo turning around the panel.
    t = step / steps
    for k in range(8):
        a = 2 * math.pi * (k / 8 + t * 0.5)
        x, y = w * SS / 2 + 0.42 * w * SS * math.cos(a), h * SS / 2 + 0.4 * h * SS * math.sin(a)
        twinkle(d, x, y, SS * 7, GOLD[2])
    return reduce(im)


ANIMATIONS = [
    # name, size, frames, delay (hundredths of a second), drawing
    ("AniFour", (200, 200), 8, 7, lambda size, s, n: burst_frame(size, s, n, rng_seed=4)),
    ("AniSpecial", (320, 240), 11, 7, special_frame),
    ("AniWin", (260, 150), 10, 8, win_frame),
]


def build(root):
    out_dir = os.path.join(root, "resources", "design")
    os.makedirs(out_dir, exist_ok=True)
    for name, size, count, delay, draw in ANIMATIONS:
        frames = [draw(size, s, count) for s in range(count)]
        colours = palette_for([FIRE, GOLD, SKY, ROSE])
        idx, pal = to_indices(frames, colours)
        data = encode_gif(idx, pal, [delay] * count)
        path = os.path.join(out_dir, name + ".gif")
        with open(path, "wb") as f:
            f.write(data)
        # The encoder must agree with an independent decoder.
        with Image.open(path) as check:
            for k, want in enumerate(idx):
                check.seek(k)
                got = check.convert("RGBA").getdata()
                for i, (g, q) in enumerate(zip(got, want.getdata())):
                    if q == TRANSPARENT:
                        assert g[3] == 0, (name, k, i, g)
                    else:
                        assert g[:3] == tuple(pal[3 * q : 3 * q + 3]) and g[3] == 255, (name, k, i, g, q)
        print("%s %dx%d %d frames %d bytes" % (name, size[0], size[1], count, len(data)))


if __name__ == "__main__":
    build(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
