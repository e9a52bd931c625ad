#!/usr/bin/python3
"""whole_process.py - the tool as a whole process beside its peers, as ratios in one run.

Run with Debian's Python (peers.py needs numpy, Pillow and OpenCV, and times GraphicsMagick and
vips beside ImageMagick: python3-opencv, graphicsmagick, libvips-tools), after a release
build (cmake --workflow --preset release, or configure and build the release preset):

  /usr/bin/python3 bench/whole_process.py /tmp/wholebench
  /usr/bin/python3 bench/whole_process.py /tmp/wholebench --today /tmp/old/hgm   # a "today" column

It prints, each part measured in one run with the tools interleaved (medians):
  1. `colors` and `histogram` on the 12 MP photo as PNG, JPEG (quality 90) and BMP, beside
     ImageMagick's decode alone (`convert FILE -format %w info:`), with the ratio to it and the
     peak memory; peers.py (../shared/bench) does the peer side.
  2. the analyses in process (bench_analysis) beside floor.c's plain loops on the same pixels.
  3. peak memory of `colors` and `histogram` on a 100 MP picture of each format.
  4. `colors` and `report` with `-j 8` against `-j 1` over 200 files, with their peak memory.
  5. every format beside its decode floor and the peers, small pictures, --top on 100 MP: the
     targets are the rows of format_floors.py.
Targets (ratios): png and jpg at most 0.35x the decode, bmp at most 0.2x; peak memory at most
24 MB on the 12 MP photo and 32 MB on 100 MP; in process at or below the floor; -j 8 at least 6x.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PEERS = os.path.join(ROOT, '..', 'shared', 'bench', 'peers.py')
FLOOR = os.path.join(ROOT, '..', 'shared', 'bench', 'floor.c')
TARGET = {'png': 0.35, 'jpg': 0.35, 'bmp': 0.20}


def peak_rss_mb(argv):
    """Wall seconds and peak resident memory (MB) of one run of argv."""
    start = time.perf_counter()
    done = subprocess.run(['/usr/bin/time', '-f', '%M'] + argv, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f'{" ".join(argv)} failed: {done.stderr.strip()}')
    return wall, int(done.stderr.strip().splitlines()[-1]) / 1024


def whole_process(args, hgm):
    """Step 1: peers.py with our commands; returns {(ext, label): (ms, rss, ratio to IM decode)}."""
    commands = [('new colors', f'{hgm} colors {{img}}'), ('new histogram', f'{hgm} histogram {{img}}')]
    if args.today:
        commands += [('today colors', f'{args.today} colors {{img}}'),
                     ('today histogram', f'{args.today} histogram {{img}}')]
    argv = ['/usr/bin/python3', PEERS, args.dir, '--only', 'photo', '--ext', 'png,jpg,bmp',
            '--reps', str(args.reps), '--skip-inproc']
    if os.path.exists(os.path.join(args.dir, 'photo.png')):
        argv.append('--reuse')
    for _, command in commands:
        argv += ['--ours', command]
    out = subprocess.run(argv, check=True, capture_output=True, text=True).stdout
    with open(os.path.join(args.dir, 'peers.txt'), 'w') as log:
        log.write(out)
    results, ext, decode, floor = {}, None, {}, {}
    for line in out.splitlines():
        section = re.search(r'whole process on photo\.(\w+)', line)
        if section:
            ext = section.group(1)
        kernel = re.match(r'\s*floor\s+C (\w+)\s+([\d.]+) ms\s+([\d.]+) ns/px', line)
        if kernel:
            floor[kernel.group(1)] = float(kernel.group(3))
        if ext and 'IM convert %w (decode)' in line:
            decode[ext] = float(re.search(r'([\d.]+) ms', line).group(1))
        ours = re.match(r'\s*ours\s+OURS#(\d+)\s+([\d.]+) ms.*rss\s+(\d+) MB.*IM convert %w=([\d.]+)',
                        line)
        if ext and ours:
            label = commands[int(ours.group(1))][0]
            results[(ext, label)] = (float(ours.group(2)), int(ours.group(3)), float(ours.group(4)))
    return results, decode, floor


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
    parser.add_argument('--skip', default='', help='comma list of parts to skip: peers,inproc,large,batch,formats')
    args = parser.parse_args()
    skip = set(filter(None, args.skip.split(',')))
    hgm = os.path.join(args.build, 'bin', 'hgm')
    os.makedirs(args.dir, exist_ok=True)
    print(f'# {time.strftime("%Y-%m-%d %H:%M:%S")}, {os.cpu_count()} cores, load '
          f'{os.getloadavg()[0]:.1f}')

    floor = {}
    if 'peers' not in skip:
        results, decode, floor = whole_process(args, hgm)
        print('\n## whole process on the 12 MP photo (medians; ratio to ImageMagick\'s decode)')
        print('| file | IM decode | ' + ('today colors / histogram | ' if args.today else '')
              + 'new colors / histogram | ratio to decode | target | peak memory |')
        print('|---|---|' + ('---|' if args.today else '') + '---|---|---|---|')
        for ext in ('png', 'jpg', 'bmp'):
            c, h = results.get((ext, 'new colors')), results.get((ext, 'new histogram'))
            if not c or not h:
                continue
            today = ''
            if args.today:
                tc, th = results[(ext, 'today colors')], results[(ext, 'today histogram')]
                today = f'{tc[0]:.0f} / {th[0]:.0f} ms ({tc[2]:.2f}x / {th[2]:.2f}x, {tc[1]} MB) | '
            ok = 'met' if max(c[2], h[2]) <= TARGET[ext] else 'MISSED'
            print(f'| photo.{ext} | {decode.get(ext, 0):.0f} ms | {today}{c[0]:.0f} / {h[0]:.0f} ms | '
                  f'{c[2]:.2f}x / {h[2]:.2f}x | {TARGET[ext]}x {ok} | {c[1]} / {h[1]} MB |')
    if 'inproc' not in skip:
        ours = in_process(args, os.path.join(args.build, 'bin'))
        if not floor:
            program = os.path.join(args.dir, 'floor')
            subprocess.run(['gcc', '-O3', '-march=native', '-o', program, FLOOR], check=True)
            out = subprocess.run([program, os.path.join(args.dir, 'photo.raw'), '12000000', '5'],
                                 check=True, capture_output=True, text=True).stdout
            floor = {line.split()[0]: float(line.split()[2]) for line in out.splitlines() if line}
        print('\n## in process on the photo\'s pixels (ns per pixel; floor.c on the same pixels)')
        print('| analysis | ours | floor | ratio |')
        print('|---|---|---|---|')
        for name, kernel in (('HistogramMethod', 'hist4'), ('CountsStreamed', 'hist4'),
                             ('DistinctMethod', 'bitset'), ('DistinctStreamed', 'bitset'),
                             ('BothStreamed', None)):
            if name in ours:
                f = floor.get(kernel)
                print(f'| {name} | {ours[name]:.2f} | {f"{f:.2f} ({kernel})" if f else "-"} | '
                      f'{f"{ours[name] / f:.2f}x" if f else "-"} |')
    if 'large' not in skip:
        found = large_pictures(args, hgm)
        print('\n## peak memory on 100 MP (10000x10000; target at most 32 MB)')
        print('| file | colors | histogram |')
        print('|---|---|---|')
        for ext in ('png', 'jpg', 'bmp'):
            print(f'| large.{ext} | {found[(ext, "colors")]:.1f} MB | '
                  f'{found[(ext, "histogram")]:.1f} MB |')
    if 'batch' not in skip:
        times = batch(args, hgm)
        print('\n## over 200 files of 0.75 MP (medians; target colors -j 8 at least 6x -j 1)')
        print('| command | -j 1 | -j 8 | speed-up | peak memory -j 1 / -j 8 |')
        print('|---|---|---|---|---|')
        for command in ('colors', 'report'):
            (one, peak1), (eight, peak8) = times[(command, 1)], times[(command, 8)]
            print(f'| {command} | {one * 1e3:.0f} ms | {eight * 1e3:.0f} ms | {one / eight:.2f}x | '
                  f'{peak1:.0f} / {peak8:.0f} MB |')

    if 'formats' not in skip:
        import format_floors
        missed = format_floors.run(args, hgm)
        for line in missed:
            print(f'MISSED: {line}')
        if missed and getattr(args, 'check', False):
            sys.exit(1)


if __name__ == '__main__':
    main()
