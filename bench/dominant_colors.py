#!/usr/bin/python3
"""dominant_colors.py - `hgm colors --dominant K` beside two peers' quantisers, in one run.

Run with Debian's Python (numpy, Pillow; ImageMagick's convert) after a release build:

  /usr/bin/python3 bench/dominant_colors.py /tmp/dominantbench [--hgm build/release/bin/hgm]

For each picture and K it prints the mean colour error, CIEDE2000 from each pixel to the nearest
of the K colours (every pixel of a 4-by-4 grid, so 1/16 of the pixels), of our colours, of
ImageMagick's `convert -colors K +dither` palette and of Pillow's `quantize(K)` palette, with
each one's time, and ours beside the plain `hgm colors` count (whole process, medians).
Targets: our error no worse than both peers' at every K, and our time within 2x of the count.
`--check` exits 1 when a target is missed.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

import numpy as np
from PIL import Image

from pictures import photo

KS = (5, 16, 64)


def blobs(w, h, seed):
    """A few soft-edged discs of saturated colour over a dark ground, with noise."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:h, 0:w].astype(np.float32)
    a = np.full((h, w, 3), 20.0, np.float32)
    for _ in range(9):
        cx, cy, rad = rng.uniform(0, w), rng.uniform(0, h), rng.uniform(0.05, 0.25) * w
        colour = rng.uniform(0, 255, 3)
        weight = np.clip(1.5 - np.hypot(x - cx, y - cy) / rad, 0, 1)[..., None]
        a = a * (1 - weight) + colour * weight
    a += rng.normal(0, 4, a.shape)
    return np.clip(a + 0.5, 0, 255).astype(np.uint8)


def to_lab(rgb):
    c = rgb.astype(np.float64) / 255.0
    c = np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)
    m = np.array([[0.4124564, 0.3575761, 0.1804375], [0.2126729, 0.7151522, 0.0721750],
                  [0.0193339, 0.1191920, 0.9503041]])
    xyz = c @ m.T / np.array([0.95047, 1.0, 1.08883])
    d = 6 / 29
    f = np.where(xyz > d ** 3, np.cbrt(xyz), xyz / (3 * d * d) + 4 / 29)
    return np.stack([116 * f[..., 1] - 16, 500 * (f[..., 0] - f[..., 1]),
                     200 * (f[..., 1] - f[..., 2])], -1)


def ciede2000(lab1, lab2):
    """CIEDE2000 of Sharma, Wu and Dalal's formulation, elementwise over (..., 3) arrays."""
    l1, a1, b1 = np.moveaxis(lab1, -1, 0)
    l2, a2, b2 = np.moveaxis(lab2, -1, 0)
    c1, c2 = np.hypot(a1, b1), np.hypot(a2, b2)
    cm = (c1 + c2) / 2
    g = 0.5 * (1 - np.sqrt(cm ** 7 / (cm ** 7 + 25.0 ** 7)))
    a1p, a2p = (1 + g) * a1, (1 + g) * a2
    c1p, c2p = np.hypot(a1p, b1), np.hypot(a2p, b2)
    h1p = np.degrees(np.arctan2(b1, a1p)) % 360
    h2p = np.degrees(np.arctan2(b2, a2p)) % 360
    dl = l2 - l1
    dc = c2p - c1p
    dh = h2p - h1p
    dh = np.where(dh > 180, dh - 360, np.where(dh < -180, dh + 360, dh))
    dh = np.where(c1p * c2p == 0, 0, dh)
    dH = 2 * np.sqrt(c1p * c2p) * np.sin(np.radians(dh) / 2)
    lm = (l1 + l2) / 2
    cmp_ = (c1p + c2p) / 2
    hs = h1p + h2p
    hm = np.where(np.abs(h1p - h2p) > 180, np.where(hs < 360, hs + 360, hs - 360), hs) / 2
    hm = np.where(c1p * c2p == 0, hs, hm)
    t = (1 - 0.17 * np.cos(np.radians(hm - 30)) + 0.24 * np.cos(np.radians(2 * hm)) +
         0.32 * np.cos(np.radians(3 * hm + 6)) - 0.20 * np.cos(np.radians(4 * hm - 63)))
    sl = 1 + 0.015 * (lm - 50) ** 2 / np.sqrt(20 + (lm - 50) ** 2)
    sc = 1 + 0.045 * cmp_
    sh = 1 + 0.015 * cmp_ * t
    rt = (-2 * np.sqrt(cmp_ ** 7 / (cmp_ ** 7 + 25.0 ** 7)) *
          np.sin(np.radians(60 * np.exp(-((hm - 275) / 25) ** 2))))
    return np.sqrt((dl / sl) ** 2 + (dc / sc) ** 2 + (dH / sh) ** 2 +
                   rt * (dc / sc) * (dH / sh))


def mean_error(pixels, palette):
    """Mean CIEDE2000 from each pixel to the palette colour nearest it (in CIEDE2000)."""
    lab = to_lab(pixels.reshape(-1, 3))
    plab = to_lab(np.asarray(palette, np.uint8).reshape(-1, 3))
    best = np.full(len(lab), np.inf)
    for p in plab:
        best = np.minimum(best, ciede2000(lab, np.broadcast_to(p, lab.shape)))
    return float(best.mean())


def timed(argv, reps):
    times, out = [], b''
    for _ in range(reps):
        start = time.perf_counter()
        out = subprocess.run(argv, check=True, capture_output=True).stdout
        times.append(time.perf_counter() - start)
    return statistics.median(times), out


def hex_colours(text):
    return [tuple(int(h[i:i + 2], 16) for i in (1, 3, 5))
            for h in (line.split('\t')[1] for line in text.splitlines()[1:])]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('dir')
    ap.add_argument('--hgm', default=os.path.join(os.path.dirname(__file__), '..', 'build',
                                                  'release', 'bin', 'hgm'))
    ap.add_argument('--reps', type=int, default=3)
    ap.add_argument('--check', action='store_true', help='exit 1 when a target is missed')
    args = ap.parse_args()
    os.makedirs(args.dir, exist_ok=True)
    pictures = {'photo': photo(4000, 3000, 1), 'blobs': blobs(1600, 1200, 7)}
    missed = []
    print(f"{'picture':8} {'K':>3} {'ours dE':>8} {'IM dE':>8} {'Pillow dE':>9} "
          f"{'ours s':>7} {'count s':>7} {'IM s':>6} {'Pillow s':>8}")
    for name, pixels in pictures.items():
        path = os.path.join(args.dir, name + '.png')
        Image.fromarray(pixels).save(path, compress_level=1)
        sample = pixels[::4, ::4]
        count_s, _ = timed([args.hgm, 'colors', path], args.reps)
        for k in KS:
            ours_s, out = timed([args.hgm, 'colors', path, '--dominant', str(k)], args.reps)
            ours = hex_colours(out.decode())
            gif = os.path.join(args.dir, f'{name}-{k}.png')
            im_s, _ = timed(['convert', path, '+dither', '-colors', str(k), gif], args.reps)
            im_palette = np.unique(np.asarray(Image.open(gif).convert('RGB')).reshape(-1, 3),
                                   axis=0)
            start = time.perf_counter()
            quantised = Image.fromarray(pixels).quantize(k)
            pil_s = time.perf_counter() - start
            pil_palette = np.array(quantised.getpalette()[:3 * k], np.uint8).reshape(-1, 3)
            errors = [mean_error(sample, p) for p in (ours, im_palette, pil_palette)]
            print(f'{name:8} {k:3} {errors[0]:8.3f} {errors[1]:8.3f} {errors[2]:9.3f} '
                  f'{ours_s:7.3f} {count_s:7.3f} {im_s:6.3f} {pil_s:8.3f}')
            if errors[0] > min(errors[1], errors[2]):
                missed.append(f'{name} K={k}: error {errors[0]:.3f} above a peer')
            if ours_s > 2 * count_s:
                missed.append(f'{name} K={k}: {ours_s:.3f} s, over 2x the count')
    for line in missed:
        print('MISSED', line)
    if args.check and missed:
        sys.exit(1)


if __name__ == '__main__':
    main()
