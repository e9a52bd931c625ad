"""format_floors.py - every format's whole process beside its decode floor and the peers.

A part of whole_process.py (its `formats` part; `--skip formats` leaves it out). The 12 MP photo
is written in every format the tool reads; each file is then timed, interleaved and as whole
processes: our `colors` and `histogram`, the floor (bench/floors/, the format's own library in a
minimal C program), and ImageMagick, GraphicsMagick and libvips decoding it. Then pictures of
any size at the same cost per pixel, a batch of small files at -j 1, every frame of a 100-frame
GIF against its first, and the peak memory of `colors --top 10` on 100 MP, and `info --header`
beside `identify`.

The targets are the rows of TARGETS (ratios in one run); run() returns the missed ones.
"""
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
FLOORS = os.path.join(HERE, 'floors')

# file, how it is written (Pillow's save arguments, or a command), its floor program, and the peak
# memory it may take at 12 MP: 24 MB where the format can be read in bands, else the frame in its
# decoder's own form (ARGB for lossless WebP, 4:2:0 planes for HEIF and AVIF) plus 8 MB.
FILES = [
    ('photo.png', {}, 'png', 24),
    ('photo.jpg', {'quality': 90}, 'jpeg', 24),
    ('photo-deflate.tif', {'compression': 'tiff_adobe_deflate'}, 'tiff', 24),
    ('photo-lzw.tif', {'compression': 'tiff_lzw'}, 'tiff', 24),
    ('photo.webp', {'quality': 90}, 'webp', 24),
    ('photo-lossless.webp', {'lossless': True}, 'webp', 48 + 8),
    ('photo.gif', 'quantize', 'gif', 24),
    ('photo.avif', ['heif-enc', '-A', '-q', '90'], 'heif', 18 + 8),
    ('photo.heic', ['heif-enc', '-q', '90'], 'heif', 18 + 8),
    ('photo-none.tif', {}, None, 24),
    ('photo.ppm', {}, None, 24),
    ('photo.bmp', {}, None, 24),
]
UNCOMPRESSED = ('photo.bmp', 'photo.ppm', 'photo-none.tif')

# The targets: (what, limit); each is checked where its figures are printed.
TARGETS = {
    'floor': 1.15,         # colors and histogram at most this times the floor
    'uncompressed': 1.10,  # BMP, PPM and uncompressed TIFF within this of one another
    'peers': 1.00,         # colors below every peer's decode
    'small': 1.10,         # 300 files of 256x256 at most this times 257x256
    'batch_im': 2.0,       # files per second at -j 1: at least this times ImageMagick's
    'batch_floor': 1.3,    # time per file at -j 1: at most this times the decode floor's
    'top_mb': 32,          # colors --top 10 on 100 MP
    'header': 1.5,         # info --header at most this times identify's time
    'frames': 0.3,         # --frames all on an animation: at most this times frames x one frame
}

PEERS = {
    'IM': ['/usr/bin/convert', '{img}', '-format', '%w', 'info:'],
    'GM': ['/usr/bin/gm', 'convert', '{img}', 'null:'],
    'vips': ['/usr/bin/vips', 'avg', '{img}'],
}
LIBRARIES = {'png': ['libdeflate'], 'jpeg': ['libjpeg'], 'tiff': ['libtiff-4'],
             'webp': ['libwebp'], 'gif': [], 'heif': ['libheif']}


def run_once(argv, optional=False):
    """Wall seconds and peak resident memory (MB) of one run of argv; None when an optional
    one (a peer that cannot read the format) fails."""
    start = time.perf_counter()
    done = subprocess.run(['/usr/bin/time', '-f', '%M'] + argv, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - start
    if done.returncode != 0:
        if optional:
            return None
        sys.exit(f'{" ".join(argv[:4])} ... failed: {done.stderr.strip()[-400:]}')
    return wall, int(done.stderr.strip().splitlines()[-1]) / 1024


def timed(commands, reps, optional=()):
    """{label: (median ms, peak MB)} of argv lists run interleaved, reps times each; the labels
    in `optional` that failed are left out."""
    walls = {label: [] for label in commands}
    peaks = {label: 0.0 for label in commands}
    for _ in range(reps):
        for label, argv in commands.items():
            if label in walls:
                found = run_once(argv, label in optional)
                if found is None:
                    del walls[label]
                    continue
                walls[label].append(found[0])
                peaks[label] = max(peaks[label], found[1])
    return {label: (statistics.median(w) * 1e3, peaks[label]) for label, w in walls.items()}


def make_files(folder):
    from PIL import Image
    import numpy as np
    raw = os.path.join(folder, 'photo.raw')
    if not os.path.exists(raw):
        sys.path.insert(0, os.path.join(HERE, '..', '..', 'shared', 'bench'))
        import peers  # the same photo as the other parts
        peers.photo(4000, 3000, 1).tofile(raw)
    pixels = np.fromfile(raw, dtype=np.uint8).reshape(3000, 4000, 3)
    image = Image.fromarray(pixels, 'RGB')
    png = os.path.join(folder, 'photo.png')
    if not os.path.exists(png):
        image.save(png)
    for name, how, _, _ in FILES:
        path = os.path.join(folder, name)
        if os.path.exists(path):
            continue
        if how == 'quantize':
            image.quantize(256).save(path)
        elif isinstance(how, list):
            subprocess.run(how + ['-o', path, png], check=True, stdout=subprocess.DEVNULL)
        else:
            image.save(path, **how)


def make_animation(folder, frames=100, side=400):
    """A GIF of `frames` frames of side x side cut from the photo, each kept under the next
    (made once)."""
    from PIL import Image
    path = os.path.join(folder, f'anim{frames}.gif')
    if os.path.exists(path):
        return path
    photo = Image.open(os.path.join(folder, 'photo.png'))
    cuts = [photo.crop((i * 30, i * 20, i * 30 + side, i * 20 + side)).quantize(256)
            for i in range(frames)]
    cuts[0].save(path, save_all=True, append_images=cuts[1:], duration=40, disposal=1)
    return path


def make_small(folder, name, width, count):
    """count PNG files of width x 256 pixels cut from the photo (made once)."""
    from PIL import Image
    target = os.path.join(folder, name)
    if os.path.isdir(target) and len(os.listdir(target)) == count:
        return sorted(os.path.join(target, f) for f in os.listdir(target))
    shutil.rmtree(target, ignore_errors=True)
    os.makedirs(target)
    photo = Image.open(os.path.join(folder, 'photo.png'))
    for i in range(count):
        x, y = (i * 37) % (4000 - width), (i * 23) % (3000 - 256)
        photo.crop((x, y, x + width, y + 256)).save(os.path.join(target, f'{i:04}.png'),
                                                    compress_level=6)
    return sorted(os.path.join(target, f) for f in os.listdir(target))


def build_floors(folder):
    programs = {}
    for kind, libraries in LIBRARIES.items():
        program = os.path.join(folder, f'floor_{kind}')
        flags = []
        if libraries:
            flags = subprocess.run(['pkg-config', '--cflags', '--libs'] + libraries, check=True,
                                   capture_output=True, text=True).stdout.split()
        if kind == 'gif':
            flags = ['-lgif']
        subprocess.run(['gcc', '-O2', '-o', program, os.path.join(FLOORS, f'floor_{kind}.c')]
                       + flags, check=True)
        programs[kind] = program
    return programs


def verdict(ok):
    return 'met' if ok else 'MISSED'


def run(args, hgm):
    """The formats part; prints its tables and returns the targets it missed."""
    folder = args.dir
    make_files(folder)
    floors = build_floors(folder)
    reps = max(args.reps, 3)
    missed = []

    print('\n## every format, 12 MP photo (whole process, medians; ratio to the floor)')
    print('| file | floor | ' + ('today colors | ' if args.today else '') +
          'colors / histogram | ratio | IM / GM / vips | peak memory (target) | '
          'info --header / identify | targets |')
    print('|---|---|' + ('---|' if args.today else '') + '---|---|---|---|---|---|')
    ours = {}
    for name, _, floor, most_mb in FILES:
        path = os.path.join(folder, name)
        commands = {'colors': [hgm, 'colors', path], 'histogram': [hgm, 'histogram', path],
                    'header': [hgm, 'info', '--header', path], 'identify': ['/usr/bin/identify', path]}
        if args.today:
            commands['today'] = [args.today, 'colors', path]
        if floor:
            commands['floor'] = [floors[floor], path]
        for peer, argv in PEERS.items():
            commands[peer] = [a.replace('{img}', path) for a in argv]
        found = timed(commands, reps, optional=PEERS)
        ours[name] = found['colors'][0]
        colors, histogram = found['colors'], found['histogram']
        peak = max(colors[1], histogram[1])
        notes = []
        ratio = '-'
        if floor:
            f = found['floor'][0]
            ratio = f'{colors[0] / f:.2f}x / {histogram[0] / f:.2f}x'
            ok = max(colors[0], histogram[0]) <= TARGETS['floor'] * f
            notes.append(f'floor {verdict(ok)}')
            if not ok:
                missed.append(f'{name}: {max(colors[0], histogram[0]):.0f} ms, more than '
                              f'{TARGETS["floor"]}x the floor {f:.0f} ms')
        fastest = min(found[p][0] for p in PEERS if p in found)
        ok = colors[0] < fastest * TARGETS['peers']
        notes.append(f'peers {verdict(ok)}')
        if not ok:
            missed.append(f'{name}: colors {colors[0]:.0f} ms, not ahead of a peer ({fastest:.0f})')
        ok = peak <= most_mb
        notes.append(f'memory {verdict(ok)}')
        if not ok:
            missed.append(f'{name}: {peak:.0f} MB at its peak, more than {most_mb} MB')
        header, identify = found['header'][0], found['identify'][0]
        ok = header <= TARGETS['header'] * identify
        notes.append(f'header {verdict(ok)}')
        if not ok:
            missed.append(f'{name}: info --header {header:.0f} ms, more than {TARGETS["header"]}x '
                          f'identify\'s {identify:.0f} ms')
        today = f'{found["today"][0]:.0f} ms ({found["today"][1]:.0f} MB) | ' if args.today else ''
        floor_text = f'{found["floor"][0]:.0f} ms' if floor else '-'
        peers = ' / '.join(f'{found[p][0]:.0f}' if p in found else '-' for p in PEERS)
        print(f'| {name} | {floor_text} | {today}{colors[0]:.0f} / {histogram[0]:.0f} ms | {ratio} | '
              f'{peers} ms | {peak:.0f} MB ({most_mb}) | {header:.0f} / {identify:.0f} ms | '
              f'{", ".join(notes)} |')
    spread = max(ours[n] for n in UNCOMPRESSED) / min(ours[n] for n in UNCOMPRESSED)
    ok = spread <= TARGETS['uncompressed']
    print(f'\nuncompressed forms (BMP, PPM, TIFF): slowest {spread:.2f}x the fastest, target '
          f'{TARGETS["uncompressed"]}x {verdict(ok)}')
    if not ok:
        missed.append(f'the uncompressed forms differ by {spread:.2f}x')

    print('\n## small pictures (colors, whole process, medians)')
    s256 = make_small(folder, 'small256', 256, 300)
    s257 = make_small(folder, 'small257', 257, 300)
    batch = make_small(folder, 'small1000', 256, 1000)
    commands = {'256': [hgm, 'colors'] + s256, '257': [hgm, 'colors'] + s257,
                '1000 -j 1': [hgm, 'colors', '-j', '1'] + batch,
                'IM': ['/usr/bin/identify', '-format', '%k\n'] + batch,
                'floor': [floors['png']] + batch}
    if args.today:
        commands['today 256'] = [args.today, 'colors'] + s256
        commands['today 257'] = [args.today, 'colors'] + s257
        commands['today 1000 -j 1'] = [args.today, 'colors', '-j', '1'] + batch
    found = timed(commands, reps)
    ratio = found['256'][0] / found['257'][0]
    ok = ratio <= TARGETS['small']
    today = (f' (today {found["today 256"][0]:.0f} / {found["today 257"][0]:.0f} ms)'
             if args.today else '')
    print(f'300 files of 256x256: {found["256"][0]:.0f} ms, of 257x256: {found["257"][0]:.0f} ms'
          f'{today}: {ratio:.2f}x, target {TARGETS["small"]}x {verdict(ok)}')
    if not ok:
        missed.append(f'256x256 files cost {ratio:.2f}x the 257x256 ones')
    one, im, floor = found['1000 -j 1'][0], found['IM'][0], found['floor'][0]
    today = f' (today {found["today 1000 -j 1"][0]:.0f} ms)' if args.today else ''
    ok_im, ok_floor = im / one >= TARGETS['batch_im'], one / floor <= TARGETS['batch_floor']
    print(f'1000 files of 256x256 at -j 1: {one:.0f} ms{today}; ImageMagick %k {im:.0f} ms '
          f'({im / one:.2f}x our rate, target {TARGETS["batch_im"]}x {verdict(ok_im)}); decode '
          f'floor {floor:.0f} ms ({one / floor:.2f}x, target {TARGETS["batch_floor"]}x '
          f'{verdict(ok_floor)})')
    if not ok_im:
        missed.append(f'1000 small files at -j 1: only {im / one:.2f}x ImageMagick\'s rate')
    if not ok_floor:
        missed.append(f'1000 small files at -j 1: {one / floor:.2f}x the decode floor')

    print('\n## every frame of an animation (histogram, whole process, medians)')
    anim = make_animation(folder)
    found = timed({'all': [hgm, 'histogram', '--frames', 'all', anim],
                   'first': [hgm, 'histogram', anim]}, reps)
    every, first = found['all'][0], found['first'][0]
    most = TARGETS['frames'] * 100 * first
    ok = every <= most
    print(f'100-frame 400x400 GIF: --frames all {every:.0f} ms, the first frame {first:.1f} ms; '
          f'target at most {TARGETS["frames"]}x 100 frames of it ({most:.0f} ms) {verdict(ok)}')
    if not ok:
        missed.append(f'--frames all on 100 GIF frames: {every:.0f} ms, more than {most:.0f} ms')

    large = os.path.join(folder, 'large.png')
    if os.path.exists(large):  # written by the `large` part
        commands = {'top': [hgm, 'colors', '--top', '10', large], 'plain': [hgm, 'colors', large]}
        found = timed(commands, 1)
        ok = found['top'][1] <= TARGETS['top_mb']
        print(f'\ncolors --top 10 on 100 MP: {found["top"][0]:.0f} ms, {found["top"][1]:.0f} MB '
              f'(without --top {found["plain"][0]:.0f} ms, {found["plain"][1]:.0f} MB), target '
              f'{TARGETS["top_mb"]} MB {verdict(ok)}')
        if not ok:
            missed.append(f'colors --top 10 on 100 MP: {found["top"][1]:.0f} MB')
    return missed
