#!/usr/bin/python3
"""Draws the prop plug-in's two chest pictures.

Writes plugin/pictures/chest_closed.gif (72 x 60) and chest_open.gif
(80 x 72), the closed and the open treasure chest the plug-in names in its
chest layout. Kept apart from the table's picture set (gen_pictures.py),
whose drawing helpers it borrows.

Usage: /usr/bin/python3 tools/gen_chests.py [repository root]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_pictures import FELT, Big, to_gif_bytes  # noqa: E402

WOOD = (150, 84, 36)
WOOD_LIGHT = (196, 120, 58)
WOOD_DARK = (92, 48, 20)
BAND = (236, 196, 72)
BAND_DARK = (160, 118, 30)
COIN = (255, 214, 64)
COIN_DARK = (196, 140, 20)
INSIDE = (60, 28, 12)


def chest_body(b, x0, y0, x1, y1):
    """The box: planks, two gold bands and the corner fittings."""
    b.vgradient(x0, y0, x1, y1, WOOD_LIGHT, WOOD_DARK, r=3)
    b.rrect(x0, y0, x1, y1, 3, outline=WOOD_DARK + (255,), width=1.5)
    for y in range(y0 + 7, y1 - 2, 7):
        b.line([(x0 + 2, y), (x1 - 2, y)], WOOD_DARK + (160,), width=0.8)
    for bx in (x0 + 10, x1 - 16):
        b.rect(bx, y0, bx + 6, y1, fill=BAND + (255,), outline=BAND_DARK + (255,), width=0.8)


def closed():
    w, h = 72, 60
    b = Big(w, h)
    # Lid: a rounded top over the box.
    b.vgradient(4, 4, w - 4, 26, WOOD_LIGHT, WOOD, r=10)
    b.rrect(4, 4, w - 4, 26, 10, outline=WOOD_DARK + (255,), width=1.5)
    for bx in (14, w - 20):
        b.rrect(bx, 4, bx + 6, 26, 2, fill=BAND + (255,), outline=BAND_DARK + (255,), width=0.8)
    chest_body(b, 4, 24, w - 4, h - 4)
    # The lock.
    b.rrect(w // 2 - 7, 19, w // 2 + 7, 35, 3, fill=BAND + (255,), outline=BAND_DARK + (255,), width=1)
    b.ellipse(w // 2 - 2.5, 24, w // 2 + 2.5, 29, fill=INSIDE + (255,))
    b.rect(w // 2 - 1, 28, w // 2 + 1, 32, fill=INSIDE + (255,))
    return b.small()


def opened():
    w, h = 80, 72
    b = Big(w, h)
    # A glow behind the coins.
    b.ellipse(8, 6, w - 8, 44, fill=(255, 224, 120, 255))
    # The lid stands open behind the box.
    b.vgradient(8, 6, w - 8, 26, WOOD, WOOD_DARK, r=6)
    b.rrect(8, 6, w - 8, 26, 6, outline=WOOD_DARK + (255,), width=1.5)
    b.rect(14, 10, w - 14, 24, fill=INSIDE + (255,))
    # Coins heaped over the rim.
    for cx, cy in [(22, 32), (32, 28), (42, 26), (52, 28), (60, 32), (27, 36), (38, 33), (48, 33), (56, 37)]:
        b.ellipse(cx - 6, cy - 4, cx + 6, cy + 4, fill=COIN + (255,), outline=COIN_DARK + (255,), width=1)
    chest_body(b, 6, 36, w - 6, h - 4)
    b.rrect(w // 2 - 6, 34, w // 2 + 6, 46, 3, fill=BAND + (255,), outline=BAND_DARK + (255,), width=1)
    return b.small()


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    out = os.path.join(root, "plugin", "pictures")
    os.makedirs(out, exist_ok=True)
    for name, im in (("chest_closed.gif", closed()), ("chest_open.gif", opened())):
        with open(os.path.join(out, name), "wb") as f:
            f.write(to_gif_bytes(im, matte=FELT))


if __name__ == "__main__":
    main()
