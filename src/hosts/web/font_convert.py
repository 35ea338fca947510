#!/usr/bin/env python3
"""Builds the page's 8x16 font: for every byte of the console, the Unifont glyph of the
character that byte shows (the table in src/hosts/common/cp437.cpp, the one the hosts share),
written as a script that defines rxFont, 256 glyphs of 16 rows, one byte a row, most
significant bit leftmost, in base64."""

import base64
import re
import sys


def cp437_table(path):
    with open(path, encoding="utf-8") as f:
        source = f.read()
    start = source.index("kCp437[256] = {")
    body = source[start:source.index("};", start)]
    points = [int(h, 16) for h in re.findall(r"0x([0-9A-Fa-f]{4})", body)]
    if len(points) != 256:
        sys.exit("font_convert: %s: expected 256 code points, found %d" % (path, len(points)))
    return points


def narrow_glyphs(path):
    glyphs = {}
    with open(path, encoding="ascii") as f:
        for line in f:
            point, _, bits = line.strip().partition(":")
            if len(bits) == 32:  # 16 rows of 8 pixels; wide glyphs have 64 digits
                glyphs[int(point, 16)] = bytes.fromhex(bits)
    return glyphs


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: font_convert.py UNIFONT_HEX CP437_CPP OUT_JS")
    hex_path, table_path, out_path = sys.argv[1:]
    glyphs = narrow_glyphs(hex_path)
    font = bytearray()
    for byte, point in enumerate(cp437_table(table_path)):
        if point not in glyphs:
            sys.exit("font_convert: no 8x16 glyph for U+%04X (byte %d)" % (point, byte))
        font += glyphs[point]
    with open(out_path, "w", encoding="ascii") as f:
        f.write("// Generated from GNU Unifont (GPL-2.0-or-later) by src/hosts/web/font_convert.py.\n")
        f.write('var rxFont = "%s";\n' % base64.b64encode(bytes(font)).decode("ascii"))


if __name__ == "__main__":
    main()
