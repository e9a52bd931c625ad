"""Many files' analyses as Dask collections: bags of records and a data frame of statistics.

    import hgm.dask
    client = hgm.dask.local(4)                 # or distributed.Client("tcp://host:8786")
    frame = hgm.dask.frame(paths)              # one row a file, one column a statistic
    frame[frame.error.isna()].red_mean.mean().compute()
    bag = hgm.dask.colors(paths, top=3)        # records of `hgm colors --top 3 --json`
    distributed.progress(bag.persist())

The collections are lazy, as Dask's are: they are computed on the current client (a
distributed.Client made before .compute()), or without one by Dask's own scheduler for them on
this machine. The files are handed over in chunks (`chunk=` files a task; by default enough
tasks for every worker to stay busy, few enough that a task's overhead stays small against its
files). The workers open the files themselves: a relative path is made absolute here and the
record names it as given, so every worker must see the files under the same absolute paths.

A file that cannot be analysed is a record {"file", "error"} (a row whose `error` holds the
reason) and the others go on; faults the decoder repaired are listed in the record's
`warnings` (the row's `warnings`, one reason a line).
"""

import math
import os
import warnings as _warnings

import hgm
from hgm import _hgm, records

__all__ = ["colors", "frame", "histograms", "local"]

# At most this many files a task by default: a chunk's results stay small, and a batch of many
# files still gives every worker many tasks to balance.
MAX_CHUNK = 512
# The tasks a batch is cut into by default, when its files allow: four a thread of the current
# client's cluster (a task costs a few milliseconds of scheduling, so fewer is faster until the
# threads cannot be balanced), or this many without a client.
TASKS = 32


def _tasks():
    import sys

    if "distributed" in sys.modules:
        try:
            threads = sum(sys.modules["distributed"].default_client().nthreads().values())
        except (ValueError, OSError, AttributeError):
            return TASKS
        return max(1, 4 * threads)
    return TASKS


def local(workers=None, *, threads=1, dashboard=True, **options):
    """A distributed.Client on a new cluster of `workers` processes on this machine (by
    default one a core) with `threads` threads each, which closing the client shuts down; the
    dashboard's address is printed unless dashboard is False. Further keywords go to
    distributed.LocalCluster."""
    import distributed

    client = distributed.Client(
        n_workers=workers or os.cpu_count() or 1, threads_per_worker=threads, processes=True,
        dashboard_address=":0" if dashboard else None, **options)
    if dashboard:
        print("hgm.dask: the dashboard is at", client.dashboard_link)
    return client


def _named(paths):
    """(name as given, absolute path) for each path; names as the records show them."""
    return [(name, os.path.abspath(name)) for name in map(os.fsdecode, paths)]


def _chunks(items, chunk):
    if chunk is None:
        chunk = min(MAX_CHUNK, max(1, math.ceil(len(items) / _tasks())))
    if chunk < 1:
        raise ValueError("a chunk holds at least 1 file, not %d" % chunk)
    return [items[i:i + chunk] for i in range(0, len(items), chunk)]


def _record(function, name, path, *arguments, max_pixels):
    """One file's record, named as given, or its error record; repaired faults as warnings."""
    with _warnings.catch_warnings(record=True) as caught:
        _warnings.simplefilter("always", hgm.PictureWarning)
        try:
            # A worker analyses one file after another beside the other workers: a second
            # thread per file would only add its start-up.
            record = records.named(function(path, *arguments, max_pixels=max_pixels,
                                            second_thread=False), name)
        except (ValueError, OSError, MemoryError) as failure:
            return records.error(name, getattr(failure, "reason", None) or str(failure))
    prefix = path + ": "
    found = [str(w.message) for w in caught if issubclass(w.category, hgm.PictureWarning)]
    if found:
        record["warnings"] = [m[len(prefix):] if m.startswith(prefix) else m for m in found]
    return record


def _histogram_chunk(items, max_pixels):
    return [_record(_hgm.histogram, name, path, max_pixels=max_pixels) for name, path in items]


def _colors_chunk(items, top, max_pixels):
    if top:
        return [_record(_hgm.top_colors, name, path, top, max_pixels=max_pixels)
                for name, path in items]
    return [_record(_hgm.colors, name, path, max_pixels=max_pixels) for name, path in items]


def _bag(items, chunk, task, *arguments):
    import dask.bag

    size = len(_chunks(items, chunk)[0]) if items else 1
    return dask.bag.from_sequence(items, partition_size=size).map_partitions(task, *arguments)


def histograms(paths, *, chunk=None, max_pixels=hgm.DEFAULT_MAX_PIXELS):
    """A dask.bag of hgm.histogram's records of `paths`, in their order (a failed file's record
    is {"file", "error"}); `chunk` files go to a worker at a time."""
    return _bag(_named(paths), chunk, _histogram_chunk, max_pixels)


def colors(paths, *, top=0, chunk=None, max_pixels=hgm.DEFAULT_MAX_PIXELS):
    """A dask.bag of hgm.colors's records of `paths` (with top > 0, hgm.top_colors's), in their
    order (a failed file's record is {"file", "error"}); `chunk` files go to a worker at a
    time."""
    if top < 0:
        raise ValueError("top is a count of 0 or more, not %d" % top)
    return _bag(_named(paths), chunk, _colors_chunk, top, max_pixels)


CHANNELS = ("red", "green", "blue", "bright")
STATISTICS = ("min", "max", "mean", "stddev", "median", "p1", "p5", "p25", "p75", "p95", "p99",
              "entropy", "peak", "peak_level")
_FLOATS = ("mean", "stddev", "entropy")


def _columns():
    """The frame's columns and their dtypes: integers may be missing (a failed file's row)."""
    columns = [("file", "object"), ("width", "Int64"), ("height", "Int64"), ("pixels", "Int64"),
               ("colors", "Int64")]
    columns += [("%s_%s" % (channel, statistic),
                 "float64" if statistic in _FLOATS else "Int64")
                for channel in CHANNELS for statistic in STATISTICS]
    return columns + [("error", "object"), ("warnings", "object")]


def _row(record):
    row = {"file": record["file"], "error": record.get("error"),
           "warnings": "\n".join(record["warnings"]) if "warnings" in record else None}
    if "error" not in record:
        for key in ("width", "height", "pixels", "colors"):
            row[key] = record[key]
        for channel in CHANNELS:
            for statistic, value in record["stats"][channel].items():
                row["%s_%s" % (channel, statistic)] = value
    return row


def _frame_chunk(items, start, max_pixels):
    import numpy
    import pandas

    rows = [_row(_record(_hgm.summary, name, path, max_pixels=max_pixels))
            for name, path in items]
    # Built a column at a time: a frame made from rows and then converted costs more than the
    # analyses of small files.
    missing = numpy.array([row["error"] is not None for row in rows], bool)
    data = {}
    for name, dtype in _columns():
        if dtype == "object":
            data[name] = numpy.array([row.get(name) for row in rows], object)
            continue
        values = numpy.array([row.get(name, 0) for row in rows], dtype.lower())
        if dtype == "float64":
            values[missing] = math.nan
            data[name] = values
        else:
            data[name] = pandas.arrays.IntegerArray(values, missing.copy())
    return pandas.DataFrame(data, index=pandas.RangeIndex(start, start + len(rows)))


def frame(paths, *, chunk=None, max_pixels=hgm.DEFAULT_MAX_PIXELS):
    """A dask.dataframe of `paths`, one row a file in their order (index 0, 1, ...): file,
    width, height, pixels, colors (distinct), CHANNEL_STATISTIC for each channel of red, green,
    blue, bright and statistic of hgm.stats (red_mean, bright_p99...), error (None, or why the
    file could not be analysed, its other columns then missing) and warnings (the faults the
    decoder repaired, or None). `chunk` files make a partition, given to a worker at a time."""
    import dask
    import dask.dataframe
    import pandas

    chunks = _chunks(_named(paths), chunk)
    columns = _columns()
    meta = pandas.DataFrame({name: pandas.Series(dtype=dtype) for name, dtype in columns})
    starts = [0]
    for items in chunks:
        starts.append(starts[-1] + len(items))
    if not chunks:
        return dask.dataframe.from_pandas(meta, npartitions=1)
    parts = [dask.delayed(_frame_chunk, pure=True)(items, start, max_pixels)
             for items, start in zip(chunks, starts)]
    divisions = starts[:-1] + [starts[-1] - 1]
    return dask.dataframe.from_delayed(parts, meta=meta, divisions=divisions)
