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
`warnings` (the row's `warnings`, one reason a line). A worker analyses its files in a process
of its own beside it, so that a file which crashes the decoder, or takes more than
`file_timeout=` seconds (default 120), gets the record {"file", "error": "the analysis crashed
(SIGSEGV)"} (or "...took longer than 120 s") and the worker goes on with a new process.
"""

import math
import os
import pickle
import select
import signal
import struct
import subprocess
import sys
import threading
import time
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
# Seconds a file may take before its analysis is given up as hung: far beyond what the largest
# picture max_pixels lets through takes to decode.
FILE_TIMEOUT = 120.0
# Seconds an analysis process may take to start (to import the module).
STARTUP_TIMEOUT = 60.0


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

    # The scheduler serves HTTP even without its dashboard, on 8787 unless told otherwise: a
    # free port always, so that a second cluster or another program there raises no warning.
    if not dashboard:
        options["scheduler_kwargs"] = {"dashboard": False, **options.get("scheduler_kwargs", {})}
    client = distributed.Client(
        n_workers=workers or os.cpu_count() or 1, threads_per_worker=threads, processes=True,
        dashboard_address=":0", **options)
    if dashboard:
        print("hgm.dask: the dashboard is at", client.dashboard_link)
    return client


def _named(paths):
    """(name as given, absolute path) for each path; names as the records show them."""
    return [(name, os.path.abspath(name)) for name in map(os.fsdecode, paths)]


def _chunks(items, chunk, tasks=None):
    """`items` cut into chunks of `chunk` (None: about `tasks` of them, by default chosen from
    the current client's threads, and at most MAX_CHUNK files each)."""
    if chunk is None:
        chunk = min(MAX_CHUNK, max(1, math.ceil(len(items) / (tasks or _tasks()))))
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


# The analyses a chunk may ask for, by name: a name is what travels to an analyst.
_ANALYSES = {"histogram": _hgm.histogram, "colors": _hgm.colors, "top_colors": _hgm.top_colors,
             "summary": _hgm.summary}

# A test's own faults, never set otherwise: "crash:NAME,hang:NAME" makes the analyst crash or
# hang on the files of that base name, as a decoder's fault would.
_TEST_FAULTS = "HGM_TEST_ONLY_FAULTS"


def _test_fault(path):
    for fault in filter(None, os.environ.get(_TEST_FAULTS, "").split(",")):
        kind, _, name = fault.partition(":")
        if name == os.path.basename(path):
            if kind == "crash":
                os.abort()
            if kind == "hang":
                while True:
                    time.sleep(60)


def _analysed(kind, items, arguments, max_pixels):
    return [_record(_ANALYSES[kind], name, path, *arguments, max_pixels=max_pixels)
            for name, path in items]


_FRAME = struct.Struct("<Q")


def _write_frame(stream, value):
    data = pickle.dumps(value, pickle.HIGHEST_PROTOCOL)
    stream.write(_FRAME.pack(len(data)) + data)
    stream.flush()


def _serve():
    """An analyst's life: chunks read from standard input, each file's record written back as
    soon as it is made, so that the worker sees which file crashed or hangs the analysis."""
    out = os.fdopen(os.dup(1), "wb")
    os.dup2(2, 1)  # whatever else writes to standard output must not break the records' stream
    parent = os.getppid()

    def orphaned():  # a worker killed while this hangs in a file leaves nothing behind
        while os.getppid() == parent:
            time.sleep(1)
        os._exit(1)

    threading.Thread(target=orphaned, daemon=True).start()
    source = sys.stdin.buffer
    _write_frame(out, "ready")
    while True:
        head = source.read(_FRAME.size)
        if len(head) < _FRAME.size:
            return
        kind, items, arguments, max_pixels = pickle.loads(source.read(_FRAME.unpack(head)[0]))
        for name, path in items:
            _test_fault(path)
            _write_frame(out, _analysed(kind, [(name, path)], arguments, max_pixels)[0])


class _Lost(Exception):
    """The analyst crashed or hung on the file it had: the reason is that file's error."""


class _Analyst:
    """A process of its own that analyses a worker's files, one at a time, so that a file
    which crashes or hangs the decoder costs that file alone: the worker survives, ends the
    process and goes on with a new one."""

    def __init__(self):
        env = dict(os.environ)
        # The same module as this worker's, wherever its path came from.
        root = os.path.dirname(os.path.dirname(os.path.abspath(hgm.__file__)))
        env["PYTHONPATH"] = os.pathsep.join(filter(None, [root, env.get("PYTHONPATH")]))
        self.process = subprocess.Popen(
            [sys.executable, "-c", "import hgm.dask; hgm.dask._serve()"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, close_fds=True)
        self.buffer = bytearray()  # what the analyst sent, read from `self.at` on
        self.at = 0
        try:
            if self.receive(STARTUP_TIMEOUT) != "ready":
                raise _Lost("said something else than ready")
        except _Lost as lost:
            self.close()
            raise OSError("hgm.dask: cannot start an analysis process: %s" % lost) from None

    def send(self, message):
        _write_frame(self.process.stdin, message)

    def _fill(self, size, deadline):
        fd = self.process.stdout.fileno()
        while len(self.buffer) - self.at < size:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                raise TimeoutError
            data = os.read(fd, 1 << 16)
            if not data:
                self.process.wait()
                code = self.process.returncode
                raise _Lost("the analysis crashed (%s)" % (
                    signal.Signals(-code).name if code < 0 and -code in signal.valid_signals()
                    else "exit status %d" % code))
            del self.buffer[:self.at]  # once a read, not once a record: many fit in a read
            self.at = 0
            self.buffer += data

    def receive(self, timeout):
        deadline = time.monotonic() + timeout
        try:
            self._fill(_FRAME.size, deadline)
            size = _FRAME.unpack_from(self.buffer, self.at)[0]
            self._fill(_FRAME.size + size, deadline)
        except TimeoutError:
            raise _Lost("the analysis took longer than %g s" % timeout) from None
        start = self.at + _FRAME.size
        self.at = start + size
        return pickle.loads(memoryview(self.buffer)[start:self.at])

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.process.stdin.close()
        self.process.stdout.close()


_idle = []  # this worker process's analysts between chunks
_idle_lock = threading.Lock()


def _isolated(kind, items, arguments, max_pixels, file_timeout):
    """The records of `items` made by analysts: a file that crashes one, or takes more than
    file_timeout seconds, gets an error record and the rest go to a new analyst."""
    done = []
    while len(done) < len(items):
        with _idle_lock:
            analyst = _idle.pop() if _idle else None
        if analyst is None or analyst.process.poll() is not None:
            analyst = _Analyst()
        rest = items[len(done):]
        try:
            analyst.send((kind, rest, arguments, max_pixels))
        except OSError:  # it died between two chunks
            analyst.close()
            continue
        try:
            for _ in rest:
                done.append(analyst.receive(file_timeout))
        except _Lost as lost:
            analyst.close()
            done.append(records.error(items[len(done)][0], str(lost)))
            continue
        with _idle_lock:
            _idle.append(analyst)
    return done


def _chunk_records(kind, items, arguments=(), max_pixels=hgm.DEFAULT_MAX_PIXELS,
                   file_timeout=None):
    """A chunk's records: in an analyst when file_timeout is a time, in this process when it
    is None."""
    if file_timeout is None:
        return _analysed(kind, items, arguments, max_pixels)
    return _isolated(kind, items, arguments, max_pixels, file_timeout)


def _check_timeout(file_timeout):
    if file_timeout is not None and not file_timeout > 0:
        raise ValueError("file_timeout is a time above 0 s or None, not %r" % (file_timeout,))


def _histogram_chunk(items, max_pixels, file_timeout):
    return _chunk_records("histogram", items, (), max_pixels, file_timeout)


def _colors_chunk(items, top, max_pixels, file_timeout):
    if top:
        return _chunk_records("top_colors", items, (top,), max_pixels, file_timeout)
    return _chunk_records("colors", items, (), max_pixels, file_timeout)


def _bag(items, chunk, task, *arguments, tasks=None):
    import dask.bag

    size = len(_chunks(items, chunk, tasks)[0]) if items else 1
    return dask.bag.from_sequence(items, partition_size=size).map_partitions(task, *arguments)


def histograms(paths, *, chunk=None, max_pixels=hgm.DEFAULT_MAX_PIXELS,
               file_timeout=FILE_TIMEOUT):
    """A dask.bag of hgm.histogram's records of `paths`, in their order (a failed file's record
    is {"file", "error"}); `chunk` files go to a worker at a time, and a file that takes more
    than file_timeout seconds, or crashes its analysis, gets an error record (None: no bound,
    and the files are analysed in the worker's own process)."""
    _check_timeout(file_timeout)
    return _bag(_named(paths), chunk, _histogram_chunk, max_pixels, file_timeout)


def colors(paths, *, top=0, chunk=None, max_pixels=hgm.DEFAULT_MAX_PIXELS,
           file_timeout=FILE_TIMEOUT):
    """A dask.bag of hgm.colors's records of `paths` (with top > 0, hgm.top_colors's), in their
    order (a failed file's record is {"file", "error"}); `chunk` files go to a worker at a
    time, and file_timeout bounds a file's time as for histograms."""
    if top < 0:
        raise ValueError("top is a count of 0 or more, not %d" % top)
    _check_timeout(file_timeout)
    return _bag(_named(paths), chunk, _colors_chunk, top, max_pixels, file_timeout)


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


def _frame_chunk(items, start, max_pixels, file_timeout):
    import numpy
    import pandas

    rows = [_row(record) for record in
            _chunk_records("summary", items, (), max_pixels, file_timeout)]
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


def frame(paths, *, chunk=None, max_pixels=hgm.DEFAULT_MAX_PIXELS, file_timeout=FILE_TIMEOUT):
    """A dask.dataframe of `paths`, one row a file in their order (index 0, 1, ...): file,
    width, height, pixels, colors (distinct), CHANNEL_STATISTIC for each channel of red, green,
    blue, bright and statistic of hgm.stats (red_mean, bright_p99...), error (None, or why the
    file could not be analysed, its other columns then missing) and warnings (the faults the
    decoder repaired, or None). `chunk` files make a partition, given to a worker at a time;
    file_timeout bounds a file's time as for histograms."""
    import dask
    import dask.dataframe
    import pandas

    _check_timeout(file_timeout)
    chunks = _chunks(_named(paths), chunk)
    columns = _columns()
    meta = pandas.DataFrame({name: pandas.Series(dtype=dtype) for name, dtype in columns})
    starts = [0]
    for items in chunks:
        starts.append(starts[-1] + len(items))
    if not chunks:
        return dask.dataframe.from_pandas(meta, npartitions=1)
    parts = [dask.delayed(_frame_chunk, pure=True)(items, start, max_pixels, file_timeout)
             for items, start in zip(chunks, starts)]
    divisions = starts[:-1] + [starts[-1] - 1]
    return dask.dataframe.from_delayed(parts, meta=meta, divisions=divisions)
