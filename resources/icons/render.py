#!/usr/bin/env python3
"""Renders the program's pictures from their sources in this folder and its siblings.

    pendrel.svg            -> pendrel-<size>.png for the hicolor sizes (needs rsvg-convert);
                              pendrel-16.svg, drawn on the pixel grid, for 16
    ../glyphs/openfolder.xpm -> ../glyphs/openfolder.png, 32x16: the enabled look, then
                              the disabled look made from it
    ../cursors/linkhand.xpm  -> ../cursors/linkhand.png and linkhand_mask.png, 1-bit

The PNG files are committed; run this only after changing a source. Python's standard
library is enough for the pixel art, so the output does not depend on an image tool.
"""
import os
import struct
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.dirname(HERE)
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def read_xpm(path):
    """The subset of XPM written here: one character a pixel, #RRGGBB or None."""
    text = open(path, encoding='ascii').read()
    strings = []
    for line in text.splitlines():
        line = line.strip()
        if line.startswith('"'):
            strings.append(line[1:line.rindex('"')])
    width, height, ncolors, cpp = (int(v) for v in strings[0].split()[:4])
    if cpp != 1:
        sys.exit(f'{path}: one character a pixel expected')
    colors = {}
    for entry in strings[1:1 + ncolors]:
        key, _, value = entry[0], entry[2], entry[4:].strip()
        if value.lower() == 'none':
            colors[key] = (0, 0, 0, 0)
        else:
            colors[key] = (int(value[1:3], 16), int(value[3:5], 16), int(value[5:7], 16), 255)
    rows = strings[1 + ncolors:1 + ncolors + height]
    if len(rows) != height or any(len(r) != width for r in rows):
        sys.exit(f'{path}: rows do not match {width}x{height}')
    return width, height, [[colors[c] for c in r] for r in rows]


def png(width, height, color_type, bit_depth, packed_rows):
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    header = struct.pack('>IIBBBBB', width, height, bit_depth, color_type, 0, 0, 0)
    raw = b''.join(b'\0' + row for row in packed_rows)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header)
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def write_rgba(path, rows):
    packed = [bytes(c for pixel in row for c in pixel) for row in rows]
    open(path, 'wb').write(png(len(rows[0]), len(rows), 6, 8, packed))


def write_mono(path, bits):
    """bits[y][x] true is black (grey level 0): Qt's bitmaps take black as the set bit."""
    packed = []
    for row in bits:
        value = bytearray((len(row) + 7) // 8)
        for x, black in enumerate(row):
            if not black:
                value[x // 8] |= 0x80 >> (x % 8)
        packed.append(bytes(value))
    open(path, 'wb').write(png(len(bits[0]), len(bits), 0, 1, packed))


def disabled_look(rows):
    """Grey, flattened, with a white edge one pixel below and right: the usual
    look of a glyph on a disabled button."""
    height, width = len(rows), len(rows[0])
    out = [[(0, 0, 0, 0)] * width for _ in range(height)]
    for y in range(height):
        for x in range(width):
            r, g, b, a = rows[y][x]
            if a and (r * 299 + g * 587 + b * 114) < 100000 and y + 1 < height and x + 1 < width:
                out[y + 1][x + 1] = (255, 255, 255, 255)
    for y in range(height):
        for x in range(width):
            r, g, b, a = rows[y][x]
            if a:
                level = 128 + (r * 299 + g * 587 + b * 114) // 1000 * 84 // 255
                out[y][x] = (level, level, level, 255)
    return out


def main():
    for size in ICON_SIZES:
        svg = os.path.join(HERE, f'pendrel-{size}.svg')
        if not os.path.exists(svg):
            svg = os.path.join(HERE, 'pendrel.svg')
        subprocess.run(['rsvg-convert', '-w', str(size), '-h', str(size), svg,
                        '-o', os.path.join(HERE, f'pendrel-{size}.png')], check=True)

    _, _, folder = read_xpm(os.path.join(RESOURCES, 'glyphs', 'openfolder.xpm'))
    grey = disabled_look(folder)
    write_rgba(os.path.join(RESOURCES, 'glyphs', 'openfolder.png'),
               [a + b for a, b in zip(folder, grey)])

    _, _, hand = read_xpm(os.path.join(RESOURCES, 'cursors', 'linkhand.xpm'))
    write_mono(os.path.join(RESOURCES, 'cursors', 'linkhand.png'),
               [[p[3] and p[0] == 0 for p in row] for row in hand])
    write_mono(os.path.join(RESOURCES, 'cursors', 'linkhand_mask.png'),
               [[p[3] != 0 for p in row] for row in hand])


if __name__ == '__main__':
    main()
