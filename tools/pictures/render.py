#!/usr/bin/env python3
"""Draws the screens screen_capture wrote as the page draws them: 8x16 glyphs of the page's
font (Unifont, converted by src/hosts/web/font_convert.py) in the page's 16 colours (read
from src/hosts/web/screen.js), one screen pixel a picture pixel. It writes still pictures
(PNG) of the screen shown at given times and an animated one (APNG) of a stretch of time.
The PNG writer is its own, with fixed settings and no time stamps, so that the same screens
give the same bytes.

  render.py FRAMES UNIFONT_HEX SOURCE_DIR OUT_DIR NAME=MS ... NAME=FROM_MS-TO_MS ...
"""

import os
import re
import struct
import sys
import zlib

COLS, ROWS, CELL_W, CELL_H = 80, 25, 8, 16
WIDTH, HEIGHT = COLS * CELL_W, ROWS * CELL_H
FRAME_BYTES = 8 + COLS * ROWS * 3


def page_palette(screen_js):
    """The 16 colours of the page's screen, as the page itself lists them."""
    with open(screen_js, encoding="utf-8") as f:
        match = re.search(r"const PALETTE = \[([^\]]*)\]", f.read())
    colours = [int(h, 16) for h in re.findall(r"0x([0-9a-fA-F]{6})", match.group(1))] \
        if match else []
    if len(colours) != 16:
        sys.exit("render.py: %s: no palette of 16 colours" % screen_js)
    return colours


def page_font(unifont_hex, source_dir):
    """The page's 256 glyphs, 16 bytes each, made as the web build makes them."""
    sys.dont_write_bytecode = True  # nothing written into the source tree
    sys.path.insert(0, os.path.join(source_dir, "src", "hosts", "web"))
    import font_convert
    glyphs = font_convert.narrow_glyphs(unifont_hex)
    table = font_convert.cp437_table(os.path.join(source_dir, "src", "hosts", "common",
                                                  "cp437.cpp"))
    return [glyphs[point] for point in table]


def read_frames(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) % FRAME_BYTES:
        sys.exit("render.py: %s: not whole screens" % path)
    return [(struct.unpack_from("<q", data, k)[0], data[k + 8:k + FRAME_BYTES])
            for k in range(0, len(data), FRAME_BYTES)]


class Painter:
    """Rows of 4-bit palette indices, two pixels a byte, a cell's row made once."""

    def __init__(self, font):
        self.font = font
        self.rows = {}

    def cell(self, ch, fg, bg):
        key = (ch, fg, bg)
        if key not in self.rows:
            rows = []
            for bits in self.font[ch]:
                px = [fg if bits & (0x80 >> col) else bg for col in range(CELL_W)]
                rows.append(bytes((px[c] << 4) | px[c + 1] for c in range(0, CELL_W, 2)))
            self.rows[key] = rows
        return self.rows[key]

    def lines(self, cells, x0, y0, x1, y1):
        """The pixel lines of cells x0..x1-1, y0..y1-1, each with its filter byte."""
        out = []
        for y in range(y0, y1):
            glyph_rows = [self.cell(*cells[(y * COLS + x) * 3:(y * COLS + x) * 3 + 3])
                          for x in range(x0, x1)]
            for r in range(CELL_H):
                out.append(b"\0" + b"".join(g[r] for g in glyph_rows))
        return b"".join(out)


def chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body +
            struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff))


def deflate(data):
    z = zlib.compressobj(9, zlib.DEFLATED, 15, 9, zlib.Z_DEFAULT_STRATEGY)
    return z.compress(data) + z.flush()


def header(palette):
    plte = b"".join(struct.pack(">I", c)[1:] for c in palette)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 4, 3, 0, 0, 0)),
            chunk(b"PLTE", plte))


def still(painter, palette, cells):
    sig_ihdr, plte = header(palette)
    return (sig_ihdr + plte + chunk(b"IDAT", deflate(painter.lines(cells, 0, 0, COLS, ROWS))) +
            chunk(b"IEND", b""))


def changed_box(before, after):
    """The cells that differ, as x0, y0, x1, y1; None when none does."""
    xs, ys = [], []
    for k in range(COLS * ROWS):
        if before[k * 3:k * 3 + 3] != after[k * 3:k * 3 + 3]:
            xs.append(k % COLS)
            ys.append(k // COLS)
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1) if xs else None


def animation(painter, palette, frames, start_ns, end_ns):
    """Each screen shown from start to end as a frame of its own time; after the first, only
    the cells that changed. It plays on in a loop."""
    shown = [f for f in frames if start_ns <= f[0] < end_ns]
    before = [f for f in frames if f[0] < start_ns]
    if before:
        shown.insert(0, (start_ns, before[-1][1]))
    if not shown:
        sys.exit("render.py: no screen from %d to %d ms" % (start_ns // 10**6, end_ns // 10**6))
    sig_ihdr, plte = header(palette)
    parts, seq = [], 0
    last = None
    for k, (t, cells) in enumerate(shown):
        until = shown[k + 1][0] if k + 1 < len(shown) else end_ns
        delay_ms = until // 10**6 - t // 10**6
        box = (0, 0, COLS, ROWS) if last is None else changed_box(last, cells)
        x0, y0, x1, y1 = box
        fctl = struct.pack(">IIIIIHHBB", seq, (x1 - x0) * CELL_W, (y1 - y0) * CELL_H,
                           x0 * CELL_W, y0 * CELL_H, delay_ms, 1000, 0, 0)
        parts.append(chunk(b"fcTL", fctl))
        seq += 1
        data = deflate(painter.lines(cells, x0, y0, x1, y1))
        if last is None:
            parts.append(chunk(b"IDAT", data))
        else:
            parts.append(chunk(b"fdAT", struct.pack(">I", seq) + data))
            seq += 1
        last = cells
    actl = chunk(b"acTL", struct.pack(">II", len(shown), 0))
    return sig_ihdr + actl + plte + b"".join(parts) + chunk(b"IEND", b"")


def main():
    if len(sys.argv) < 6:
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    frames_path, unifont_hex, source_dir, out_dir = sys.argv[1:5]
    palette = page_palette(os.path.join(source_dir, "src", "hosts", "web", "screen.js"))
    painter = Painter(page_font(unifont_hex, source_dir))
    frames = read_frames(frames_path)
    os.makedirs(out_dir, exist_ok=True)
    for wanted in sys.argv[5:]:
        name, _, when = wanted.partition("=")
        if "-" in when:
            start, end = (int(t) * 10**6 for t in when.split("-"))
            picture = animation(painter, palette, frames, start, end)
        else:
            at = int(when) * 10**6
            shown = [cells for t, cells in frames if t <= at]
            if not shown:
                sys.exit("render.py: no screen at %s ms" % when)
            picture = still(painter, palette, shown[-1])
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(picture)


if __name__ == "__main__":
    main()
