#!/usr/bin/python3
"""Draws the table's picture set.

Writes every run-time picture as resources/gif/<id>.gif and the fixed window
design pictures as resources/design/<name>.gif. The output is deterministic:
the same Pillow and the same fonts give the same bytes, so the committed files
only change when the drawing changes.

Usage: /usr/bin/python3 tools/gen_pictures.py [repository root]

Every picture is drawn twice: at its own size into resources/gif and
resources/design, and at twice the size (the same ids and names) into
resources/gif2x and resources/design2x, for large UI scales. Drawing code
gives sizes and coordinates in the picture's own pixels; the helpers below
(Big, canvas, font, the text and rectangle helpers, Writer) multiply them by
the output scale K, so a picture drawn through them comes out at both sizes.

Shapes are drawn at four times the size and reduced, which anti-aliases them;
text is drawn afterwards at the final size so that hinting keeps it crisp.
Transparent pictures are matted on the colour they are shown over (the felt,
a bar) before their edges are cut, so no halo appears around them.
"""

import io
import math
import os
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

SS = 4  # supersampling factor for shapes
K = 1  # output scale: 1 for the set at its own size, 2 for the double set

CJK_FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
SANS_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
SANS_COND_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf"
SERIF_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"

# Colours of the table.
FELT = (22, 106, 58)
FELT_LIGHT = (38, 138, 76)
FELT_DARK = (12, 70, 38)
BLUE_FELT = (24, 74, 128)
BLUE_FELT_LIGHT = (40, 102, 164)
BLUE_FELT_DARK = (12, 44, 84)
BAR = (58, 36, 22)  # dark wood of the top and bottom bars
BAR_LIGHT = (96, 62, 36)
BAR_DARK = (34, 20, 12)
GOLD = (222, 180, 84)
GOLD_DARK = (150, 110, 40)
PANEL = (247, 238, 218)  # dialog buttons are matted on this
PANEL_BODY = (247, 238, 218)
CREAM = (240, 228, 200)  # panels behind the name and message labels  # dialog body, also behind the message pictures
PANEL_EDGE = (120, 86, 46)
RED = (200, 24, 32)
BLACK = (20, 20, 24)
CARD_WHITE = (255, 255, 252)
BACK_BLUE = (30, 70, 150)
BACK_BLUE_LIGHT = (70, 120, 205)

_fonts = {}


def font_px(path, px):
    """A face at a size in output pixels."""
    key = (path, px)
    if key not in _fonts:
        _fonts[key] = ImageFont.truetype(path, px)
    return _fonts[key]


def font(path, size):
    """A face at a size in picture pixels."""
    return font_px(path, round(size * K))


def cjk(size):
    return font(CJK_FONT, size)


# ----------------------------------------------------------------------------
# Drawing helpers. A Big is an RGBA canvas F = SS x K times the picture's
# size whose coordinates are given in picture pixels; small() reduces it to
# the output size (K times the picture's size).


class Big:
    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        # Whole-window pictures at the double size keep to the canvas size of
        # the single set: they are smooth shading with nothing to sharpen.
        self.f = SS * K if K == 1 or w * h < 300000 else SS
        self.im = Image.new("RGBA", (w * self.f, h * self.f), fill)
        self.d = ImageDraw.Draw(self.im)

    def s(self, v):
        return v * self.f

    def box(self, x0, y0, x1, y1):
        f = self.f
        return [x0 * f, y0 * f, x1 * f - 1, y1 * f - 1]

    def rrect(self, x0, y0, x1, y1, r, fill=None, outline=None, width=1):
        self.d.rounded_rectangle(self.box(x0, y0, x1, y1), radius=r * self.f, fill=fill, outline=outline,
                                 width=max(1, int(width * self.f)))

    def rect(self, x0, y0, x1, y1, fill=None, outline=None, width=1):
        self.d.rectangle(self.box(x0, y0, x1, y1), fill=fill, outline=outline, width=max(1, int(width * self.f)))

    def ellipse(self, x0, y0, x1, y1, fill=None, outline=None, width=1):
        self.d.ellipse(self.box(x0, y0, x1, y1), fill=fill, outline=outline, width=max(1, int(width * self.f)))

    def poly(self, pts, fill=None, outline=None):
        f = self.f
        self.d.polygon([(x * f, y * f) for x, y in pts], fill=fill, outline=outline)

    def line(self, pts, fill, width=1):
        f = self.f
        self.d.line([(x * f, y * f) for x, y in pts], fill=fill, width=max(1, int(width * f)), joint="curve")

    def vgradient(self, x0, y0, x1, y1, top, bottom, r=0):
        """A vertical gradient clipped to a rounded rectangle."""
        SS = self.f
        h = (y1 - y0) * SS
        w = (x1 - x0) * SS
        grad = Image.new("RGBA", (1, max(1, h)))
        for y in range(h):
            t = y / max(1, h - 1)
            grad.putpixel((0, y), tuple(int(round(a + (b - a) * t)) for a, b in zip(top, bottom)) + (255,))
        grad = grad.resize((max(1, w), max(1, h)))
        mask = Image.new("L", (max(1, w), max(1, h)), 0)
        ImageDraw.Draw(mask).rounded_rectangle([0, 0, w - 1, h - 1], radius=r * SS, fill=255)
        self.im.paste(grad, (x0 * SS, y0 * SS), mask)

    def small(self):
        return self.im.resize((self.w * K, self.h * K), Image.LANCZOS)


def canvas(w, h, fill=(0, 0, 0, 0), mode="RGBA"):
    """A plain image of w x h picture pixels at the output scale."""
    return Image.new(mode, (w * K, h * K), fill)


def prect(im, x0, y0, x1, y1, fill=None, outline=None):
    """The pixels x0..x1, y0..y1 (inclusive, picture pixels) filled, or their
    edge one picture pixel wide."""
    d = ImageDraw.Draw(im)
    box = [x0 * K, y0 * K, (x1 + 1) * K - 1, (y1 + 1) * K - 1]
    if fill is not None:
        d.rectangle(box, fill=fill)
    if outline is not None:
        d.rectangle(box, outline=outline, width=K)


def text_size(f, s):
    """The ink size of s in output pixels, and its box."""
    b = f.getbbox(s)
    return b[2] - b[0], b[3] - b[1], b


def draw_text_center(im, s, f, cx, cy, fill, shadow=None, shadow_off=(1, 1), stroke=0, stroke_fill=None):
    d = ImageDraw.Draw(im)
    w, h, b = text_size(f, s)
    x = round(cx * K - w / 2 - b[0])
    y = round(cy * K - h / 2 - b[1])
    if shadow is not None:
        d.text((x + shadow_off[0] * K, y + shadow_off[1] * K), s, font=f, fill=shadow)
    d.text((x, y), s, font=f, fill=fill, stroke_width=stroke * K, stroke_fill=stroke_fill)


def draw_text(im, s, f, x, y, fill, shadow=None):
    d = ImageDraw.Draw(im)
    if shadow is not None:
        d.text(((x + 1) * K, (y + 1) * K), s, font=f, fill=shadow)
    d.text((x * K, y * K), s, font=f, fill=fill)


# ----------------------------------------------------------------------------
# Output


def cut_alpha(im):
    """The GIF's one-bit transparency: at least half covered is opaque."""
    return im.getchannel("A").point(lambda a: 255 if a >= 128 else 0)


def to_gif_bytes(im, matte=None):
    """Quantises an image to one GIF89a frame.

    An RGBA image becomes a GIF with a transparent colour: pixels at least half
    covered are blended on the matte colour and kept, the rest are
    transparent. An RGB image is written opaque.
    """
    if im.mode == "RGBA":
        if matte is None:
            matte = FELT
        base = Image.new("RGBA", im.size, matte + (255,))
        base.alpha_composite(im)
        rgb = base.convert("RGB")
        q = rgb.quantize(colors=255, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
        pal = q.getpalette()[: 255 * 3]
        pal += [0] * (255 * 3 - len(pal))
        pal += list(matte)
        q.putpalette(pal)
        cut = cut_alpha(im).point(lambda a: 255 - a)
        q.paste(255, (0, 0), cut)
        buf = io.BytesIO()
        q.save(buf, "GIF", transparency=255, optimize=False)
    else:
        q = im.convert("RGB").quantize(colors=256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
        buf = io.BytesIO()
        q.save(buf, "GIF", optimize=False)
    data = bytearray(buf.getvalue())
    # Every picture is a GIF89a file, whether or not it uses an extension.
    data[0:6] = b"GIF89a"
    return bytes(data)


class Writer:
    def __init__(self, root):
        suffix = "" if K == 1 else "%dx" % K
        self.gif_dir = os.path.join(root, "resources", "gif" + suffix)
        self.design_dir = os.path.join(root, "resources", "design" + suffix)
        os.makedirs(self.gif_dir, exist_ok=True)
        os.makedirs(self.design_dir, exist_ok=True)
        self.ids = {}
        self.designs = {}

    def res(self, rid, im, matte=None, size=None):
        if size is not None:
            assert im.size == (size[0] * K, size[1] * K), (rid, im.size, size, K)
        assert rid not in self.ids, rid
        self.ids[rid] = im.size
        with open(os.path.join(self.gif_dir, "%d.gif" % rid), "wb") as f:
            f.write(to_gif_bytes(im, matte))

    def design(self, name, im, matte=None):
        assert name not in self.designs, name
        self.designs[name] = im.size
        with open(os.path.join(self.design_dir, name + ".gif"), "wb") as f:
            f.write(to_gif_bytes(im, matte))


# ----------------------------------------------------------------------------
# Suits


def heart_points(cx, cy, h, flip=False):
    pts = []
    n = 72
    raw = []
    for i in range(n):
        t = 2 * math.pi * i / n
        x = 16 * math.sin(t) ** 3
        y = -(13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t))
        raw.append((x, y))
    ys = [p[1] for p in raw]
    y0, y1 = min(ys), max(ys)
    k = h / (y1 - y0)
    for x, y in raw:
        yy = (y - y0) * k - h / 2
        if flip:
            yy = -yy
        pts.append((cx + x * k, cy + yy))
    return pts


def draw_suit(b, suit, cx, cy, h, color, flip=False):
    """suit: 0 diamonds, 1 clubs, 2 hearts, 3 spades (picture order)."""
    f = -1 if flip else 1
    if suit == 0:
        w = h * 0.76
        pts = []
        # slightly concave sides
        for (ax, ay), (bx, by) in [((0, -1), (1, 0)), ((1, 0), (0, 1)), ((0, 1), (-1, 0)), ((-1, 0), (0, -1))]:
            for i in range(8):
                t = i / 8
                x = ax + (bx - ax) * t
                y = ay + (by - ay) * t
                bow = 0.08 * math.sin(math.pi * t)
                x -= bow * (1 if (ax + bx) > 0 else -1)
                y -= bow * (1 if (ay + by) > 0 else -1)
                pts.append((cx + x * w / 2, cy + y * h / 2))
        b.poly(pts, fill=color)
    elif suit == 2:
        b.poly(heart_points(cx, cy, h, flip), fill=color)
    elif suit == 3:
        body_h = h * 0.78
        bc = cy - f * h * 0.11
        b.poly(heart_points(cx, bc, body_h, not flip), fill=color)
        # stem
        top = cy + f * h * 0.05
        bot = cy + f * h * 0.5
        sw = h * 0.34
        b.poly([(cx - h * 0.04, top), (cx + h * 0.04, top), (cx + sw / 2, bot), (cx - sw / 2, bot)], fill=color)
    elif suit == 1:
        r = h * 0.22
        c1 = (cx, cy - f * h * 0.26)
        c2 = (cx - h * 0.245, cy + f * h * 0.06)
        c3 = (cx + h * 0.245, cy + f * h * 0.06)
        for (x, y) in (c1, c2, c3):
            b.ellipse(x - r, y - r, x + r, y + r, fill=color)
        b.poly([(cx, cy - f * h * 0.15), (cx + h * 0.12, cy + f * h * 0.05), (cx, cy + f * h * 0.1),
                (cx - h * 0.12, cy + f * h * 0.05)], fill=color)
        top = cy
        bot = cy + f * h * 0.5
        sw = h * 0.34
        b.poly([(cx - h * 0.05, top), (cx + h * 0.05, top), (cx + sw / 2, bot), (cx - sw / 2, bot)], fill=color)


def suit_color(s):
    return RED if s in (0, 2) else BLACK


RANK_TEXT = {3: "3", 4: "4", 5: "5", 6: "6", 7: "7", 8: "8", 9: "9", 10: "10", 11: "J", 12: "Q", 13: "K",
             14: "A", 15: "2"}

# Pip positions (column -1/0/1, row 0..1) for the number cards.
PIPS = {
    2: [(0, 0), (0, 1)],
    3: [(0, 0), (0, 0.5), (0, 1)],
    4: [(-1, 0), (1, 0), (-1, 1), (1, 1)],
    5: [(-1, 0), (1, 0), (0, 0.5), (-1, 1), (1, 1)],
    6: [(-1, 0), (1, 0), (-1, 0.5), (1, 0.5), (-1, 1), (1, 1)],
    7: [(-1, 0), (1, 0), (0, 0.25), (-1, 0.5), (1, 0.5), (-1, 1), (1, 1)],
    8: [(-1, 0), (1, 0), (0, 0.25), (-1, 0.5), (1, 0.5), (0, 0.75), (-1, 1), (1, 1)],
    9: [(-1, 0), (1, 0), (-1, 1 / 3), (1, 1 / 3), (0, 0.5), (-1, 2 / 3), (1, 2 / 3), (-1, 1), (1, 1)],
    10: [(-1, 0), (1, 0), (0, 1 / 6), (-1, 1 / 3), (1, 1 / 3), (-1, 2 / 3), (1, 2 / 3), (0, 5 / 6), (-1, 1),
         (1, 1)],
}


class CardGeom:
    def __init__(self, w, h):
        self.w, self.h = w, h
        k = w / 86.0
        self.k = k
        self.radius = max(4, round(6 * k))
        self.corner_y = round(3 * k)
        self.small_suit = round(12 * k)
        self.pip = round(13 * k)
        self.ace = round(46 * k)
        self.area = (round(23 * k), round(16 * k), w - round(23 * k), h - round(16 * k))
        # The corner index keeps to the strip of a card that stays in sight when
        # the hand overlaps: about 19 px of the full-size card, 11 px of the
        # reduced one; the next card's edge covers the rest. Its ink uses the
        # pixel columns index_x0 .. index_x1 - 1.
        self.cap = 14  # height of the rank's capitals and figures
        self.index_x0, self.index_x1 = 2, 17
        if w < 80:
            # the reduced card: smaller pips on a taller area so ten of them stay apart
            self.pip = 10
            self.area = (19, 13, w - 19, h - 13)
            self.cap = 11
            self.index_x0, self.index_x1 = 1, 10
            self.small_suit = 8


def card_base(g):
    b = Big(g.w, g.h)
    b.rrect(0, 0, g.w, g.h, g.radius, fill=(150, 150, 150, 255))
    b.rrect(0.5, 0.5, g.w - 0.5, g.h - 0.5, g.radius - 0.5, fill=CARD_WHITE + (255,))
    return b


TEXT_SS = 8  # a rank index is drawn at this many times its size, then reduced


def ink_mask(f, s):
    """The coverage of s at the font's size, its line's top on row 0, and the box of its ink."""
    w, h = f.getbbox(s)[2] + 4 * TEXT_SS, f.size * 2
    m = Image.new("L", (w, h), 0)
    ImageDraw.Draw(m).text((2 * TEXT_SS, 0), s, font=f, fill=255)
    return m, m.getbbox()


def font_for_cap(path, cap):
    """The font whose capitals are cap pixels tall at TEXT_SS times the size."""
    px = round(cap / 0.72 * TEXT_SS)
    while True:
        f = font_px(path, px)
        _, b = ink_mask(f, "H")
        if b[3] - b[1] >= cap * TEXT_SS:
            return f
        px += 1


def reduce_rows(big, cap_top, rows, w):
    """big (coverage at TEXT_SS times the size, capitals from row cap_top) as
    rows x w pixels: the capitals' top lands on a pixel edge."""
    cut = big.crop((0, cap_top, big.width, cap_top + rows * TEXT_SS))
    return cut.resize((w, rows), Image.BOX)


def rank_index(text, path, cap, max_w):
    """The coverage of a rank index: capitals cap pixels tall, ink at most max_w wide.

    A rank that is too wide is narrowed sideways; the ten instead loses the foot
    of its one, as the ten of a printed card does, and its nought is narrowed to
    what is left beside a one-pixel gap."""
    f = font_for_cap(path, cap)
    _, hb = ink_mask(f, "H")
    cap_top = hb[1]
    rows = cap + max(3, cap // 4)  # room for the tail of Q and the hook of J
    if text != "10":
        m, b = ink_mask(f, text)
        big = m.crop((b[0], 0, b[2], m.height))
        w = min(max_w, round(big.width / TEXT_SS))
        return reduce_rows(big, cap_top, rows, w)
    one, b1 = ink_mask(f, "1")
    base = hb[3]
    mid = one.crop((b1[0], (cap_top + base) // 2, b1[2], (cap_top + base) // 2 + 1)).getbbox()
    stem0, stem1 = b1[0] + mid[0], b1[0] + mid[2]
    sw = stem1 - stem0
    # the foot is as thick as the stem is wide; above it the one is kept whole
    foot_top = base - round(sw * 0.8)
    ImageDraw.Draw(one).rectangle([0, foot_top, stem0 - 1, one.height], fill=0)
    ImageDraw.Draw(one).rectangle([stem1, foot_top, one.width, one.height], fill=0)
    b1 = one.getbbox()
    zero, b0 = ink_mask(f, "0")
    # both figures are narrowed alike to share what is left beside the gap
    n1, n0 = (b1[2] - b1[0]) / TEXT_SS, (b0[2] - b0[0]) / TEXT_SS
    room = max_w - 1
    k = min(1.0, room / (n1 + n0))
    one_w = max(2, round(n1 * k))
    zero_w = min(round(n0 * k), room - one_w) if k < 1 else round(n0)
    # the one's stem is moved onto a pixel edge, so it stays a sharp bar
    s = one_w / (b1[2] - b1[0])
    d = round(((stem0 - b1[0]) * s - round((stem0 - b1[0]) * s)) / s)
    one_px = reduce_rows(one.crop((b1[0] + d, 0, b1[2] + d, one.height)), cap_top, rows, one_w)
    zero_px = reduce_rows(zero.crop((b0[0], 0, b0[2], zero.height)), cap_top, rows, zero_w)
    out = Image.new("L", (one_w + 1 + zero_w, rows), 0)
    out.paste(one_px, (0, 0))
    out.paste(zero_px, (one_w + 1, 0))
    return out


def corner_tile(g, rank_text, suit, color, for_joker=None):
    """The rank-and-suit index of one corner as an RGBA image whose column 0 is
    the card's left edge."""
    tw = g.index_x1 + 1
    th = g.cap * 2 + g.small_suit + 8
    if for_joker is not None:
        th = int(g.h * 0.5)
    tile = canvas(tw, th)
    mid = (g.index_x0 + g.index_x1) / 2
    if for_joker is not None:
        f = font(SANS_COND_BOLD, max(9, round(11 * g.k)))
        y = 0
        for ch in "JOKER":
            w, h, bb = text_size(f, ch)
            ImageDraw.Draw(tile).text((round(mid * K - w / 2 - bb[0]), y - bb[1]), ch, font=f, fill=color)
            y += h + max(1, round(2 * g.k)) * K
        return tile
    a = rank_index(rank_text, SANS_BOLD, g.cap * K, (g.index_x1 - g.index_x0) * K)
    ink = Image.new("RGBA", a.size, color + (0,))
    ink.putalpha(a)
    tile.alpha_composite(ink, (round(mid * K - a.width / 2), 0))
    h = a.getbbox()[3]
    sb = Big(tw, g.small_suit + 2)
    draw_suit(sb, suit, mid, (g.small_suit + 2) / 2, g.small_suit, color + (255,))
    tile.alpha_composite(sb.small(), (0, h + max(2, round(3 * g.k)) * K))
    seen = tile.getchannel("A").point(lambda a: 255 if a >= 32 else 0).getbbox()
    assert (g.index_x0 - 1) * K <= seen[0] and seen[2] <= g.index_x1 * K, (rank_text, suit, seen)
    return tile


def place_corners(im, g, tile):
    im.alpha_composite(tile, (0, g.corner_y * K))
    rot = tile.rotate(180)
    im.alpha_composite(rot, (g.w * K - rot.width, (g.h - g.corner_y) * K - rot.height))


def court_half(g, rank, suit, color):
    """Upper half of a court card's picture panel."""
    x0, y0, x1, y1 = g.area
    pw, ph = x1 - x0, (y1 - y0) // 2
    b = Big(pw, ph)
    tint = (252, 236, 196) if color == RED else (226, 232, 246)
    b.rect(0, 0, pw, ph, fill=tint + (255,))
    # a crown, tiara or feathered cap by rank
    cx = pw / 2
    gold = GOLD + (255,)
    if rank == 13:
        base_y = ph * 0.42
        b.poly([(cx - pw * 0.3, base_y), (cx - pw * 0.34, ph * 0.12), (cx - pw * 0.15, ph * 0.28), (cx, ph * 0.06),
                (cx + pw * 0.15, ph * 0.28), (cx + pw * 0.34, ph * 0.12), (cx + pw * 0.3, base_y)], fill=gold)
        for x in (cx - pw * 0.34, cx, cx + pw * 0.34):
            b.ellipse(x - 2, ph * 0.06 - 2 if x == cx else ph * 0.12 - 2, x + 2, (ph * 0.06 if x == cx else ph * 0.12) + 2,
                      fill=(220, 40, 40, 255))
    elif rank == 12:
        base_y = ph * 0.40
        b.poly([(cx - pw * 0.28, base_y), (cx - pw * 0.22, ph * 0.2), (cx - pw * 0.1, ph * 0.3), (cx, ph * 0.1),
                (cx + pw * 0.1, ph * 0.3), (cx + pw * 0.22, ph * 0.2), (cx + pw * 0.28, base_y)], fill=gold)
        b.ellipse(cx - 2.5, ph * 0.1 - 2.5, cx + 2.5, ph * 0.1 + 2.5, fill=(60, 120, 220, 255))
    else:
        base_y = ph * 0.40
        b.poly([(cx - pw * 0.3, base_y), (cx - pw * 0.26, ph * 0.2), (cx + pw * 0.22, ph * 0.16), (cx + pw * 0.3, base_y)],
               fill=(170, 40, 40, 255) if color == BLACK else (40, 70, 160, 255))
        b.line([(cx + pw * 0.1, ph * 0.2), (cx + pw * 0.32, ph * 0.02)], fill=gold, width=2)
    im = b.small()
    # the rank letter and the suit under the headgear
    f = font(SERIF_BOLD, round(ph * 0.52))
    s = RANK_TEXT[rank]
    draw_text_center(im, s, f, pw * 0.36, ph * 0.72, color)
    sb = Big(pw, ph)
    draw_suit(sb, suit, pw * 0.72, ph * 0.72, ph * 0.36, color + (255,))
    im.alpha_composite(sb.small())
    return im


def draw_joker_figure(b, cx, cy, size, big):
    """A jester's cap with bells; coloured for the big joker, monochrome for the small."""
    if big:
        cols = [(210, 30, 40, 255), (30, 90, 190, 255), (240, 180, 20, 255)]
        bell = (240, 190, 40, 255)
        band = (30, 140, 60, 255)
    else:
        cols = [(40, 40, 46, 255), (120, 120, 128, 255), (70, 70, 78, 255)]
        bell = (170, 170, 176, 255)
        band = (30, 30, 34, 255)
    s = size
    base_y = cy + s * 0.25
    tips = [(cx - s * 0.46, cy - s * 0.4), (cx, cy - s * 0.62), (cx + s * 0.46, cy - s * 0.4)]
    anchors = [(cx - s * 0.42, base_y), (cx - s * 0.14, base_y), (cx + s * 0.14, base_y), (cx + s * 0.42, base_y)]
    b.poly([anchors[0], tips[0], anchors[1], cx_mid(anchors[1], anchors[2], -s * 0.1)], fill=cols[0])
    b.poly([anchors[1], tips[1], anchors[2]], fill=cols[1])
    b.poly([cx_mid(anchors[1], anchors[2], -s * 0.1), anchors[2], tips[2], anchors[3]], fill=cols[2])
    b.rrect(cx - s * 0.48, base_y - s * 0.02, cx + s * 0.48, base_y + s * 0.14, s * 0.05, fill=band)
    r = s * 0.08
    for (x, y) in tips:
        b.ellipse(x - r, y - r, x + r, y + r, fill=bell)
    # a face below the cap
    fy = base_y + s * 0.36
    b.ellipse(cx - s * 0.26, base_y + s * 0.12, cx + s * 0.26, fy + s * 0.22, fill=(255, 226, 196, 255) if big else (236, 236, 236, 255))
    e = s * 0.035
    for dx in (-0.1, 0.1):
        b.ellipse(cx + dx * s - e, fy - s * 0.06 - e, cx + dx * s + e, fy - s * 0.06 + e, fill=(30, 30, 30, 255))
    b.d.arc(b.box(cx - s * 0.12, fy - s * 0.04, cx + s * 0.12, fy + s * 0.12), 20, 160,
            fill=(200, 30, 40, 255) if big else (40, 40, 40, 255), width=max(1, int(b.s(s / 40))))


def cx_mid(a, b, dy):
    return ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2 + dy)


def draw_card(w, h, face):
    g = CardGeom(w, h)
    b = card_base(g)
    if face in (16, 17):
        big = face == 17
        draw_joker_figure(b, w / 2 + w * 0.02, h * 0.5, w * 0.5, big)
        im = b.small()
        col = RED if big else BLACK
        tile = corner_tile(g, None, 0, col, for_joker=True)
        place_corners(im, g, tile)
        return im
    rank = face % 16
    suit = face // 16
    color = suit_color(suit)
    x0, y0, x1, y1 = g.area
    if rank == 14:
        draw_suit(b, suit, w / 2, h / 2, g.ace, color + (255,))
        if suit == 3:
            # the ace of spades carries a ring, as is the custom
            r = g.ace * 0.62
            b.ellipse(w / 2 - r, h / 2 - r, w / 2 + r, h / 2 + r, outline=(60, 60, 70, 255), width=1)
        im = b.small()
    elif rank in (11, 12, 13):
        im = b.small()
        half = court_half(g, rank, suit, color)
        im.alpha_composite(half, (x0 * K, y0 * K))
        im.alpha_composite(half.rotate(180), (x0 * K, y1 * K - half.height))
        prect(im, x0 - 1, y0 - 1, x1, y1, outline=GOLD_DARK)
        prect(im, x0, y0 + (y1 - y0) // 2, x1 - 1, y0 + (y1 - y0) // 2, fill=GOLD_DARK)
    else:
        n = 2 if rank == 15 else rank
        cw = (x1 - x0) / 2 - g.pip * 0.5
        top = y0 + g.pip * 0.55
        bot = y1 - g.pip * 0.55
        for col, row in PIPS[n]:
            px = w / 2 + col * cw
            py = top + (bot - top) * row
            draw_suit(b, suit, px, py, g.pip, color + (255,), flip=row > 0.5)
        im = b.small()
    tile = corner_tile(g, RANK_TEXT[rank], suit, color)
    place_corners(im, g, tile)
    return im


def draw_back(w, h):
    g = CardGeom(w, h)
    b = card_base(g)
    m = max(4, round(5 * g.k))
    b.rrect(m, m, w - m, h - m, max(2, g.radius - 3), fill=BACK_BLUE + (255,))
    # lattice of diamonds
    step = max(6, round(10 * g.k))
    clip = Big(w, h)
    for iy in range(-2, int(h / step) + 3):
        for ix in range(-2, int(w / step) + 3):
            cx = ix * step + (step / 2 if iy % 2 else 0)
            cy = iy * step * 0.8
            s = step * 0.42
            clip.poly([(cx, cy - s), (cx + s, cy), (cx, cy + s), (cx - s, cy)], fill=BACK_BLUE_LIGHT + (255,))
    mask = Image.new("L", clip.im.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle(b.box(m + 2, m + 2, w - m - 2, h - m - 2),
                                           radius=b.s(max(1, g.radius - 4)), fill=255)
    b.im.paste(clip.im, (0, 0), Image.composite(clip.im.getchannel("A"), Image.new("L", mask.size, 0), mask))
    b.rrect(m + 1, m + 1, w - m - 1, h - m - 1, max(2, g.radius - 3), outline=(235, 235, 245, 255), width=0.75)
    # a medallion in the middle
    r = w * 0.2
    b.ellipse(w / 2 - r, h / 2 - r, w / 2 + r, h / 2 + r, fill=(240, 200, 90, 255), outline=(255, 255, 255, 255), width=1)
    draw_suit(b, 3, w / 2, h / 2, r * 1.1, (30, 50, 110, 255))
    return b.small()


# ----------------------------------------------------------------------------
# Buttons

STYLES = {
    # face gradient top, bottom, border, text, text shadow
    "normal": ((255, 210, 96), (220, 132, 26), (122, 66, 8), (255, 255, 255), (120, 58, 0)),
    "hover": ((150, 236, 112), (42, 160, 52), (16, 86, 20), (255, 255, 255), (10, 80, 10)),
    "dimmed": ((206, 206, 204), (164, 164, 162), (128, 128, 126), (116, 116, 114), None),
    "red": ((246, 120, 96), (186, 42, 30), (110, 20, 12), (255, 255, 255), (100, 10, 0)),
    "green": ((140, 220, 110), (50, 150, 50), (20, 86, 20), (255, 255, 255), (10, 70, 10)),
    "blue": ((120, 170, 246), (36, 84, 190), (16, 40, 110), (255, 255, 255), (10, 30, 90)),
    "cream": ((255, 250, 236), (228, 214, 180), (140, 110, 60), (90, 56, 20), None),
    "cream_hover": ((255, 240, 170), (244, 196, 80), (140, 90, 20), (90, 40, 0), None),
}


def label_size_for(h):
    if h >= 36:
        return 17
    if h >= 29:
        return 15
    if h >= 26:
        return 14
    if h >= 23:
        return 13
    return 11


def draw_button(w, h, label, style, matte, radius=None, font_px=None):
    top, bottom, border, tcol, tshadow = STYLES[style]
    r = radius if radius is not None else min(7, h / 3.2)
    b = Big(w, h)
    b.rrect(0, 0, w, h, r, fill=border + (255,))
    b.vgradient(1, 1, w - 1, h - 1, top, bottom, r=max(0, r - 1))
    # glossy upper half
    hl = Big(w, h)
    hl.rrect(2, 1.5, w - 2, h * 0.5, max(0, r - 2), fill=(255, 255, 255, 60 if style != "dimmed" else 30))
    b.im.alpha_composite(hl.im)
    im = b.small()
    # flatten on the known background so the label anti-aliases on the final colours
    base = Image.new("RGBA", im.size, matte + (255,))
    base.alpha_composite(im)
    base.putalpha(cut_alpha(im))
    px = font_px or label_size_for(h)
    f = cjk(px)
    # fit long labels
    while text_size(f, label)[0] > (w - 6) * K and px > 9:
        px -= 1
        f = cjk(px)
    if style == "dimmed":
        draw_text_center(base, label, f, w / 2, h / 2, tcol, shadow=(236, 236, 234), shadow_off=(1, 1))
    else:
        draw_text_center(base, label, f, w / 2, h / 2, tcol, shadow=tshadow)
    return base


# ----------------------------------------------------------------------------
# Avatars

SKINS = [(255, 224, 196), (240, 200, 160), (222, 178, 136), (196, 146, 104), (150, 104, 70)]
HAIRS = [(40, 30, 24), (90, 56, 30), (20, 20, 24), (170, 120, 60), (200, 170, 110), (120, 40, 30),
         (150, 150, 156), (60, 40, 80)]
BGS = [(126, 184, 230), (240, 190, 120), (170, 220, 150), (230, 150, 160), (190, 170, 230), (250, 220, 130),
       (150, 210, 210), (220, 200, 170), (160, 190, 240), (240, 170, 200)]
SHIRTS = [(40, 90, 180), (200, 50, 50), (40, 140, 80), (240, 160, 30), (120, 60, 160), (60, 60, 70),
          (230, 110, 150), (30, 150, 170), (150, 100, 50), (250, 250, 250)]

# index: (female, skin, hair colour, hair style, background, shirt, extra)
AVATARS = [
    (0, 0, 0, "short", 0, 0, ""),
    (1, 0, 1, "long", 3, 6, ""),
    (0, 1, 2, "spiky", 1, 1, ""),
    (1, 1, 0, "bob", 2, 3, ""),
    (0, 2, 3, "side", 4, 2, "glasses"),
    (1, 0, 5, "ponytail", 5, 4, ""),
    (0, 3, 2, "bald", 6, 5, "beard"),
    (1, 2, 4, "long", 7, 7, "glasses"),
    (0, 1, 1, "cap", 8, 3, ""),
    (1, 3, 2, "bun", 9, 1, ""),
    (0, 0, 6, "side", 2, 8, "glasses"),
    (1, 1, 3, "bob", 0, 2, ""),
    (0, 4, 2, "short", 3, 9, ""),
    (1, 0, 7, "ponytail", 6, 0, ""),
    (0, 2, 0, "spiky", 5, 6, "beard"),
    (1, 4, 2, "long", 1, 5, ""),
    (0, 1, 4, "cap", 9, 4, "glasses"),
    (1, 2, 1, "bun", 4, 8, ""),
    (0, 3, 5, "side", 7, 7, ""),
    (1, 1, 6, "bob", 8, 1, "glasses"),
]


def draw_avatar(w, h, idx):
    female, skin_i, hair_i, style, bg_i, shirt_i, extra = AVATARS[idx]
    skin = SKINS[skin_i] + (255,)
    hair = HAIRS[hair_i] + (255,)
    bg = BGS[bg_i]
    shirt = SHIRTS[shirt_i] + (255,)
    b = Big(w, h)
    b.vgradient(0, 0, w, h, tuple(min(255, c + 30) for c in bg), tuple(max(0, c - 40) for c in bg))
    cx = w / 2
    fy = h * 0.44  # face centre
    fw = w * 0.34
    fh = h * 0.36
    # long hair behind the head
    if style in ("long",):
        b.rrect(cx - fw * 1.08, fy - fh * 0.9, cx + fw * 1.08, fy + fh * 1.25, fw * 0.6, fill=hair)
    if style == "ponytail":
        b.ellipse(cx + fw * 0.7, fy - fh * 0.5, cx + fw * 1.35, fy + fh * 0.9, fill=hair)
    # shoulders and shirt
    b.ellipse(cx - w * 0.46, h * 0.78, cx + w * 0.46, h * 1.3, fill=shirt)
    b.rect(cx - fw * 0.28, fy + fh * 0.6, cx + fw * 0.28, h * 0.84, fill=skin)
    if female:
        b.poly([(cx - fw * 0.4, h * 0.8), (cx, h * 0.94), (cx + fw * 0.4, h * 0.8)], fill=skin)
    else:
        b.poly([(cx - fw * 0.3, h * 0.8), (cx - fw * 0.05, h * 0.95), (cx - fw * 0.2, h * 1.0)],
               fill=(255, 255, 255, 255))
        b.poly([(cx + fw * 0.3, h * 0.8), (cx + fw * 0.05, h * 0.95), (cx + fw * 0.2, h * 1.0)],
               fill=(255, 255, 255, 255))
    # ears and face
    er = fw * 0.18
    b.ellipse(cx - fw - er, fy - er, cx - fw + er, fy + er * 1.4, fill=skin)
    b.ellipse(cx + fw - er, fy - er, cx + fw + er, fy + er * 1.4, fill=skin)
    b.ellipse(cx - fw, fy - fh, cx + fw, fy + fh, fill=skin)
    # hair on top
    if style == "short":
        b.d.chord(b.box(cx - fw * 1.05, fy - fh * 1.15, cx + fw * 1.05, fy + fh * 0.35), 180, 360, fill=hair)
    elif style == "spiky":
        pts = []
        for i in range(9):
            t = i / 8
            x = cx - fw * 1.05 + t * fw * 2.1
            y = fy - fh * (1.35 if i % 2 else 0.75) + abs(t - 0.5) * fh * 0.5
            pts.append((x, y))
        b.poly([(cx - fw * 1.05, fy - fh * 0.25)] + pts + [(cx + fw * 1.05, fy - fh * 0.25)], fill=hair)
    elif style == "side":
        b.d.chord(b.box(cx - fw * 1.05, fy - fh * 1.12, cx + fw * 1.05, fy + fh * 0.3), 180, 360, fill=hair)
        b.poly([(cx - fw * 0.9, fy - fh * 0.5), (cx + fw * 0.2, fy - fh * 0.95), (cx + fw * 1.0, fy - fh * 0.4),
                (cx + fw * 1.0, fy - fh * 0.7), (cx, fy - fh * 1.1)], fill=hair)
    elif style == "bald":
        b.d.arc(b.box(cx - fw * 1.02, fy - fh * 0.4, cx + fw * 1.02, fy + fh * 0.6), 160, 200, fill=hair,
                width=int(b.s(fw * 0.3)))
        b.d.arc(b.box(cx - fw * 1.02, fy - fh * 0.4, cx + fw * 1.02, fy + fh * 0.6), 340, 20, fill=hair,
                width=int(b.s(fw * 0.3)))
    elif style == "cap":
        col = (SHIRTS[(shirt_i + 3) % len(SHIRTS)]) + (255,)
        b.d.chord(b.box(cx - fw * 1.08, fy - fh * 1.2, cx + fw * 1.08, fy + fh * 0.2), 180, 360, fill=col)
        b.rrect(cx - fw * 1.1, fy - fh * 0.48, cx + fw * 1.7, fy - fh * 0.3, 2, fill=col)
        b.ellipse(cx - 2, fy - fh * 1.22, cx + 2, fy - fh * 1.1, fill=(255, 255, 255, 255))
    elif style in ("long", "bob", "ponytail", "bun"):
        b.d.chord(b.box(cx - fw * 1.1, fy - fh * 1.15, cx + fw * 1.1, fy + fh * 0.5), 180, 360, fill=hair)
        b.poly([(cx - fw * 1.0, fy - fh * 0.3), (cx - fw * 0.2, fy - fh * 0.9), (cx + fw * 0.6, fy - fh * 0.55),
                (cx + fw * 1.05, fy - fh * 0.2), (cx + fw * 1.05, fy - fh * 0.7), (cx, fy - fh * 1.12),
                (cx - fw * 1.05, fy - fh * 0.7)], fill=hair)
        if style == "bob":
            b.rect(cx - fw * 1.1, fy - fh * 0.4, cx - fw * 0.82, fy + fh * 0.55, fill=hair)
            b.rect(cx + fw * 0.82, fy - fh * 0.4, cx + fw * 1.1, fy + fh * 0.55, fill=hair)
        if style == "bun":
            b.ellipse(cx - fw * 0.42, fy - fh * 1.6, cx + fw * 0.42, fy - fh * 0.9, fill=hair)
    # eyes, brows, nose, mouth
    ey = fy - fh * 0.05
    ex = fw * 0.42
    er = fw * 0.11
    for sx in (-1, 1):
        b.ellipse(cx + sx * ex - er * 1.3, ey - er * 1.3, cx + sx * ex + er * 1.3, ey + er * 1.3, fill=(255, 255, 255, 255))
        b.ellipse(cx + sx * ex - er, ey - er, cx + sx * ex + er, ey + er, fill=(40, 30, 30, 255))
        b.ellipse(cx + sx * ex - er * 0.3 + er * 0.3, ey - er * 0.6, cx + sx * ex + er * 0.4, ey - er * 0.1,
                  fill=(255, 255, 255, 255))
        by = ey - er * 2.6
        b.line([(cx + sx * ex - er * 1.6, by + (0 if female else er * 0.3)), (cx + sx * ex + er * 1.6, by)],
               fill=tuple(max(0, c - 20) for c in hair[:3]) + (255,), width=1.2 if not female else 0.8)
        if female:
            b.line([(cx + sx * (ex + er * 1.3), ey - er * 0.4), (cx + sx * (ex + er * 1.9), ey - er * 1.2)],
                   fill=(40, 30, 30, 255), width=0.7)
    b.line([(cx, ey + fh * 0.12), (cx - fw * 0.06, ey + fh * 0.3), (cx + fw * 0.04, ey + fh * 0.33)],
           fill=tuple(max(0, c - 50) for c in skin[:3]) + (255,), width=0.8)
    my = fy + fh * 0.5
    if female:
        b.d.chord(b.box(cx - fw * 0.28, my - fh * 0.16, cx + fw * 0.28, my + fh * 0.14), 0, 180, fill=(210, 60, 80, 255))
        for sx in (-1, 1):
            b.ellipse(cx + sx * fw * 0.62 - 3, ey + fh * 0.25 - 2, cx + sx * fw * 0.62 + 3, ey + fh * 0.25 + 2,
                      fill=(250, 150, 150, 140))
    else:
        b.d.arc(b.box(cx - fw * 0.3, my - fh * 0.22, cx + fw * 0.3, my + fh * 0.1), 20, 160, fill=(140, 50, 40, 255),
                width=int(b.s(1.2)))
    if extra == "beard":
        b.d.chord(b.box(cx - fw * 0.85, fy - fh * 0.2, cx + fw * 0.85, fy + fh * 1.1), 20, 160, fill=hair)
        b.d.arc(b.box(cx - fw * 0.3, my - fh * 0.22, cx + fw * 0.3, my + fh * 0.1), 20, 160, fill=(240, 240, 240, 255),
                width=int(b.s(1.2)))
    if extra == "glasses":
        gc = (30, 30, 40, 255)
        for sx in (-1, 1):
            b.ellipse(cx + sx * ex - er * 2.3, ey - er * 2.0, cx + sx * ex + er * 2.3, ey + er * 2.0, outline=gc, width=1.1)
        b.line([(cx - ex + er * 2.3, ey), (cx + ex - er * 2.3, ey)], fill=gc, width=1)
    im = b.small()
    prect(im, 0, 0, w - 1, h - 1, outline=(255, 255, 255))
    return im.convert("RGB")


# ----------------------------------------------------------------------------
# Fans and stacks of card backs


def fan_cards(n, back_w, back_h, radius, step):
    """Centres and angles of n backs on an arc, and the bounding box of the fan."""
    cards = []
    xs, ys = [], []
    for i in range(n):
        a = (i - (n - 1) / 2) * step
        rad = math.radians(a)
        cx = math.sin(rad) * radius
        cy = radius - math.cos(rad) * radius
        cards.append((cx, cy, a))
        for dx, dy in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
            x = dx * back_w / 2
            y = dy * back_h / 2
            xs.append(cx + x * math.cos(rad) - y * math.sin(rad))
            ys.append(cy + x * math.sin(rad) + y * math.cos(rad))
    return cards, (min(xs), min(ys), max(xs), max(ys))


def fan_step(w, h, n, back_w, back_h, radius, max_step=8.0):
    """The widest spacing (degrees) up to max_step that keeps the fan inside w x h."""
    step = max_step
    while step > 0.5:
        _, (x0, y0, x1, y1) = fan_cards(n, back_w, back_h, radius, step)
        if x1 - x0 <= w - 3 and y1 - y0 <= h - 3:
            return step
        step -= 0.1
    return None


def draw_fan(w, h, n, back_w, back_h, radius, span=None):
    """A fan of n backs centred in the picture, or in its leftmost span pixels."""
    span = w if span is None else span
    step = fan_step(span, h, n, back_w, back_h, radius)
    assert step is not None, (w, h, n)
    cards, (x0, y0, x1, y1) = fan_cards(n, back_w, back_h, radius, step)
    ox = span / 2 - (x0 + x1) / 2
    oy = h / 2 - (y0 + y1) / 2
    b = Big(w, h)
    big_back = draw_back(back_w * 2, back_h * 2).resize((b.s(back_w), b.s(back_h)), Image.LANCZOS)
    for cx, cy, a in cards:
        rot = big_back.rotate(-a, resample=Image.BICUBIC, expand=True)
        b.im.alpha_composite(rot, (int(b.s(cx + ox) - rot.width / 2), int(b.s(cy + oy) - rot.height / 2)))
    return b.small()


def fit_back(w, h, n, radius, min_step):
    """The largest back (height) whose fan of n still gets at least min_step degrees."""
    for back_h in range(h - 3, 20, -1):
        back_w = round(back_h * 0.72)
        st = fan_step(w, h, n, back_w, back_h, radius)
        if st is not None and st >= min_step:
            return back_w, back_h
    raise AssertionError((w, h, n))


def draw_stack(w, h, n, dx, dy):
    bw = w - dx * (n - 1) - 2
    bh = h - dy * (n - 1) - 2
    back = draw_back(bw, bh)
    im = canvas(w, h)
    for i in range(n):
        im.alpha_composite(back, ((1 + dx * i) * K, (1 + dy * (n - 1 - i)) * K))
    return im


# ----------------------------------------------------------------------------
# Bubbles, marks, icons


def draw_bubble(w, h, direction, text):
    """A speech bubble whose tail points left, right or up towards its seat."""
    b = Big(w, h)
    edge = (60, 60, 70, 255)
    fill = (255, 255, 250, 255)
    t = 16  # room for the tail
    if direction == "left":
        body = (t, 4, w - 3, h - 4)
        tail = [(t + 8, h * 0.45), (2, h * 0.62), (t + 14, h * 0.64)]
    elif direction == "right":
        body = (3, 4, w - t, h - 4)
        tail = [(w - t - 8, h * 0.45), (w - 2, h * 0.62), (w - t - 14, h * 0.64)]
    else:
        body = (3, t, w - 3, h - 3)
        tail = [(w * 0.38, t + 8), (w * 0.3, 2), (w * 0.55, t + 8)]
    x0, y0, x1, y1 = body
    # outline: a slightly larger copy in the edge colour
    b.ellipse(x0 - 1.5, y0 - 1.5, x1 + 1.5, y1 + 1.5, fill=edge)
    grow = []
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    for (px, py) in tail:
        vx, vy = px - cx, py - cy
        l = math.hypot(vx, vy) or 1
        grow.append((px + vx / l * 2.2, py + vy / l * 2.2))
    b.poly(grow, fill=edge)
    b.ellipse(x0, y0, x1, y1, fill=fill)
    b.poly(tail, fill=fill)
    im = b.small()
    base = Image.new("RGBA", im.size, FELT + (255,))
    base.alpha_composite(im)
    base.putalpha(cut_alpha(im))
    f = cjk(34 if len(text) == 1 else 28)
    draw_text_center(base, text, f, cx, cy, (200, 30, 30) if text != "过" else (40, 60, 150),
                     shadow=(210, 210, 200))
    return base


def draw_badge(w, h, text, top, bottom, edge, text_col, font_path=SANS_BOLD, px=20):
    b = Big(w, h)
    b.rrect(0, 0, w, h, h / 2, fill=edge + (255,))
    b.vgradient(1, 1, w - 1, h - 1, top, bottom, r=h / 2 - 1)
    hl = Big(w, h)
    hl.rrect(3, 1.5, w - 3, h * 0.48, h / 3, fill=(255, 255, 255, 70))
    b.im.alpha_composite(hl.im)
    im = b.small()
    base = Image.new("RGBA", im.size, FELT + (255,))
    base.alpha_composite(im)
    base.putalpha(cut_alpha(im))
    f = font(font_path, px)
    draw_text_center(base, text, f, w / 2, h / 2, text_col, shadow=edge)
    return base


def draw_ace_marker(w, h, suit):
    """A small card: the ace of clubs or spades, marking the hidden side."""
    b = Big(w, h)
    b.rrect(0, 0, w, h, 5, fill=GOLD_DARK + (255,))
    b.rrect(1, 1, w - 1, h - 1, 4, fill=(255, 250, 232, 255))
    b.rrect(3, 3, w - 3, h - 3, 3, outline=GOLD + (255,), width=1)
    draw_suit(b, suit, w / 2, h * 0.56, h * 0.42, BLACK + (255,))
    im = b.small()
    f = font(SANS_BOLD, 15)
    draw_text(im, "A", f, 6, 3, BLACK)
    sb = Big(12, 12)
    draw_suit(sb, suit, 6, 6, 10, BLACK + (255,))
    im.alpha_composite(sb.small(), ((w - 17) * K, 6 * K))
    return im


def draw_handshake(w, h):
    b = Big(w, h)
    skin = (250, 206, 160, 255)
    skin2 = (238, 186, 136, 255)
    edge = (150, 96, 56, 255)
    # sleeves coming in from both sides
    b.rrect(-4, h * 0.3, 14, h * 0.8, 3, fill=(40, 90, 180, 255))
    b.rrect(w - 14, h * 0.2, w + 4, h * 0.7, 3, fill=(200, 60, 50, 255))
    # the right hand from the right, underneath
    b.rrect(w * 0.3, h * 0.2, w - 12, h * 0.62, 9, fill=edge)
    b.rrect(w * 0.3 + 1, h * 0.2 + 1, w - 13, h * 0.62 - 1, 8, fill=skin2)
    # the left hand from the left, on top, its fingers wrapped round
    b.rrect(12, h * 0.36, w * 0.72, h * 0.8, 9, fill=edge)
    b.rrect(13, h * 0.36 + 1, w * 0.72 - 1, h * 0.8 - 1, 8, fill=skin)
    for i in range(3):
        x = w * (0.46 + 0.08 * i)
        b.line([(x, h * 0.44), (x, h * 0.72)], fill=edge, width=1)
    # the thumb over the top
    b.rrect(w * 0.3, h * 0.16, w * 0.56, h * 0.34, 4, fill=edge)
    b.rrect(w * 0.3 + 1, h * 0.16 + 1, w * 0.56 - 1, h * 0.34 - 1, 3, fill=skin)
    return b.small()


def draw_clock_icon(b, cx, cy, r):
    b.ellipse(cx - r * 0.95 - r * 0.35, cy - r * 1.05, cx - r * 0.25, cy - r * 0.35, fill=(230, 60, 50, 255))
    b.ellipse(cx + r * 0.25, cy - r * 1.05, cx + r * 0.95 + r * 0.35, cy - r * 0.35, fill=(230, 60, 50, 255))
    b.ellipse(cx - r, cy - r, cx + r, cy + r, fill=(200, 40, 40, 255))
    b.ellipse(cx - r * 0.82, cy - r * 0.82, cx + r * 0.82, cy + r * 0.82, fill=(255, 255, 250, 255))
    for i in range(12):
        a = math.radians(i * 30)
        b.line([(cx + math.sin(a) * r * 0.62, cy - math.cos(a) * r * 0.62),
                (cx + math.sin(a) * r * 0.74, cy - math.cos(a) * r * 0.74)], fill=(60, 60, 60, 255), width=0.8)
    b.line([(cx, cy), (cx, cy - r * 0.55)], fill=(30, 30, 30, 255), width=1.4)
    b.line([(cx, cy), (cx + r * 0.4, cy + r * 0.12)], fill=(30, 30, 30, 255), width=1.4)


# ----------------------------------------------------------------------------
# Window design pictures


def felt_background(w, h, light, mid, dark, seed_ring=True):
    # a smooth lighter oval under the play area, darker towards the edges
    small_w, small_h = w // 8, h // 8
    im = Image.new("RGB", (small_w, small_h), dark)
    d = ImageDraw.Draw(im)
    steps = 24
    for i in range(steps):
        t = i / (steps - 1)
        col = tuple(int(round(dk + (lt - dk) * t)) for dk, lt in zip(dark, light))
        rx = small_w * (0.75 - 0.45 * t)
        ry = small_h * (0.72 - 0.42 * t)
        cx, cy = small_w / 2, small_h * 0.5
        d.ellipse([cx - rx, cy - ry, cx + rx, cy + ry], fill=col)
    im = im.filter(ImageFilter.GaussianBlur(4)).resize((w * K, h * K), Image.BICUBIC)
    # a fine weave so the felt does not look flat
    px = im.load()
    for y in range(h * K):
        for x in range(0, w * K):
            if (x + y) // K % 4 == 0:
                r, g, b_ = px[x, y]
                px[x, y] = (max(0, r - 5), max(0, g - 5), max(0, b_ - 5))
    if seed_ring:
        b = Big(w, h)
        b.ellipse(w * 0.16, h * 0.2, w * 0.84, h * 0.8, outline=tuple(min(255, c + 28) for c in mid) + (150,), width=2)
        im = im.convert("RGBA")
        im.alpha_composite(b.small())
        im = im.convert("RGB")
    return im


def wood_bar(w, h, top_edge_at_bottom):
    b = Big(w, h)
    b.vgradient(0, 0, w, h, BAR_LIGHT, BAR_DARK) if not top_edge_at_bottom else b.vgradient(0, 0, w, h, BAR_DARK,
                                                                                             BAR_LIGHT)
    # grain lines
    for i in range(0, h, 7):
        y = i + 3
        b.line([(0, y), (w, y + 2)], fill=(0, 0, 0, 22), width=1)
    im = b.small().convert("RGB")
    if top_edge_at_bottom:
        prect(im, 0, 0, w, 0, fill=GOLD)
        prect(im, 0, 1, w, 1, fill=GOLD_DARK)
    else:
        prect(im, 0, h - 1, w, h - 1, fill=GOLD)
        prect(im, 0, h - 2, w, h - 2, fill=GOLD_DARK)
    return im


def inset(im, x0, y0, x1, y1, r=6, fill=(28, 16, 10), alpha=200):
    layer = Big(im.width // K, im.height // K)
    layer.rrect(x0, y0, x1, y1, r, fill=(GOLD_DARK + (200,)))
    layer.rrect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, r - 1, fill=fill + (alpha,))
    out = im.convert("RGBA")
    out.alpha_composite(layer.small())
    return out.convert("RGB")


def draw_top_bar():
    w, h = 1024, 96
    im = wood_bar(w, h, False)
    # one panel per opponent: avatar at (7, 15) 70 x 62, name lines from x 165
    for left in (7, 350, 693):
        im = inset(im, left - 4, 9, left + 330, 84, r=8, fill=CREAM, alpha=235)
        im = inset(im, left - 2, 12, left + 73, 80, r=4, fill=(12, 8, 6), alpha=255)
    return im


def draw_bottom_bar():
    w, h = 1024, 117
    im = wood_bar(w, h, True)
    top = 651
    im = inset(im, 5, 668 - top - 5, 100, 758 - top + 5 if 758 - top + 5 < h else h - 2, r=6, fill=(12, 8, 6), alpha=255)
    im = inset(im, 172, 692 - top, 302, h - 6, r=6, fill=CREAM, alpha=235)
    im = inset(im, 306, 690 - top, 626, h - 4, r=6, fill=CREAM, alpha=235)
    im = inset(im, 640, 694 - top, 920, h - 2, r=6)
    im = inset(im, 930, 676 - top, 1022, h - 2, r=6, fill=(12, 8, 6), alpha=255)
    return im


def draw_location_strip():
    w, h = 394, 39
    b = Big(w, h, BAR + (255,))
    b.rrect(0, 0, w, h, 8, fill=GOLD_DARK + (255,))
    b.vgradient(1, 1, w - 1, h - 1, (92, 60, 36), (40, 24, 14), r=7)
    b.line([(124, 6), (124, h - 6)], fill=GOLD_DARK + (255,), width=1)
    return b.small().convert("RGB")


def draw_skin():
    # 46 x 220: corners 8 x 20 at the top and 8 x 8 at the bottom, edges between
    w, h = 46, 220
    im = canvas(w, h, BAR_DARK, mode="RGB")
    for y in range(20):
        t = y / 19
        col = tuple(int(round(a + (b - a) * t)) for a, b in zip((120, 82, 48), BAR))
        prect(im, 0, y, w - 1, y, fill=col)
    prect(im, 0, 0, w - 1, 0, fill=GOLD)
    prect(im, 0, 19, w - 1, 19, fill=BAR_DARK)
    # sides: a light outer line, wood, a dark inner line
    for x0 in (0, 38):
        prect(im, x0, 20, x0 + 7, 211, fill=BAR)
    prect(im, 0, 0, 0, h - 1, fill=GOLD)
    prect(im, 45, 0, 45, h - 1, fill=GOLD_DARK)
    prect(im, 7, 20, 7, 211, fill=BAR_DARK)
    prect(im, 38, 20, 38, 211, fill=BAR_DARK)
    prect(im, 0, 212, w - 1, h - 1, fill=BAR)
    prect(im, 0, 212, w - 1, 212, fill=BAR_DARK)
    prect(im, 0, h - 1, w - 1, h - 1, fill=GOLD_DARK)
    prect(im, 0, 0, 0, h - 1, fill=GOLD)
    return im


def draw_frame_button(kind, state):
    w, h = 26, 16
    styles = {
        "normal": ((130, 90, 56), (86, 54, 30), (210, 200, 190)),
        "hover": ((230, 120, 90) if kind == "close" else (150, 190, 240),
                  (190, 50, 30) if kind == "close" else (60, 110, 190), (255, 255, 255)),
        "pressed": ((150, 30, 20) if kind == "close" else (40, 80, 150),
                    (200, 70, 50) if kind == "close" else (80, 130, 210), (240, 240, 240)),
    }
    top, bot, glyph = styles[state]
    b = Big(w, h)
    b.rrect(0, 0, w, h, 3, fill=BAR_DARK + (255,))
    b.vgradient(1, 1, w - 1, h - 1, top, bot, r=2)
    g = glyph + (255,)
    cx, cy = w / 2 + (0.5 if state == "pressed" else 0), h / 2 + (0.5 if state == "pressed" else 0)
    if kind == "close":
        b.line([(cx - 4, cy - 4), (cx + 4, cy + 4)], fill=g, width=1.8)
        b.line([(cx - 4, cy + 4), (cx + 4, cy - 4)], fill=g, width=1.8)
    else:
        b.rect(cx - 5, cy + 2, cx + 5, cy + 4, fill=g)
    return b.small().convert("RGB")


def draw_time_img():
    w, h = 81, 38
    b = Big(w, h)
    b.rrect(0, 0, w, h, 9, fill=(90, 50, 20, 255))
    b.vgradient(1, 1, w - 1, h - 1, (255, 226, 140), (230, 160, 50), r=8)
    draw_clock_icon(b, 24, 20, 13)
    b.rrect(46, 5, 76, 33, 5, fill=(110, 70, 30, 255))
    b.rrect(47, 6, 75, 32, 4, fill=(255, 255, 246, 255))
    return b.small()


def draw_bird():
    w, h = 82, 80
    b = Big(w, h)
    b.vgradient(0, 0, w, h, (54, 34, 20), (30, 18, 10), r=6)
    body = (250, 190, 40, 255)
    b.ellipse(14, 28, 62, 68, fill=body)
    b.ellipse(38, 14, 66, 42, fill=body)
    b.poly([(64, 26), (78, 30), (64, 34)], fill=(240, 110, 30, 255))
    b.ellipse(53, 22, 59, 28, fill=(255, 255, 255, 255))
    b.ellipse(55, 23.5, 58, 26.5, fill=(20, 20, 20, 255))
    b.poly([(20, 44), (42, 40), (36, 60), (22, 58)], fill=(230, 150, 20, 255))
    b.poly([(14, 46), (2, 40), (8, 52), (16, 56)], fill=(230, 150, 20, 255))
    b.line([(32, 68), (30, 76)], fill=(240, 110, 30, 255), width=2)
    b.line([(44, 68), (46, 76)], fill=(240, 110, 30, 255), width=2)
    b.ellipse(41, 45, 47, 51, fill=(250, 120, 120, 200))
    return b.small().convert("RGB")


def draw_wealth_icon():
    w, h = 44, 40
    b = Big(w, h)
    coin = (244, 196, 60, 255)
    edge = (170, 110, 20, 255)
    for i in range(4):
        y = 30 - i * 6
        b.ellipse(4, y - 5, 30, y + 7, fill=edge)
        b.ellipse(4, y - 6, 30, y + 5, fill=coin)
    b.ellipse(16, 4, 42, 30, fill=edge)
    b.ellipse(17, 4, 41, 28, fill=(255, 220, 90, 255))
    im = b.small()
    base = Image.new("RGBA", im.size, FELT + (255,))
    base.alpha_composite(im)
    base.putalpha(cut_alpha(im))
    draw_text_center(base, "×", font(SANS_BOLD, 18), 29, 16, (150, 30, 10))
    return base


def draw_shuffle_panel():
    # behind the seat-change caption, which starts 6 pixels below its top
    w, h = 160, 28
    b = Big(w, h)
    b.rrect(0, 0, w, h, 8, fill=GOLD + (255,))
    b.vgradient(1, 1, w - 1, h - 1, (255, 250, 228), (242, 226, 188), r=7)
    return b.small()


def draw_wild_frame():
    w, h = 86, 118
    b = Big(w, h)
    b.rrect(0, 0, w, h, 6, fill=(255, 200, 40, 255))
    b.rrect(3, 3, w - 3, h - 3, 4, fill=(0, 0, 0, 0))
    # clear the middle (the card shows through)
    b.im.paste((0, 0, 0, 0), tuple(b.box(3, 3, w - 3, h - 3)))
    b.rrect(1, 1, w - 1, h - 1, 5, outline=(200, 80, 20, 255), width=0.8)
    im = b.small()
    return im


def dialog_background(w, h, title=None):
    # square outside: the dialogs are plain rectangular windows
    im = canvas(w, h, PANEL_EDGE, mode="RGB")
    prect(im, 1, 1, w - 2, h - 2, fill=GOLD)
    prect(im, 2, 2, w - 3, h - 3, fill=PANEL_BODY)
    if title is not None:
        for y in range(2, 28):
            t = (y - 2) / 25
            col = tuple(int(round(a + (b - a) * t)) for a, b in zip((128, 86, 48), (84, 50, 26)))
            prect(im, 2, y, w - 3, y, fill=col)
        prect(im, 2, 28, w - 3, 28, fill=GOLD_DARK)
        draw_text(im, title, cjk(14), 12, 6, (255, 240, 200), shadow=(40, 20, 10))
    return im


def message_picture(w, h, lines, px, color=(110, 40, 20), bg=None):
    bg = bg or PANEL_BODY
    im = canvas(w, h, bg, mode="RGB")
    f = cjk(px)
    total = len(lines)
    for i, s in enumerate(lines):
        cy = h * (i + 0.5) / total
        draw_text_center(im, s, f, w / 2, cy, color)
    return im


def draw_icon(size):
    b = Big(size, size)
    b.rrect(0, 0, size, size, size * 0.2, fill=(14, 80, 44, 255))
    b.rrect(1, 1, size - 1, size - 1, size * 0.18, fill=FELT_LIGHT + (255,))
    k = size / 32
    # two cards, the black aces
    for i, (dx, ang, suit) in enumerate(((-4, -12, 1), (4, 12, 3))):
        c = Big(14, 19)
        c.rrect(0, 0, 14, 19, 2, fill=(120, 120, 120, 255))
        c.rrect(0.5, 0.5, 13.5, 18.5, 2, fill=(255, 255, 250, 255))
        draw_suit(c, suit, 7, 10, 9, BLACK + (255,))
        rot = c.im.resize((int(b.s(14 * k)), int(b.s(19 * k))), Image.LANCZOS).rotate(-ang, Image.BICUBIC, expand=True)
        b.im.alpha_composite(rot, (int(b.s(size / 2 + dx * k) - rot.width / 2), int(b.s(size / 2) - rot.height / 2)))
    return b.small()


# ----------------------------------------------------------------------------
# The resource set


def build(root):
    out = Writer(root)

    # 1: handshake
    out.res(1, draw_handshake(50, 45), size=(50, 45))

    # card faces, full size: id = face code
    for face in list(range(3, 19)) + [r + 16 * s for s in (1, 2, 3) for r in range(3, 16)]:
        if face == 18:
            im = draw_back(86, 118)
        else:
            im = draw_card(86, 118, face)
        out.res(face, im, size=(86, 118))

    # reduced card faces: each suit 13 consecutive ids, ace and two first
    for s in range(4):
        for r in range(3, 16):
            rid = 300 + 13 * s + r if r <= 13 else 287 + 13 * s + r
            out.res(rid, draw_card(72, 95, r + 16 * s), size=(72, 95))
    out.res(353, draw_card(72, 95, 16), size=(72, 95))
    out.res(354, draw_card(72, 95, 17), size=(72, 95))

    # black-ace markers
    out.res(70, draw_ace_marker(60, 82, 1), size=(60, 82))
    out.res(71, draw_ace_marker(60, 82, 3), size=(60, 82))

    # stacks of backs
    out.res(80, draw_stack(82, 113, 3, 3, 3), size=(82, 113))
    out.res(81, draw_stack(88, 102, 4, 6, 4), size=(88, 102))
    out.res(82, draw_stack(81, 105, 5, 3, 2), size=(81, 105))

    # small fans of 1..6 backs
    fan_sizes = [(78, 103), (91, 107), (104, 111), (116, 115), (129, 119), (142, 123)]
    for n, (w, h) in enumerate(fan_sizes, start=1):
        bw, bh = fit_back(w, h, n, 220, 5.0)
        out.res(129 + n, draw_fan(w, h, n, bw, bh, 220), size=(w, h))

    # fans for 1..20 cards, one back size for all so the fan shrinks evenly.
    # The table shows them unstretched from the picture's left edge, and the
    # right-hand seat's fan starts 175 px before the right edge of an 800-px
    # table, so each fan keeps to the leftmost 170 px: the backs keep the size
    # they have in a fan as wide as the picture, the cards lie closer instead.
    bw, bh = fit_back(216, 162, 20, 190, 2.2)
    for n in range(1, 21):
        out.res(259 + n, draw_fan(216, 162, n, bw, bh, 190, span=170), size=(216, 162))

    # table buttons (AnNiu): send, then label pairs normal/hover
    out.res(150, draw_button(48, 30, "发送", "normal", BAR), size=(48, 30))
    out.res(151, draw_button(48, 30, "发送", "hover", BAR), size=(48, 30))
    labels = ["聊天", "开始", "继续", "设置", "隐藏", "战绩", "历史", "规则", "退出"]
    for i, s in enumerate(labels):
        out.res(152 + 2 * i, draw_button(55, 31, s, "normal", BAR), size=(55, 31))
        out.res(153 + 2 * i, draw_button(55, 31, s, "hover", BAR), size=(55, 31))
        out.res(283 + 2 * i, draw_button(43, 24, s, "normal", BAR), size=(43, 24))
        out.res(284 + 2 * i, draw_button(43, 24, s, "hover", BAR), size=(43, 24))

    # dialog buttons
    out.res(170, draw_button(67, 27, "确定", "normal", PANEL), size=(67, 27))
    out.res(171, draw_button(67, 27, "确定", "hover", PANEL), size=(67, 27))
    out.res(172, draw_button(67, 27, "取消", "normal", PANEL), size=(67, 27))
    out.res(173, draw_button(67, 27, "取消", "hover", PANEL), size=(67, 27))
    out.res(174, draw_button(67, 27, "关闭", "red", PANEL), size=(67, 27))
    out.res(175, draw_button(67, 27, "开启", "green", PANEL), size=(67, 27))
    blue = draw_button(67, 27, "蓝底", "blue", PANEL)
    out.res(176, blue, size=(67, 27))
    out.res(177, blue, size=(67, 27))

    # play buttons: normal, hover, dimmed
    for i, s in enumerate(["出牌", "提示", "过"]):
        for j, st in enumerate(["normal", "hover", "dimmed"]):
            out.res(178 + 3 * i + j, draw_button(66, 38, s, st, FELT), size=(66, 38))
    # the right-hand column: normal and dimmed
    for i, s in enumerate(["排序", "上一轮", "恢复"]):
        out.res(187 + 2 * i, draw_button(62, 25, s, "normal", FELT), size=(62, 25))
        out.res(188 + 2 * i, draw_button(62, 25, s, "dimmed", FELT), size=(62, 25))

    # pass bubbles for positions 1 (left), 2 (top), 3 (right)
    out.res(232, draw_bubble(135, 81, "left", "过"), size=(135, 81))
    out.res(235, draw_bubble(115, 83, "up", "过"), size=(115, 83))
    out.res(238, draw_bubble(135, 81, "right", "过"), size=(135, 81))
    out.res(512, draw_bubble(135, 81, "left", "亮牌"), size=(135, 81))
    out.res(515, draw_bubble(135, 81, "right", "亮牌"), size=(135, 81))
    out.res(516, draw_bubble(115, 83, "up", "亮牌"), size=(115, 83))

    # avatars
    for i in range(20):
        size = (87, 92) if i == 1 else (85, 90)
        out.res(240 + i, draw_avatar(size[0], size[1], i), size=size)

    # ready marks and place labels
    ok_cols = [((150, 236, 112), (40, 150, 50), (14, 80, 20)), ((255, 214, 100), (226, 140, 30), (120, 64, 8)),
               ((130, 190, 250), (40, 100, 200), (16, 44, 110))]
    for i, (t, bt, e) in enumerate(ok_cols):
        out.res(280 + i, draw_badge(70, 29, "OK", t, bt, e, (255, 255, 255), px=19), size=(70, 29))
    places = [("第一名", (255, 226, 120), (210, 150, 20), (110, 70, 0)),
              ("第二名", (236, 236, 240), (160, 164, 176), (80, 84, 96)),
              ("第三名", (240, 180, 130), (180, 100, 50), (96, 48, 16))]
    for i, (s, t, bt, e) in enumerate(places):
        out.res(360 + i, draw_badge(70, 29, s, t, bt, e, (255, 255, 255), font_path=CJK_FONT, px=15),
                size=(70, 29))

    # bank button, quick-phrase buttons, call buttons
    out.res(450, draw_button(55, 31, "仓库", "normal", BAR), size=(55, 31))
    out.res(451, draw_button(55, 31, "仓库", "hover", BAR), size=(55, 31))
    out.res(506, draw_button(57, 13, "快捷语1", "cream", BAR, radius=3, font_px=11), size=(57, 13))
    out.res(507, draw_button(57, 13, "快捷语2", "cream", BAR, radius=3, font_px=11), size=(57, 13))
    out.res(508, draw_button(57, 13, "快捷语1", "cream_hover", BAR, radius=3, font_px=11), size=(57, 13))
    out.res(509, draw_button(57, 13, "快捷语2", "cream_hover", BAR, radius=3, font_px=11), size=(57, 13))
    out.res(510, draw_button(66, 38, "放弃", "hover", FELT), size=(66, 38))
    out.res(511, draw_button(66, 38, "放弃", "normal", FELT), size=(66, 38))
    out.res(513, draw_button(66, 38, "亮牌", "hover", FELT), size=(66, 38))
    out.res(514, draw_button(66, 38, "亮牌", "normal", FELT), size=(66, 38))

    assert len(out.ids) == 244, len(out.ids)

    # ---- window design pictures
    # The felt is soft shading without an edge: at large scales the single
    # set's picture, scaled with filtering, looks the same, and a double
    # would add 1.6 MB to the program.
    if K == 1:
        green = felt_background(1024, 768, FELT_LIGHT, FELT, FELT_DARK)
        out.design("Pic2", green)
        out.design("pic3", green)
        out.design("pic4", felt_background(1024, 768, BLUE_FELT_LIGHT, BLUE_FELT, BLUE_FELT_DARK))
    out.design("imgDinglan", draw_top_bar())
    out.design("imgDilan", draw_bottom_bar())
    out.design("imgLocation", draw_location_strip())
    out.design("Skin", draw_skin())
    for kind, name in (("close", "ImgClose"), ("min", "ImgMin")):
        for i, st in enumerate(("normal", "hover", "pressed"), start=1):
            out.design("%s%d" % (name, i), draw_frame_button(kind, st))
    out.design("Time_Img", draw_time_img(), matte=FELT)
    out.design("Bird", draw_bird())
    out.design("Imgwealth", draw_wealth_icon(), matte=FELT)
    out.design("imgQmkuang", draw_wild_frame(), matte=CARD_WHITE)
    out.design("ImgShuffle", draw_shuffle_panel(), matte=FELT)
    out.design("Icon", draw_icon(32), matte=FELT)
    out.design("Icon64", draw_icon(64), matte=FELT)

    out.design("frmExit", dialog_background(300, 150, "退出"))
    out.design("Image_exit1", message_picture(195, 36, ["您确定要离开游戏吗？"], 15))
    out.design("Image_exit2", message_picture(286, 44, ["游戏正在进行中，现在离开", "您确定要离开吗？"], 14))
    out.design("frmOtherExit", dialog_background(320, 170, "提示"))
    out.design("ChuPai", message_picture(220, 64, ["出牌非法", "请重新选择要出的牌"], 16, color=(180, 30, 20)))
    vos = dialog_background(220, 280, "设置")
    for i, s in enumerate(["背景音乐", "游戏音效", "提示语音", "桌面背景"]):
        draw_text(vos, s, cjk(14), 28, 57 + 42 * i + 7, (90, 56, 20))
    out.design("VosSet", vos)
    out.design("Score", dialog_background(480, 360, "本局结算"))
    out.design("Hero", dialog_background(420, 360, "历史战绩"))
    out.design("rule", dialog_background(420, 360, "游戏规则"))
    # The player card: field names at the left of the nine values (Inf(i) at
    # left 70, top 10 + 22i); the server fixes no meaning for the two values
    # and the two counters in the middle, so they carry neutral names.
    info = dialog_background(180, 220)
    for i, s in enumerate(["昵称", "性别", "头衔", "数值A", "数值B", "资料1", "资料2", "胜局", "负局"]):
        draw_text(info, s + "：", cjk(13), 12, 10 + 22 * i + 3, (90, 56, 20))
    out.design("Information", info)
    out.design("frmSelect", dialog_background(260, 200, "请选择出牌方式"))
    out.design("frmReconnect", dialog_background(300, 120, "网络连接"))
    out.design("Talk", dialog_background(300, 200, "聊天记录"))
    out.design("huifu", dialog_background(240, 220, "快捷语"))
    for i, st in enumerate(("normal", "hover")):
        out.design("DialogClose%d" % (i + 1), draw_frame_button("close", st))

    # The lobby window (tarnel-lobby without --server): a dialog body with
    # its title, a rule between the practice row and the join rows, and its
    # two buttons normal, hover and dimmed (while a table runs).
    out.design("Lobby", draw_lobby_background(LOBBY_W, LOBBY_H))
    for name, label in (("LobbyPractice", "练习"), ("LobbyJoin", "加入")):
        for i, st in enumerate(("normal", "hover", "dimmed"), start=1):
            out.design("%s%d" % (name, i), draw_button(96, 32, label, st, PANEL))
    return out


# The lobby window's size and the top of the rule between its two parts
# (lobby/window/lobby_window.cpp places its widgets on these).
LOBBY_W, LOBBY_H, LOBBY_RULE = 380, 420, 106


def draw_lobby_background(w, h):
    im = dialog_background(w, h, "Tarnel 游戏大厅")
    prect(im, 16, LOBBY_RULE, w - 17, LOBBY_RULE, fill=GOLD_DARK)
    prect(im, 16, LOBBY_RULE + 1, w - 17, LOBBY_RULE + 1, fill=(255, 252, 240))
    return im


def main():
    global K
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    for K in (1, 2):
        out = build(root)
        print("%dx: %d resources, %d design pictures" % (K, len(out.ids), len(out.designs)))


if __name__ == "__main__":
    main()
