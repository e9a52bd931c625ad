#!/usr/bin/python3
"""bench_python_threads.py [--pictures N] [--size WxH] [--build DIR]: pictures per second of
hgm.histogram and hgm.top_colors on numpy arrays from 1, 2 and 4 Python threads. The module
releases the GIL while it works, so threads scale with the cores; numpy's own histogram of the
same arrays (np.bincount of each channel, one thread) is the peer.

  /usr/bin/python3 bench/bench_python_threads.py --build build/release
"""

import argparse
import concurrent.futures
import os
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))


def rate(work, items, threads, reps=3):
    best = None
    for _ in range(reps):
        start = time.perf_counter()
        with concurrent.futures.ThreadPoolExecutor(threads) as pool:
            list(pool.map(work, items))
        took = time.perf_counter() - start
        best = took if best is None else min(best, took)
    return len(items) / best


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--pictures", type=int, default=32)
    parser.add_argument("--size", default="1024x768")
    parser.add_argument("--build", default=os.path.join(here, "..", "build", "release"))
    args = parser.parse_args()
    sys.path.insert(0, os.path.join(os.path.abspath(args.build), "python"))
    import numpy as np
    import hgm

    width, height = map(int, args.size.split("x"))
    rng = np.random.default_rng(5)
    arrays = [rng.integers(0, 256, size=(height, width, 3), dtype=np.uint8)
              for _ in range(args.pictures)]

    def numpy_histogram(a):
        return [np.bincount(a[..., c].ravel(), minlength=256) for c in range(3)]

    print("%d arrays of %dx%d, %d cores; pictures per second (best of 3)"
          % (len(arrays), width, height, os.cpu_count()))
    print("%-22s %10s %10s %10s %14s" % ("", "1 thread", "2 threads", "4 threads", "4 vs 1"))
    for label, work in (("hgm.histogram", hgm.histogram),
                        ("hgm.top_colors(x, 10)", lambda a: hgm.top_colors(a, 10)),
                        ("numpy bincount (peer)", numpy_histogram)):
        rates = [rate(work, arrays, threads) for threads in (1, 2, 4)]
        print("%-22s %10.1f %10.1f %10.1f %13.2fx" % (label, *rates, rates[2] / rates[0]))


if __name__ == "__main__":
    main()
