#!/usr/bin/env python3
"""Writes fuzz/corpus/png_diff: small PNG files in the shapes the fast PNG path decodes, each
with a twist of the file's structure that its chunk and stream handling must take as libpng
does (every filter type, odd sizes, IDAT data split into many chunks or single bytes, a small
deflate window, stored blocks, transparency, chunks after the picture data, data after the
stream's end, an unterminated stream). Deterministic: run it again and the files are the same.
Usage: fuzz/seedgen/png_diff_seeds.py [DIR]"""
import os
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def filtered(rows, bpp, choose):
    out = bytearray()
    prev = bytes(len(rows[0]))
    for y, row in enumerate(rows):
        f = choose(y)
        out.append(f)
        for i, x in enumerate(row):
            a = row[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][f]
            out.append((x - pred) & 0xFF)
        prev = row
    return bytes(out)


def picture(width, height, channels, depth, seed):
    row_bytes = (width * channels * depth + 7) // 8
    rows = []
    v = seed
    for y in range(height):
        row = bytearray()
        for i in range(row_bytes):
            v = (v * 1103515245 + 12345) & 0x7FFFFFFF
            row.append((i * 7 + y * 13 + (v >> 16) % 9) & 0xFF)
        rows.append(bytes(row))
    return rows


def png(width, height, color_type, depth, rows, choose=lambda y: y % 5, level=6, wbits=15,
        idat_size=None, before=b'', after=b'', palette=None, tail=b'', stream=None):
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[color_type]
    bpp = max(1, channels * depth // 8)
    raw = filtered(rows, bpp, choose)
    if stream is None:
        c = zlib.compressobj(level, zlib.DEFLATED, wbits)
        stream = c.compress(raw) + c.flush()
    stream += tail
    out = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, depth,
                                                           color_type, 0, 0, 0))
    if palette is not None:
        out += chunk(b'PLTE', palette)
    out += before
    size = idat_size or len(stream) or 1
    for at in range(0, max(len(stream), 1), size):
        out += chunk(b'IDAT', stream[at:at + size])
    return out + after + chunk(b'IEND', b'')


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'corpus', 'png_diff')
    os.makedirs(target, exist_ok=True)
    pal = bytes(range(48))  # 16 entries
    files = {}
    for name, ct, ch in (('grey', 0, 1), ('rgb', 2, 3), ('grey-alpha', 4, 2), ('rgba', 6, 4)):
        rows = picture(13, 7, ch, 8, len(name))
        files[f'{name}-filters'] = png(13, 7, ct, 8, rows)
        files[f'{name}-one-row'] = png(29, 1, ct, 8, rows[:1], choose=lambda y: 4)
        files[f'{name}-one-column'] = png(1, 7, ct, 8, [r[:ch] for r in rows])
    for depth in (1, 2, 4, 8):
        rows = picture(11, 6, 1, depth, depth)
        files[f'palette{depth}-filters'] = png(11, 6, 3, depth, rows, palette=pal)
    rgb = picture(40, 20, 3, 8, 9)
    files['rgb-many-idat'] = png(40, 20, 2, 8, rgb, idat_size=37)
    files['rgb-byte-idat'] = png(8, 4, 2, 8, rgb[:4], idat_size=1)
    files['rgb-small-window'] = png(40, 20, 2, 8, rgb, wbits=9)
    files['rgb-stored'] = png(40, 20, 2, 8, rgb, level=0)
    more = zlib.compress(filtered(rgb + rgb[:2], 3, lambda y: 1))  # two rows too many
    files['rgb-extra-data'] = png(40, 20, 2, 8, rgb, stream=more)
    files['rgb-after-stream'] = png(40, 20, 2, 8, rgb, tail=b'\x00\x01\x02')
    unterminated = zlib.compress(filtered(rgb, 3, lambda y: 2))[:-4]
    files['rgb-unterminated'] = png(40, 20, 2, 8, rgb, stream=unterminated)
    files['rgb-trns-plte'] = png(40, 20, 2, 8, rgb, palette=pal,
                                 before=chunk(b'tRNS', b'\x00\x01\x00\x02\x00\x03'))
    files['rgb-chunks-after'] = png(40, 20, 2, 8, rgb,
                                    after=chunk(b'tEXt', b'a\x00b') + chunk(b'tIME', bytes(7)) +
                                    chunk(b'IDAT', b''))
    pal8 = picture(16, 9, 1, 8, 3)
    files['palette8-trns'] = png(16, 9, 3, 8, pal8, palette=bytes(range(256)) * 3,
                                 before=chunk(b'tRNS', bytes([255, 0, 128])))
    files['grey-trns-gama'] = png(13, 7, 0, 8, picture(13, 7, 1, 8, 2),
                                  before=chunk(b'gAMA', struct.pack('>I', 45455)) +
                                  chunk(b'tRNS', b'\x00\x07'))
    # Tall pictures come in several bands; faults in the middle and at the end of the stream.
    tall = picture(3, 300, 3, 8, 5)
    files['rgb-tall'] = png(3, 300, 2, 8, tall)
    good = zlib.compress(filtered(tall, 3, lambda y: y % 5))
    files['rgb-tall-bad-checksum'] = png(3, 300, 2, 8, tall, stream=good[:-1] + bytes([good[-1] ^ 1]))
    middle = len(good) // 2
    files['rgb-tall-damaged'] = png(3, 300, 2, 8, tall,
                                    stream=good[:middle] + bytes([good[middle] ^ 0x55]) +
                                    good[middle + 1:])
    for name, data in files.items():
        with open(os.path.join(target, name + '.png'), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
