#!/usr/bin/python3
"""one_picture_threads.py - one 100 MP picture on every core: `colors` and `histogram` with -j 8
against -j 1 on the same file, as ratios in one run.

The pictures (10000x10000, the photo-like picture of pictures.py with noise enough that every
block codes): a TIFF of deflate strips as Pillow writes them (2 rows each), the same in 256x256
deflate tiles (tiffcp), and a JPEG of quality 90 with a restart marker at every MCU row, written by
libjpeg's own writer (restart_jpeg.c). Target: -j 8 at least 4x faster than -j 1 on each.

  /usr/bin/python3 bench/one_picture_threads.py /tmp/wholebench [--check]

whole_process.py runs it as its part "threads".
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

import pictures

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SPEED_UP = 4.0


def wall(argv):
    start = time.perf_counter()
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def files(folder):
    """The three 100 MP files, made once."""
    paths = {name: os.path.join(folder, f'threads-{name}')
             for name in ('strips.tif', 'tiles.tif', 'restarts.jpg')}
    if all(os.path.exists(p) for p in paths.values()):
        return paths
    from PIL import Image
    ppm = os.path.join(folder, 'threads-picture.ppm')
    image = Image.fromarray(pictures.photo(10000, 10000, 2, sigma=8.0))
    image.save(ppm)
    image.save(paths['strips.tif'], compression='tiff_adobe_deflate')
    del image
    subprocess.run(['tiffcp', '-m', '0', '-t', '-w', '256', '-l', '256', '-c', 'zip',
                    paths['strips.tif'], paths['tiles.tif']], check=True)
    writer = os.path.join(folder, 'restart_jpeg')
    subprocess.run(['gcc', '-O2', '-o', writer, os.path.join(HERE, 'restart_jpeg.c'), '-ljpeg'],
                   check=True)
    subprocess.run([writer, ppm, paths['restarts.jpg'], '90', '-1'], check=True)
    os.remove(ppm)
    return paths


def run(args, hgm):
    """Prints the table; returns the missed targets' lines."""
    paths = files(args.dir)
    reps = max(args.reps, 5)
    times = {}
    for name, path in paths.items():
        for command in ('colors', 'histogram'):
            runs = {jobs: [hgm, command, '-j', str(jobs), path] for jobs in (1, 8)}
            for argv in runs.values():
                wall(argv)  # warm-up: the page cache
            found = {jobs: [] for jobs in runs}
            for _ in range(reps):
                for jobs, argv in runs.items():  # interleaved: noise hits both alike
                    found[jobs].append(wall(argv))
            times[(name, command)] = {jobs: statistics.median(t) for jobs, t in found.items()}
    missed = []
    print(f'\n## one 100 MP picture on every core (medians of {reps}; target -j 8 at least '
          f'{SPEED_UP:.0f}x -j 1)')
    print('| file | command | -j 1 | -j 8 | speed-up | target |')
    print('|---|---|---|---|---|---|')
    for (name, command), t in times.items():
        ratio = t[1] / t[8]
        met = ratio >= SPEED_UP
        if not met:
            missed.append(f'{command} -j 8 on {name}: {ratio:.2f}x -j 1')
        print(f'| {name} | {command} | {t[1] * 1e3:.0f} ms | {t[8] * 1e3:.0f} ms | {ratio:.2f}x | '
              f'{"met" if met else "MISSED"} |')
    return missed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('dir', help='folder for the pictures (made once, then reused)')
    parser.add_argument('--build', default=os.path.join(ROOT, 'build', 'release'))
    parser.add_argument('--reps', type=int, default=7)
    parser.add_argument('--check', action='store_true', help='exit 1 when a target is missed')
    args = parser.parse_args()
    os.makedirs(args.dir, exist_ok=True)
    print(f'# {time.strftime("%Y-%m-%d %H:%M:%S")}, {os.cpu_count()} cores, load '
          f'{os.getloadavg()[0]:.1f}')
    missed = run(args, os.path.join(args.build, 'bin', 'hgm'))
    if missed:
        print('\n# missed: ' + '; '.join(missed))
    if args.check and missed:
        sys.exit(1)


if __name__ == '__main__':
    main()
