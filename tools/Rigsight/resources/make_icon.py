#!/usr/bin/env python3
"""Draws the Rigsight application icon and writes Rigsight.ico.

A monitor on a rounded blue tile, with a green pulse line on its screen: the
program checks whether the machine is fit to play. Fourteen images from 16 to
256 pixels in 32-bit colour (BGRA with alpha); the 256-pixel image is stored
as PNG, the others as bitmaps, as Windows expects. Plain Python, no imaging
library: every pixel is computed from distance functions with one pixel of
soft edge, which gives anti-aliased shapes at every size.

Usage: python3 make_icon.py [OUTPUT]   (default: Rigsight.ico beside this file)
"""
import math
import os
import struct
import sys
import zlib

SIZES = [16, 20, 24, 28, 32, 40, 48, 56, 64, 72, 96, 128, 192, 256]


def rounded_box(px, py, cx, cy, hw, hh, r):
    """Signed distance from (px, py) to a rounded rectangle."""
    qx = abs(px - cx) - hw + r
    qy = abs(py - cy) - hh + r
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def segment(px, py, ax, ay, bx, by):
    """Distance from (px, py) to the segment a-b."""
    dx, dy = bx - ax, by - ay
    t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)
    t = min(1.0, max(0.0, t))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


# Pulse line across the screen, in units of the icon's width.
PULSE = [(0.25, 0.47), (0.38, 0.47), (0.43, 0.36), (0.50, 0.60), (0.56, 0.40),
         (0.60, 0.47), (0.75, 0.47)]


def coverage(distance, pixel):
    """Share of a pixel covered by a shape at this signed distance."""
    return min(1.0, max(0.0, 0.5 - distance / pixel))


def over(dst, colour, alpha):
    """Paints colour with alpha over the premultiplied-free pixel dst."""
    r, g, b, a = dst
    out_a = alpha + a * (1.0 - alpha)
    if out_a <= 0.0:
        return (0.0, 0.0, 0.0, 0.0)
    mix = lambda c, d: (c * alpha + d * a * (1.0 - alpha)) / out_a
    return (mix(colour[0], r), mix(colour[1], g), mix(colour[2], b), out_a)


def draw(size):
    """Rows of (r, g, b, a) floats in 0..1, top row first."""
    pixel = 1.0 / size
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            u, v = (x + 0.5) * pixel, (y + 0.5) * pixel
            p = (0.0, 0.0, 0.0, 0.0)
            # Tile with a vertical gradient.
            shade = 0.55 + 0.45 * (1.0 - v)
            tile = (0.10 * shade, 0.32 * shade, 0.72 * shade)
            p = over(p, tile, coverage(rounded_box(u, v, 0.5, 0.5, 0.47, 0.47, 0.12), pixel))
            # Monitor stand and foot.
            p = over(p, (0.80, 0.84, 0.90), coverage(rounded_box(u, v, 0.5, 0.75, 0.05, 0.07, 0.01), pixel))
            p = over(p, (0.80, 0.84, 0.90), coverage(rounded_box(u, v, 0.5, 0.82, 0.17, 0.035, 0.03), pixel))
            # Bezel and screen.
            p = over(p, (0.86, 0.89, 0.94), coverage(rounded_box(u, v, 0.5, 0.46, 0.36, 0.27, 0.05), pixel))
            p = over(p, (0.05, 0.09, 0.16), coverage(rounded_box(u, v, 0.5, 0.46, 0.31, 0.22, 0.02), pixel))
            # Pulse line, never thinner than about one pixel.
            width = max(0.035, 1.1 * pixel)
            d = min(segment(u, v, *PULSE[i], *PULSE[i + 1]) for i in range(len(PULSE) - 1))
            p = over(p, (0.25, 0.95, 0.45), coverage(d - width / 2.0, pixel))
            row.append(p)
        rows.append(row)
    return rows


def to_bytes(c):
    return max(0, min(255, int(round(c * 255.0))))


def bitmap_image(rows):
    """The icon image as a 32-bit DIB: header, BGRA rows bottom up, AND mask."""
    size = len(rows)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            pixels += bytes((to_bytes(b), to_bytes(g), to_bytes(r), to_bytes(a)))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if to_bytes(a) == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def png_image(rows):
    size = len(rows)
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((to_bytes(r), to_bytes(g), to_bytes(b), to_bytes(a)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    ihdr = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', zlib.compress(bytes(raw), 9)) +
            chunk(b'IEND', b''))


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), 'Rigsight.ico')
    images = []
    for size in SIZES:
        rows = draw(size)
        images.append((size, png_image(rows) if size >= 256 else bitmap_image(rows)))
    directory = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b''
    for size, data in images:
        dim = 0 if size >= 256 else size  # 0 stands for 256
        entries += struct.pack('<BBBBHHII', dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(output, 'wb') as f:
        f.write(directory + entries + b''.join(data for _, data in images))


if __name__ == '__main__':
    main()
