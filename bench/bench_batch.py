#!/usr/bin/python3
"""bench_batch.py [--files N] [--size WxH] [--workers 1,2,4] [--build DIR]: files per second of
`python3 -m hgm.batch` (through hgm.batch.run) on local Dask clusters of 1, 2 and 4 worker
processes (one thread each), with the tool `hgm colors -j W` on the same files beside it as the
peer (the same analyses without the cluster's scheduling and messages). Each figure is the
median of --reps runs, after one warm-up run that is not counted.

Build the release preset first; run with Debian's Python (numpy, Pillow, Dask):
  /usr/bin/python3 bench/bench_batch.py --build build/release
"""

import argparse
import io
import os
import subprocess
import tempfile

from bench_common import timed, use_build

here = os.path.dirname(os.path.abspath(__file__))


def write_files(folder, count, width, height):
    import numpy as np
    from PIL import Image
    rng = np.random.default_rng(7)
    paths = []
    for i in range(count):
        y, x = np.mgrid[0:height, 0:width]
        base = np.stack([x * 255 // width, y * 255 // height, (x + y + i) % 256], axis=-1)
        noise = rng.integers(-12, 13, size=base.shape)
        pixels = np.clip(base + noise, 0, 255).astype(np.uint8)
        path = os.path.join(folder, "picture-%04d.png" % i)
        Image.fromarray(pixels, "RGB").save(path, compress_level=1)
        paths.append(path)
    return paths


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--files", type=int, default=400)
    parser.add_argument("--size", default="256x256")
    parser.add_argument("--workers", default="1,2,4")
    parser.add_argument("--reps", type=int, default=3)
    parser.add_argument("--build", default=os.path.join(here, "..", "build", "release"))
    args = parser.parse_args()
    build = use_build(args.build)
    import distributed
    from hgm import batch

    width, height = map(int, args.size.split("x"))
    tool = os.path.join(build, "bin", "hgm")
    with tempfile.TemporaryDirectory(prefix="hgm-bench-batch-") as folder:
        paths = write_files(folder, args.files, width, height)
        print("%d PNG files of %dx%d, %d cores; files per second (median of %d runs)"
              % (len(paths), width, height, os.cpu_count(), args.reps))
        print("%-8s %12s %12s %14s" % ("workers", "hgm.batch", "hgm -j W", "batch vs tool"))
        for workers in map(int, args.workers.split(",")):
            with distributed.LocalCluster(n_workers=workers, threads_per_worker=1,
                                          processes=True, host="127.0.0.1",
                                          dashboard_address=None) as cluster, \
                    distributed.Client(cluster) as client:
                cluster_time = timed(lambda: batch.run(paths, client, out=io.StringIO(),
                                                       err=io.StringIO()), args.reps)
            tool_time = timed(lambda: subprocess.run(
                [tool, "colors", "--ndjson", "-j", str(workers), *paths],
                stdout=subprocess.DEVNULL, check=True), args.reps)
            print("%-8d %12.1f %12.1f %14.2f" % (workers, len(paths) / cluster_time,
                                                len(paths) / tool_time, tool_time / cluster_time))


if __name__ == "__main__":
    main()
