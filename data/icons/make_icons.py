#!/usr/bin/env python3
"""Makes the game's icons: the snake's head, the dark smiling face of the font the page uses,
in the text screen's yellow on black. Writes OUTDIR/ringelix-SIZE.png for each SIZE and
OUTDIR/ringelix.svg; for a SIZE given as maskable-SIZE, OUTDIR/ringelix-maskable-SIZE.png,
an icon that a launcher may cut to a circle or any other shape.

    make_icons.py UNIFONT_HEX OUTDIR SIZE...

The glyph is cropped to its lit rows and drawn at the largest whole-number scale that leaves
a margin of about a sixteenth of the icon on each side, so every font pixel is a square of
whole device pixels and nothing is smoothed. A maskable icon keeps the glyph inside the
circle that every launcher's shape holds, of a radius of two fifths of the icon, its black
running to the edges. The files are made byte for byte the same on every run: no time
stamps, fixed compression."""

import math
import os
import struct
import sys
import zlib

HEAD = 0x263B  # the dark smiling face; code page 437 puts it at byte 2
YELLOW = (0xFF, 0xFF, 0x55)
BLACK = (0x00, 0x00, 0x00)


def glyph_rows(hex_path, point):
    """The glyph's 16 rows of 8 pixels, most significant bit leftmost."""
    key = "%04X" % point
    with open(hex_path, encoding="ascii") as f:
        for line in f:
            code, _, bits = line.strip().partition(":")
            if code.upper() == key:
                if len(bits) != 32:
                    sys.exit("make_icons: U+%s is not an 8x16 glyph in %s" % (key, hex_path))
                return list(bytes.fromhex(bits))
    sys.exit("make_icons: U+%s is not in %s" % (key, hex_path))


def lit_box(rows):
    """The smallest box (left, top, width, height) that holds every lit pixel."""
    lit = [(x, y) for y, row in enumerate(rows) for x in range(8) if row & (0x80 >> x)]
    if not lit:
        sys.exit("make_icons: the glyph is blank")
    xs = [x for x, _ in lit]
    ys = [y for _, y in lit]
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def lit(rows, box, gx, gy):
    left, top, _, _ = box
    return bool(rows[top + gy] & (0x80 >> (left + gx)))


# Of a maskable icon's size, the radius of the circle around its middle that every shape a
# launcher cuts it to holds.
SAFE_RADIUS = 0.4


def placement(size, box, maskable=False):
    """The scale of one font pixel and the glyph's offset in an icon of size pixels."""
    _, _, w, h = box
    if maskable:
        scale = max(1, int(2 * SAFE_RADIUS * size / math.hypot(w, h)))
    else:
        margin = size // 16
        scale = max(1, (size - 2 * margin) // max(w, h))
    return scale, (size - w * scale) // 2, (size - h * scale) // 2


def png(size, rows, box, maskable=False):
    scale, ox, oy = placement(size, box, maskable)
    _, _, w, h = box
    raw = bytearray()
    for y in range(size):
        raw.append(0)  # filter type None for each scanline
        gy = (y - oy) // scale if y >= oy else -1
        for x in range(size):
            gx = (x - ox) // scale if x >= ox else -1
            on = 0 <= gx < w and 0 <= gy < h and lit(rows, box, gx, gy)
            raw.extend(YELLOW if on else BLACK)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def outline(rows, box):
    """The lit pixels' outline as closed loops of corner points, in font pixels: every edge
    of a lit pixel that no other lit pixel shares, chained end to start."""
    _, _, w, h = box
    edges = {}
    for gy in range(h):
        for gx in range(w):
            if lit(rows, box, gx, gy):
                corners = [(gx, gy), (gx + 1, gy), (gx + 1, gy + 1), (gx, gy + 1)]
                for a, b in zip(corners, corners[1:] + corners[:1]):
                    if (b, a) in edges:
                        del edges[(b, a)]
                    else:
                        edges[(a, b)] = True
    following = {}
    for a, b in edges:
        following.setdefault(a, []).append(b)
    loops = []
    while following:
        first = min(following)
        loop, point = [first], first
        while True:
            ends = following[point]
            nxt = ends.pop()
            if not ends:
                del following[point]
            if nxt == first:
                break
            loop.append(nxt)
            point = nxt
        loops.append(loop)
    return loops


def svg(rows, box):
    """A 256x256 view, placed as the 256 px icon: the glyph as one outline path, so that no
    seam shows inside it when it is scaled."""
    scale, ox, oy = placement(256, box)
    path = "".join("M" + "L".join("%d %d" % (ox + x * scale, oy + y * scale) for x, y in loop) + "Z"
                   for loop in outline(rows, box))
    return ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 256 256" width="256"'
            ' height="256" shape-rendering="crispEdges">\n'
            '<rect width="256" height="256" fill="#000000"/>\n'
            '<path fill="#%02X%02X%02X" fill-rule="evenodd" d="%s"/>\n</svg>\n' % (*YELLOW, path))


def main(argv):
    if len(argv) < 4:
        sys.exit("usage: make_icons.py UNIFONT_HEX OUTDIR SIZE...")
    hex_path, outdir, sizes = argv[1], argv[2], argv[3:]
    rows = glyph_rows(hex_path, HEAD)
    box = lit_box(rows)
    os.makedirs(outdir, exist_ok=True)
    for text in sizes:
        maskable = text.startswith("maskable-")
        size = int(text[len("maskable-"):] if maskable else text)
        if not 16 <= size <= 1024:
            sys.exit("make_icons: size %d is outside 16 to 1024" % size)
        name = "ringelix-%s%d.png" % ("maskable-" if maskable else "", size)
        with open(os.path.join(outdir, name), "wb") as f:
            f.write(png(size, rows, box, maskable))
    with open(os.path.join(outdir, "ringelix.svg"), "w", encoding="ascii") as f:
        f.write(svg(rows, box))


if __name__ == "__main__":
    main(sys.argv)
