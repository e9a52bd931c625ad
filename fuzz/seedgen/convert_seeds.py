#!/usr/bin/env python3
"""Writes fuzz/corpus/convert: one seed per pixel format for fuzz_convert, laid out as the
target reads its input (format, palette, size, pixel bytes, then colours and coordinates for the
drawing calls), so that the fuzzer starts from bitmaps of every format with content and drawing
that reaches them. Deterministic: run it again and the files are the same.
Usage: fuzz/seedgen/convert_seeds.py [DIR]"""
import os
import random
import struct
import sys

FORMATS = ["device", "1bit", "4bit", "8bit", "15bit", "16bit", "24bit", "32bit", "custom"]


def seed(index, rng):
    out = bytearray([index])
    if FORMATS[index] == "custom":
        out += bytes([1])  # 32 bits
        out += struct.pack(">III", 0x00FF0000, 0x0000FF00, 0x000000FF)
    out.append(5)  # palette entries
    out += bytes(rng.randrange(256) for _ in range(15))
    out += bytes([13, 7])  # 13 x 7 pixels
    out += bytes(rng.randrange(256) for _ in range(13 * 7 * 4))
    out += struct.pack(">II", 0x00336699, 0x00CC8844)  # pen and brush
    # Coordinates near the bitmap, one at an end of int, and the second format.
    out += bytes([2, 3, 11, 6, 1, 1, 9, 5, 4, 4, 0, 0, 0x7F, 30, 8, 0, 0, 12, 6, 1, 1, 3, 3, 2, 2,
                  8, 8, 6])
    out.append((index + 3) % len(FORMATS))
    return bytes(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "corpus", "convert")
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(20261222)
    for index, name in enumerate(FORMATS):
        with open(os.path.join(folder, name + ".bin"), "wb") as f:
            f.write(seed(index, rng))


if __name__ == "__main__":
    main()
