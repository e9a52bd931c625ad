#!/usr/bin/python3
"""bench_small_arrays.py [--build DIR]: the time of one histogram call on arrays of 64x64,
256x256, 1024x768 and 4000x3000 RGB pixels, hgm.histogram beside its peers in the same run:
np.bincount of each channel, cv2.calcHist of each channel and Pillow's Image.histogram (on an
image made beforehand, as a Pillow user holds one). On small arrays the fixed cost of a call
(argument conversion, building the record) is what shows; the ratio column is hgm's time over
the fastest peer's.

  /usr/bin/python3 bench/bench_small_arrays.py --build build/release
"""

import argparse
import os
import sys
import timeit

here = os.path.dirname(os.path.abspath(__file__))
SIZES = ((64, 64), (256, 256), (1024, 768), (4000, 3000))


def per_call(work, budget=0.2):
    """The best time of one call, in seconds, over enough calls to fill the budget."""
    timer = timeit.Timer(work)
    number, _ = timer.autorange()
    number = max(1, int(number * budget / 0.2))
    return min(timer.repeat(repeat=5, number=number)) / number


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(here, "..", "build", "release"))
    args = parser.parse_args()
    sys.path.insert(0, os.path.join(os.path.abspath(args.build), "python"))
    import cv2
    import numpy as np
    from PIL import Image

    import hgm

    rng = np.random.default_rng(1)
    print("%-10s %12s %12s %12s %12s %8s %8s" % (
        "pixels", "hgm us", "bincount us", "calcHist us", "Pillow us", "/Pillow", "/best"))
    for width, height in SIZES:
        array = rng.integers(0, 256, size=(height, width, 3), dtype=np.uint8)
        image = Image.fromarray(array, "RGB")
        planes = [np.ascontiguousarray(array[..., c]) for c in range(3)]
        times = {
            "hgm": per_call(lambda: hgm.histogram(array)),
            "bincount": per_call(lambda: [np.bincount(p.ravel(), minlength=256)
                                          for p in planes]),
            "calcHist": per_call(lambda: [cv2.calcHist([array], [c], None, [256], [0, 256])
                                          for c in range(3)]),
            "Pillow": per_call(lambda: image.histogram()),
        }
        best_peer = min(v for k, v in times.items() if k != "hgm")
        print("%-10s %12.1f %12.1f %12.1f %12.1f %8.2f %8.2f" % (
            "%dx%d" % (width, height), times["hgm"] * 1e6, times["bincount"] * 1e6,
            times["calcHist"] * 1e6, times["Pillow"] * 1e6, times["hgm"] / times["Pillow"],
            times["hgm"] / best_peer))


if __name__ == "__main__":
    main()
