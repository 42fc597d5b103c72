#!/usr/bin/python3
"""Draws the program's icon for the desktop's menu.

Writes packaging/icons/<n>.png for n = 16, 22, 24, 32, 48, 64, 128, 256, 512
(the hicolor theme's sizes): a table of the game's green felt in a dark wood
frame, with the two black aces fanned on it, the pair whose holders form the
hidden side. The cards are the table's own card pictures (gen_pictures.py's
draw_card at four times their size). At 32 pixels and below the card
indices cannot be read, so the small sizes show one plain card with a large
spade instead. Deterministic like the other generators.

Usage: /usr/bin/python3 tools/gen_icon.py [repository root]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_pictures as gp  # noqa: E402
from PIL import Image  # noqa: E402

SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
MASTER = 1024  # every size is reduced from a drawing this large
CLUBS, SPADES, ACE = 1, 3, 14


def table(b, n):
    """The frame and the felt, filling the square of n units but for a margin
    (the theme's icons leave a little air around the shape)."""
    m = n * 0.04
    b.vgradient(round(m), round(m), round(n - m), round(n - m), gp.BAR_LIGHT, gp.BAR_DARK, r=n * 0.18)
    inner = n * 0.085
    b.vgradient(round(inner), round(inner), round(n - inner), round(n - inner), gp.FELT_LIGHT, gp.FELT_DARK,
                r=n * 0.13)
    b.rrect(inner, inner, n - inner, n - inner, n * 0.13, outline=gp.GOLD + (255,), width=n / 128)


def card(face):
    """One of the table's full-size cards, drawn at four times its size."""
    gp.K = 4
    try:
        return gp.draw_card(86, 118, face)
    finally:
        gp.K = 1


def shadow_of(im, alpha=90):
    sh = Image.new("RGBA", im.size, (0, 0, 0, 0))
    sh.putalpha(im.getchannel("A").point(lambda a: a * alpha // 255))
    return sh


def place(canvas, im, cx, cy, height, angle):
    """im scaled to `height` pixels, turned by `angle` degrees, centred on
    (cx, cy), over a soft shadow."""
    w = round(im.width * height / im.height)
    im = im.resize((w, round(height)), Image.LANCZOS).rotate(angle, resample=Image.BICUBIC, expand=True)
    off = round(height * 0.025)
    sh = shadow_of(im)
    x, y = round(cx - im.width / 2), round(cy - im.height / 2)
    canvas.alpha_composite(sh, (x + off, y + off))
    canvas.alpha_composite(im, (x, y))


def master_table():
    """The table at the master size, drawn directly (reduced afterwards)."""
    n = MASTER
    b = gp.Big(n, n)
    b.f = 1
    b.im = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    b.d = gp.ImageDraw.Draw(b.im)
    table(b, n)
    return b, n


def large_fanned():
    b, n = master_table()
    im = b.im
    place(im, card(CLUBS * 16 + ACE), n * 0.39, n * 0.53, n * 0.60, 13)
    place(im, card(SPADES * 16 + ACE), n * 0.61, n * 0.50, n * 0.60, -11)
    return im


def small():
    """One plain card with a large spade on the felt: readable at 16 pixels."""
    b, n = master_table()
    cw, ch = n * 0.50, n * 0.66
    x0, y0 = (n - cw) / 2, (n - ch) / 2
    b.rrect(x0, y0, x0 + cw, y0 + ch, n * 0.06, fill=gp.CARD_WHITE + (255,), outline=(120, 120, 120, 255),
            width=n / 96)
    gp.draw_suit(b, SPADES, n / 2, n / 2, ch * 0.62, gp.BLACK + (255,))
    return b.im


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    out = os.path.join(root, "packaging", "icons")
    os.makedirs(out, exist_ok=True)
    big, little = large_fanned(), small()
    for size in SIZES:
        master = little if size <= 32 else big
        im = master.resize((size, size), Image.LANCZOS)
        im.save(os.path.join(out, f"{size}.png"), optimize=True)


if __name__ == "__main__":
    main()
