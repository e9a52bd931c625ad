#!/usr/bin/python3
"""whole_process.py - the tool as a whole process beside its peers, as ratios in one run.

Run with Debian's Python (numpy and Pillow), ImageMagick and gcc, after a release build (cmake
--workflow --preset release, or configure and build the release preset):

  /usr/bin/python3 bench/whole_process.py /tmp/wholebench
  /usr/bin/python3 bench/whole_process.py /tmp/wholebench --today /tmp/old/hgm   # a "today" column
  /usr/bin/python3 bench/whole_process.py /tmp/wholebench --check   # exit 1 on a missed target

It prints, each part measured in one run with the tools interleaved (medians):
  1. `colors` and `histogram` on the 12 MP photo of pictures.py as PNG, JPEG (quality 90) and
     BMP, beside ImageMagick's decode alone (`convert FILE -format %w info:`), with the ratio to
     it and the peak memory.
  2. the analyses in process (bench_analysis) beside floor.c's plain loops on the same pixels.
  3. peak memory of `colors` and `histogram` on a 100 MP picture of each format.
  4. `colors` and `report` with `-j 8` against `-j 1` over 200 files, with their peak memory.
  5. every format beside its decode floor and the peers, small pictures, --top on 100 MP: the
     targets are the rows of format_floors.py.
  6. one 100 MP picture (TIFF strips, TIFF tiles, JPEG restart intervals) with -j 8 against -j 1:
     the targets are the rows of one_picture_threads.py.
Targets (ratios): png and jpg at most 0.35x the decode, bmp at most 0.2x; peak memory at most
24 MB on the 12 MP photo and 32 MB on 100 MP; in process at or below the floor; -j 8 at least 6x.
Each row says whether its target is met; with --check a missed one makes the exit status 1.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

import pictures

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
FLOOR = os.path.join(HERE, 'floor.c')
CONVERT = shutil.which('convert') or '/usr/bin/convert'
TARGET = {'png': 0.35, 'jpg': 0.35, 'bmp': 0.20}
PHOTO_MB, LARGE_MB, SPEED_UP = 24, 32, 6.0


def peak_rss_mb(argv):
    """Wall seconds and peak resident memory (MB) of one run of argv."""
    start = time.perf_counter()
    done = subprocess.run(['/usr/bin/time', '-f', '%M'] + argv, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f'{" ".join(argv)} failed: {done.stderr.strip()}')
    return wall, int(done.stderr.strip().splitlines()[-1]) / 1024


class Targets:
    """The targets met and missed in this run."""

    def __init__(self):
        self.missed = []

    def verdict(self, met, what):
        if not met:
            self.missed.append(what)
        return 'met' if met else 'MISSED'


def photo_files(folder):
    """The 12 MP photo as PNG, JPEG (quality 90) and BMP, and its raw RGB bytes; made once."""
    paths = {ext: os.path.join(folder, f'photo.{ext}') for ext in ('png', 'jpg', 'bmp', 'raw')}
    if not all(os.path.exists(p) for p in paths.values()):
        from PIL import Image
        pixels = pictures.photo(4000, 3000, 1)
        image = Image.fromarray(pixels, 'RGB')
        image.save(paths['png'])
        image.save(paths['bmp'])
        image.save(paths['jpg'], quality=90)
        pixels.tofile(paths['raw'])
    return paths


def whole_process(args, hgm, photo):
    """Step 1: ImageMagick's decode and our commands on the photo in each format, interleaved;
    returns {(ext, label): (median ms, peak MB)}."""
    commands = [('decode', [CONVERT, '{img}', '-format', '%w', 'info:']),
                ('new colors', [hgm, 'colors', '{img}']),
                ('new histogram', [hgm, 'histogram', '{img}'])]
    if args.today:
        commands += [('today colors', [args.today, 'colors', '{img}']),
                     ('today histogram', [args.today, 'histogram', '{img}'])]
    results = {}
    for ext in ('png', 'jpg', 'bmp'):
        runs = [(label, [photo[ext] if a == '{img}' else a for a in argv])
                for label, argv in commands]
        for _, argv in runs:  # warm-up: the page cache and the shared libraries
            peak_rss_mb(argv)
        times = {label: [] for label, _ in runs}
        peaks = {}
        for _ in range(args.reps):
            for label, argv in runs:  # interleaved: noise hits all alike
                wall, peak = peak_rss_mb(argv)
                times[label].append(wall)
                peaks[label] = max(peaks.get(label, 0), peak)
        for label, walls in times.items():
            results[(ext, label)] = (statistics.median(walls) * 1e3, peaks[label])
    return results


def in_process(args, bench_dir):
    """Step 2: bench_analysis on photo.raw; returns {benchmark: ns per pixel}."""
    program = os.path.join(bench_dir, 'bench_analysis')
    env = dict(os.environ, HGM_BENCH_RAW=os.path.join(args.dir, 'photo.raw'), HGM_BENCH_WIDTH='4000')
    out = subprocess.run([program, '--benchmark_min_time=0.5', '--benchmark_repetitions=3',
                          '--benchmark_report_aggregates_only=true'],
                         env=env, check=True, capture_output=True, text=True).stdout
    found = {}
    for line in out.splitlines():
        m = re.match(r'BM_(\w+)/real_time_median\s.*ns_per_px=([\d.]+)', line)
        if m:
            found[m.group(1)] = float(m.group(2))
    return found


def large_pictures(args, hgm):
    """Step 3: a 100 MP picture (the photo tiled 10000x10000) in each format; peak memory."""
    from PIL import Image
    import numpy as np
    tile = np.fromfile(os.path.join(args.dir, 'photo.raw'), dtype=np.uint8).reshape(3000, 4000, 3)
    paths = {ext: os.path.join(args.dir, f'large.{ext}') for ext in ('png', 'jpg', 'bmp')}
    if not all(os.path.exists(p) for p in paths.values()):
        big = np.tile(tile, (4, 3, 1))[:10000, :10000]
        image = Image.fromarray(np.ascontiguousarray(big))
        image.save(paths['png'], compress_level=1)
        image.save(paths['jpg'], quality=90)
        image.save(paths['bmp'])
    found = {}
    for ext, path in paths.items():
        for command in ('colors', 'histogram'):
            found[(ext, command)] = peak_rss_mb([hgm, command, path])[1]
    return found


def batch(args, hgm):
    """Step 4: colors -j 1 and -j 8 over 200 files (0.75 MP crops of the photo)."""
    from PIL import Image
    folder = os.path.join(args.dir, 'batch')
    if not os.path.isdir(folder) or len(os.listdir(folder)) != 200:
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        photo = Image.open(os.path.join(args.dir, 'photo.png'))
        for i in range(200):
            x, y = (i * 97) % 3000, (i * 61) % 2250
            photo.crop((x, y, x + 1000, y + 750)).save(os.path.join(folder, f'{i:03}.png'),
                                                        compress_level=6)
    files = sorted(os.path.join(folder, f) for f in os.listdir(folder))
    out = os.path.join(args.dir, 'batch-report')
    commands = {'colors': [hgm, 'colors'], 'report': [hgm, 'report', '-o', out]}
    times = {(command, jobs): [] for command in commands for jobs in (1, 8)}
    peaks = {}
    for _ in range(max(args.reps, 3)):
        for (command, jobs), found in times.items():  # interleaved: noise hits all alike
            shutil.rmtree(out, ignore_errors=True)
            wall, peak = peak_rss_mb(commands[command] + ['-j', str(jobs)] + files)
            found.append(wall)
            peaks[(command, jobs)] = max(peaks.get((command, jobs), 0), peak)
    shutil.rmtree(out, ignore_errors=True)
    return {key: (statistics.median(t), peaks[key]) for key, t in times.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('dir', help='folder for the pictures (made once, then reused)')
    parser.add_argument('--build', default=os.path.join(ROOT, 'build', 'release'),
                        help='the release build folder (default: build/release)')
    parser.add_argument('--today', help='another hgm to time beside this one (a "today" column)')
    parser.add_argument('--reps', type=int, default=7)
    parser.add_argument('--skip', default='',
                        help='comma list of parts to skip: peers,inproc,large,batch,formats,'
                        'threads')
    parser.add_argument('--check', action='store_true', help='exit 1 when a target is missed')
    args = parser.parse_args()
    skip = set(filter(None, args.skip.split(',')))
    hgm = os.path.join(args.build, 'bin', 'hgm')
    os.makedirs(args.dir, exist_ok=True)
    photo = photo_files(args.dir)
    targets = Targets()
    print(f'# {time.strftime("%Y-%m-%d %H:%M:%S")}, {os.cpu_count()} cores, load '
          f'{os.getloadavg()[0]:.1f}')

    if 'peers' not in skip:
        results = whole_process(args, hgm, photo)
        print('\n## whole process on the 12 MP photo (medians; ratio to ImageMagick\'s decode)')
        print('| file | IM decode | ' + ('today colors / histogram | ' if args.today else '')
              + 'new colors / histogram | ratio to decode | target | peak memory |')
        print('|---|---|' + ('---|' if args.today else '') + '---|---|---|---|')
        for ext in ('png', 'jpg', 'bmp'):
            decode = results[(ext, 'decode')][0]
            c, h = results[(ext, 'new colors')], results[(ext, 'new histogram')]
            today = ''
            if args.today:
                tc, th = results[(ext, 'today colors')], results[(ext, 'today histogram')]
                today = (f'{tc[0]:.0f} / {th[0]:.0f} ms ({tc[0] / decode:.2f}x / '
                         f'{th[0] / decode:.2f}x, {tc[1]:.0f} MB) | ')
            ratio = max(c[0], h[0]) / decode
            ok = targets.verdict(ratio <= TARGET[ext], f'photo.{ext}: {ratio:.2f}x the decode')
            memory = targets.verdict(max(c[1], h[1]) <= PHOTO_MB,
                                     f'photo.{ext}: {max(c[1], h[1]):.0f} MB')
            print(f'| photo.{ext} | {decode:.0f} ms | {today}{c[0]:.0f} / {h[0]:.0f} ms | '
                  f'{c[0] / decode:.2f}x / {h[0] / decode:.2f}x | {TARGET[ext]}x {ok} | '
                  f'{c[1]:.0f} / {h[1]:.0f} MB ({PHOTO_MB} MB {memory}) |')
    if 'inproc' not in skip:
        ours = in_process(args, os.path.join(args.build, 'bin'))
        program = os.path.join(args.dir, 'floor')
        subprocess.run(['gcc', '-O3', '-march=native', '-o', program, FLOOR], check=True)
        out = subprocess.run([program, photo['raw'], '12000000', '5'],
                             check=True, capture_output=True, text=True).stdout
        floor = {line.split()[0]: float(line.split()[2]) for line in out.splitlines() if line}
        print('\n## in process on the photo\'s pixels (ns per pixel; floor.c on the same pixels)')
        print('| analysis | ours | floor | ratio | target |')
        print('|---|---|---|---|---|')
        for name, kernel in (('HistogramMethod', 'hist4'), ('CountsStreamed', 'hist4'),
                             ('DistinctMethod', 'bitset'), ('DistinctStreamed', 'bitset'),
                             ('BothStreamed', None)):
            if name in ours:
                f = floor.get(kernel)
                ok = (targets.verdict(ours[name] <= f, f'{name}: {ours[name] / f:.2f}x the floor')
                      if f else '-')
                print(f'| {name} | {ours[name]:.2f} | {f"{f:.2f} ({kernel})" if f else "-"} | '
                      f'{f"{ours[name] / f:.2f}x" if f else "-"} | {ok} |')
    if 'large' not in skip:
        found = large_pictures(args, hgm)
        print(f'\n## peak memory on 100 MP (10000x10000; target at most {LARGE_MB} MB)')
        print('| file | colors | histogram | target |')
        print('|---|---|---|---|')
        for ext in ('png', 'jpg', 'bmp'):
            peak = max(found[(ext, 'colors')], found[(ext, 'histogram')])
            ok = targets.verdict(peak <= LARGE_MB, f'large.{ext}: {peak:.1f} MB')
            print(f'| large.{ext} | {found[(ext, "colors")]:.1f} MB | '
                  f'{found[(ext, "histogram")]:.1f} MB | {ok} |')
    if 'batch' not in skip:
        times = batch(args, hgm)
        print('\n## over 200 files of 0.75 MP (medians; target colors -j 8 at least 6x -j 1)')
        print('| command | -j 1 | -j 8 | speed-up | target | peak memory -j 1 / -j 8 |')
        print('|---|---|---|---|---|---|')
        for command in ('colors', 'report'):
            (one, peak1), (eight, peak8) = times[(command, 1)], times[(command, 8)]
            ok = (targets.verdict(one / eight >= SPEED_UP, f'colors -j 8: {one / eight:.2f}x')
                  if command == 'colors' else '-')
            print(f'| {command} | {one * 1e3:.0f} ms | {eight * 1e3:.0f} ms | {one / eight:.2f}x | '
                  f'{ok} | {peak1:.0f} / {peak8:.0f} MB |')
    if 'formats' not in skip:
        import format_floors
        for line in format_floors.run(args, hgm):
            print(f'MISSED: {line}')
            targets.missed.append(line)
    if 'threads' not in skip:
        import one_picture_threads
        for line in one_picture_threads.run(args, hgm):
            targets.missed.append(line)
    if targets.missed:
        print('\n# missed: ' + '; '.join(targets.missed))
    if args.check and targets.missed:
        sys.exit(1)


if __name__ == '__main__':
    main()
