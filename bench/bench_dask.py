#!/usr/bin/python3
"""bench_dask.py [--files N] [--size WxH] [--workers W] [--build DIR]: the time of a batch of
small PNG files through hgm.dask (colors as a bag, the frame of statistics) on a local cluster
of W worker processes, beside the tool `hgm colors -j W` on the same files in the same run, and
`python3 -m hgm.batch --local W` as a whole command (its cluster's start included); the frame
also beside `hgm histogram -j W`, whose statistics its rows hold. hgm.dask is timed on a
running cluster (also with file_timeout=None: the files in the workers themselves, without the
analysts that bound a file's time), and once with the cluster's start and shut-down. Each
figure is the median of --reps runs after one warm-up run; the target for hgm.dask.colors is
at most 1.5 times the tool's time.

  /usr/bin/python3 bench/bench_dask.py --build build/release
"""

import argparse
import os
import subprocess
import sys
import tempfile

from bench_common import timed, use_build

here = os.path.dirname(os.path.abspath(__file__))
TARGET = 1.5  # hgm.dask.colors's time on a running cluster, at most this many times the tool's


def write_files(folder, count, width, height):
    import numpy as np
    from PIL import Image
    rng = np.random.default_rng(11)
    paths = []
    for i in range(count):
        pixels = rng.integers(0, 256, size=(height, width, 3), dtype=np.uint8)
        path = os.path.join(folder, "small-%05d.png" % i)
        Image.fromarray(pixels, "RGB").save(path, compress_level=1)
        paths.append(path)
    return paths


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--files", type=int, default=5000)
    parser.add_argument("--size", default="32x32")
    parser.add_argument("--workers", type=int, default=4)
    parser.add_argument("--reps", type=int, default=5)
    parser.add_argument("--build", default=os.path.join(here, "..", "build", "release"))
    args = parser.parse_args()
    build = use_build(args.build)
    import logging
    logging.getLogger("distributed").setLevel(logging.ERROR)
    import hgm.dask

    width, height = map(int, args.size.split("x"))
    tool = os.path.join(build, "bin", "hgm")
    workers = str(args.workers)
    with tempfile.TemporaryDirectory(prefix="hgm-bench-dask-") as folder:
        paths = write_files(folder, args.files, width, height)
        listed = os.path.join(folder, "list")
        with open(listed, "w") as out:
            out.write("\n".join(paths) + "\n")
        times = {}
        times["hgm colors -j %s" % workers] = timed(lambda: subprocess.run(
            [tool, "colors", "--ndjson", "-j", workers, *paths], stdout=subprocess.DEVNULL,
            check=True), args.reps)
        # The frame's peer: its rows hold the histogram's statistics.
        histogram_time = timed(lambda: subprocess.run(
            [tool, "histogram", "--ndjson", "-j", workers, *paths], stdout=subprocess.DEVNULL,
            check=True), args.reps)
        with hgm.dask.local(args.workers, dashboard=False, host="127.0.0.1"):
            times["hgm.dask.colors"] = timed(lambda: hgm.dask.colors(paths).compute(),
                                             args.reps)
            times["hgm.dask.colors, file_timeout=None"] = timed(
                lambda: hgm.dask.colors(paths, file_timeout=None).compute(), args.reps)
            times["hgm.dask.frame"] = timed(lambda: hgm.dask.frame(paths).compute(), args.reps)

        def whole():
            with hgm.dask.local(args.workers, dashboard=False, host="127.0.0.1"):
                hgm.dask.colors(paths).compute()
        times["hgm.dask.colors, cluster start included"] = timed(whole, args.reps)
        times["python3 -m hgm.batch --local %s" % workers] = timed(lambda: subprocess.run(
            [sys.executable, "-m", "hgm.batch", "--files-from", listed, "--local", workers],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True), args.reps)
        peer = times["hgm colors -j %s" % workers]
        print("%d PNG files of %dx%d, %d workers, %d cores (median of %d runs)"
              % (len(paths), width, height, args.workers, os.cpu_count(), args.reps))
        print("%-42s %8s %10s" % ("", "seconds", "vs tool"))
        for label, seconds in times.items():
            print("%-42s %8.2f %10.2f" % (label, seconds, seconds / peer))
        print("%-42s %8.2f %10.2f   (hgm.dask.frame: %.2f of it)" % (
            "hgm histogram -j %s" % workers, histogram_time, histogram_time / peer,
            times["hgm.dask.frame"] / histogram_time))
        ratio = times["hgm.dask.colors"] / peer
        print("hgm.dask.colors: %.2f times the tool's time (target: at most %.1f)%s"
              % (ratio, TARGET, "" if ratio <= TARGET else ", ABOVE the target"))


if __name__ == "__main__":
    main()
