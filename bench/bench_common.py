"""What the Python benchmarks share: the module of a build tree, and a median of timed runs."""

import os
import statistics
import sys
import time


def use_build(build):
    """Makes the module of the build tree `build` importable here and in the processes started
    from here (cluster workers); returns the folder's absolute path."""
    build = os.path.abspath(build)
    python = os.path.join(build, "python")
    sys.path.insert(0, python)
    os.environ["PYTHONPATH"] = python + os.pathsep + os.environ.get("PYTHONPATH", "")
    return build


def timed(run, reps):
    """The median seconds of `reps` calls of run(), after one warm-up call that is not counted
    (workers import the module, the files enter the page cache)."""
    run()
    times = []
    for _ in range(reps):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return statistics.median(times)
