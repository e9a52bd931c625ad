#!/usr/bin/env python3
"""Writes small files that declare large or costly pictures, for measuring what they cost.

    wide.png     2 MB: 268435456 x 1 pixels, RGBA with 16-bit samples, all zero
    arith.jpg    96 bytes: 16384 x 16384 grey, arithmetic-coded, its data missing
    scans.jpg    ~10 KB: 8192 x 8192 grey, progressive and arithmetic-coded, a DC scan and 999
                 repeated AC scans, their data missing
    rle.bmp      64 bytes: 16384 x 16384, 8-bit RLE, all background

Usage: hostile_files.py FOLDER
"""

import struct
import sys
import zlib
from pathlib import Path


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def wide_png():
    width = 1 << 28
    header = struct.pack(">IIBBBBB", width, 1, 16, 6, 0, 0, 0)
    deflate = zlib.compressobj(9)
    parts = [deflate.compress(b"\0")]  # the row's filter byte
    zeros = bytes(1 << 24)
    for _ in range(width * 8 // len(zeros)):
        parts.append(deflate.compress(zeros))
    parts.append(deflate.flush())
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
            png_chunk(b"IDAT", b"".join(parts)) + png_chunk(b"IEND", b""))


def marker(code, payload=b""):
    return bytes([0xFF, code]) + struct.pack(">H", len(payload) + 2) + payload


def quant_table():
    return marker(0xDB, b"\x00" + bytes([1] * 64))


def frame(code, width, height):
    return marker(code, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00")


def arith_jpg():
    scan = marker(0xDA, b"\x01\x01\x00\x00\x3f\x00")
    return b"\xff\xd8" + quant_table() + frame(0xC9, 16384, 16384) + scan + b"\xff\xd9"


def scans_jpg(side=8192, ac_scans=999):
    """Progressive and arithmetic-coded, so scans need no data: each costs a pass over every
    block of the picture all the same."""
    out = [b"\xff\xd8", quant_table(), frame(0xCA, side, side),
           marker(0xDA, b"\x01\x01\x00\x00\x00\x00")]
    for _ in range(ac_scans):
        out.append(marker(0xDA, b"\x01\x01\x00\x01\x3f\x00"))
    out.append(b"\xff\xd9")
    return b"".join(out)


def rle_bmp():
    width = height = 16384
    palette = bytes(4 * 2)
    pixels = b"\x00\x01"  # end of bitmap: the rest is background
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1, len(pixels), 2835, 2835, 2, 0)
    header = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    return header + info + palette + pixels


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for name, make in [("arith.jpg", arith_jpg), ("scans.jpg", scans_jpg), ("rle.bmp", rle_bmp),
                       ("wide.png", wide_png)]:
        data = make()
        (folder / name).write_bytes(data)
        print(f"{folder / name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
