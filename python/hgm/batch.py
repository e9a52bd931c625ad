"""The tool's `colors` and `histogram` records for many files, computed on a Dask cluster.

    python3 -m hgm.batch PATHS... --scheduler tcp://HOST:8786     # a running cluster
    python3 -m hgm.batch PATHS... --local 4                       # 4 worker processes here
    python3 -m hgm.batch --files-from list.txt --scheduler ... --analysis histogram
    python3 -m hgm.batch PATHS... --local 2 --top 10
    python3 -m hgm.batch PATHS... --local 4 --analysis histogram --total-only

Prints one NDJSON record a file, in argument order, exactly as `hgm colors --ndjson` (or `hgm
histogram --ndjson`, or with `--top N` `hgm colors --top N --ndjson`) prints it. A file that
cannot be read gets the record {"file", "error"} and `hgm.batch: FILE: reason` on standard error,
the others go on, and the exit status is 1; so it is for a file that crashes its analysis or
takes more than --file-timeout seconds (default 120). When the scheduler is lost, or the cluster
has had no worker for --lost-after seconds (default 30), the files not analysed by then get the
record {"file", "error": "not analysed: ..."} and the run ends with status 1; a scheduler that
cannot be reached within that time is one line on standard error and status 2. The workers open
the files themselves: every worker must see them under the same absolute paths (a shared file
system); see docs/scale.md.
"""

import argparse
import collections
import logging
import os
import sys
import time

import numpy

import hgm
import hgm._hgm
import hgm.dask
from hgm import records

ANALYSES = ("colors", "histogram")
LOST_AFTER = 30.0  # seconds without a scheduler, or without a worker, before the run gives up
POLL = 0.5  # seconds between looks at the cluster while a result is awaited


class ClusterLost(Exception):
    """The cluster can no longer analyse anything: the reason is the files' error."""


class Watch:
    """Results awaited with an eye on the cluster, so that a lost scheduler or a cluster left
    without workers ends the wait instead of prolonging it for ever."""

    def __init__(self, client, lost_after):
        self.client = client
        self.lost_after = lost_after
        self.workers_seen = time.monotonic()
        self.asked = None  # when the scheduler was last asked for its workers

    def check(self):
        status = getattr(self.client, "status", "running")
        if status != "running":
            # The client lost its scheduler: Dask has dropped every task it held.
            raise ClusterLost("not analysed: the scheduler was lost")
        now = time.monotonic()
        if not hasattr(self.client, "scheduler_info") or (
                self.asked is not None and now - self.asked < POLL):
            return  # asked a moment ago: once a poll is enough, however many chunks go out
        self.asked = now
        if self.client.scheduler_info().get("workers"):
            self.workers_seen = now
        elif now - self.workers_seen > self.lost_after:
            raise ClusterLost("not analysed: the cluster has had no worker for %g s"
                              % self.lost_after)

    def result(self, future):
        while True:
            try:
                return future.result(timeout=POLL)
            except TimeoutError:
                self.check()


CHANNELS = ("red", "green", "blue", "bright")


def partial_total(records_read, paths, analysis):
    """What a worker's files hold together, to be merged with the other workers' (Total): the
    summed counts of histogram records, or for colors the set of every colour, from paths."""
    part = {"files": 0, "pixels": 0, "counts": None, "words": None}
    if analysis == "histogram":
        for record in records_read:
            part["files"] += 1
            part["pixels"] += int(record["pixels"])
            counts = numpy.stack([numpy.asarray(record[c], numpy.uint64) for c in CHANNELS])
            part["counts"] = counts if part["counts"] is None else part["counts"] + counts
    elif paths:
        whole = hgm._hgm.total(paths, colors=True, partial=True, threads=1)
        part.update(files=whole["files"], pixels=whole["pixels"], words=whole["colour_words"])
    return part


class Total:
    """The workers' partial totals merged, then written as `hgm ANALYSIS --total-only` writes
    its record."""

    def __init__(self, analysis):
        self.analysis = analysis
        self.files = 0
        self.pixels = 0
        self.counts = numpy.zeros((len(CHANNELS), 256), numpy.uint64)
        self.words = None

    def add(self, part):
        self.files += part["files"]
        self.pixels += part["pixels"]
        if part["counts"] is not None:
            self.counts += part["counts"]
        if part["words"] is not None:
            self.words = part["words"] if self.words is None else self.words | part["words"]

    def record(self):
        record = {"file": None, "files": self.files, "pixels": self.pixels}
        if self.analysis == "colors":
            record["colors"] = 0 if self.words is None else int(
                numpy.unpackbits(self.words.view(numpy.uint8)).sum())
            return record
        stats = {c: hgm._hgm.level_stats(self.counts[i]) for i, c in enumerate(CHANNELS)}
        record.update((c, self.counts[i]) for i, c in enumerate(CHANNELS))
        record["stats"] = stats
        record["unit"] = {c: {"mean": stats[c]["mean"] / 255, "stddev": stats[c]["stddev"] / 255}
                          for c in CHANNELS}
        return record


def analyse(items, analysis, top, total=None, file_timeout=hgm.dask.FILE_TIMEOUT):
    """On a worker: each (name, path) as its NDJSON line and the messages for standard error,
    from hgm.dask's records of the chunk. With `total` ("total" or "only"), also the files'
    partial total (partial_total), and with "only" the lines of the files that failed alone."""
    if analysis == "histogram":
        kind, arguments = "histogram", ()
    else:
        kind, arguments = ("top_colors", (top,)) if top > 0 else ("colors", ())
    made = hgm.dask._chunk_records(kind, items, arguments, file_timeout=file_timeout)
    results = []
    read = []
    good_paths = []
    for (name, path), record in zip(items, made):
        messages = ["%s: warning: %s" % (name, message) for message in record.pop("warnings", ())]
        if "error" in record:
            messages.append("%s: %s" % (name, record["error"]))
            results.append((records.line(record), messages, True))
            continue
        read.append(record)
        good_paths.append(path)
        results.append((None if total == "only" else records.line(record), messages, False))
    if total is None:
        return results
    return results, partial_total(read, good_paths, analysis)


def not_analysed(items, reason):
    return [(records.line(records.error(name, reason)), ["%s: %s" % (name, reason)], True)
            for name, _ in items]


def run(names, client, analysis="colors", top=0, chunk=0, out=None, err=None,
        lost_after=LOST_AFTER, total=None, file_timeout=hgm.dask.FILE_TIMEOUT):
    """Writes the records of `names` to `out` in their order, the messages to `err`; returns the
    number of files that failed. The files are hgm.dask's chunks (`chunk` files a task; 0: as
    hgm.dask chooses for the cluster's threads), computed as the partitions of a bag; at most a
    few chunks per thread are in flight, so a batch of millions holds only those results at
    once. A file that crashes its analysis, or takes more than `file_timeout` seconds, gets an
    error record. A lost scheduler, or no worker for `lost_after` seconds, ends the run: every
    file not analysed by then is reported so."""
    out = sys.stdout if out is None else out
    err = sys.stderr if err is None else err
    threads = max(1, sum(client.nthreads().values()))
    items = hgm.dask._named(names)
    chunks = hgm.dask._chunks(items, chunk or None, 4 * threads)
    bag = hgm.dask._bag(items, chunk or None, analyse, analysis, top, total, file_timeout,
                        tasks=4 * threads)
    parts = bag.to_delayed() if chunks else []
    assert len(parts) == len(chunks)
    watch = Watch(client, lost_after)
    pending = collections.deque()
    failed = 0
    summed = Total(analysis) if total else None

    def write(results):
        nonlocal failed
        if isinstance(results, tuple):  # a chunk's lines and its partial total
            results, part = results
            summed.add(part)
        for text, messages, file_failed in results:
            for message in messages:
                print("hgm.batch: " + message, file=err)
            failed += file_failed
            if text is not None:
                out.write(text + "\n")
        out.flush()

    def write_next():
        future, items = pending[0]
        try:
            results = watch.result(future)
        except ClusterLost:
            raise
        except Exception as lost:  # the cluster gave up on the task (its workers died, say)
            watch.check()  # a task dropped with its scheduler is the scheduler's loss
            results = not_analysed(items, "not analysed: the cluster lost the task (%s)" % (
                str(lost) or type(lost).__name__))
        pending.popleft()
        write(results)

    waiting = collections.deque(zip(parts, chunks))
    try:
        while waiting:
            watch.check()
            part, items = waiting.popleft()
            pending.append((client.compute(part), items))
            if len(pending) >= 4 * threads:
                write_next()
        while pending:
            write_next()
    except ClusterLost as lost:
        for _, items in pending:
            write(not_analysed(items, str(lost)))
        for _, items in waiting:
            write(not_analysed(items, str(lost)))
        return failed
    if summed is not None:
        out.write(records.line(summed.record()) + "\n")
        out.flush()
    return failed


def read_names(source, null):
    stream = sys.stdin.buffer if source == "-" else open(source, "rb")
    with stream:
        data = stream.read()
    parts = data.split(b"\0" if null else b"\n")
    return [os.fsdecode(part) for part in parts if part]


def parse(argv):
    parser = argparse.ArgumentParser(
        prog="python3 -m hgm.batch",
        description="The records of `hgm colors --ndjson` or `hgm histogram --ndjson` for many "
        "files, computed on the workers of a Dask cluster, printed in argument order.")
    parser.add_argument("paths", nargs="*", metavar="PATH", help="picture files")
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--scheduler", metavar="ADDRESS",
                       help="a running Dask scheduler, e.g. tcp://10.0.0.1:8786")
    where.add_argument("--local", type=int, metavar="N",
                       help="start a cluster of N worker processes on this machine")
    parser.add_argument("--threads", type=int, default=1, metavar="T",
                        help="threads per worker of --local (default 1)")
    parser.add_argument("--analysis", choices=ANALYSES, default="colors",
                        help="which tool command's records to print (default colors)")
    parser.add_argument("--top", type=int, default=0, metavar="N",
                        help="with colors: the N most frequent colours too")
    summary = parser.add_mutually_exclusive_group()
    summary.add_argument("--total", action="store_true",
                         help="after the files' records, the record of them all together, as "
                              "`hgm ANALYSIS --total` writes it (the workers' partial sums merged)")
    summary.add_argument("--total-only", action="store_true",
                         help="that record alone (the files that fail are still reported)")
    parser.add_argument("--files-from", metavar="FILE",
                        help="more paths, one a line ('-': standard input)")
    parser.add_argument("--null", "-0", action="store_true",
                        help="the --files-from names are separated by NUL bytes")
    parser.add_argument("--chunk", type=int, default=0, metavar="N",
                        help="files sent to a worker at a time (default: chosen)")
    parser.add_argument("--lost-after", type=float, default=LOST_AFTER, metavar="SECONDS",
                        help="how long the scheduler may be out of reach, or the cluster "
                        "without workers, before the files left are reported as not analysed "
                        "(default %g)" % LOST_AFTER)
    parser.add_argument("--file-timeout", type=float, default=hgm.dask.FILE_TIMEOUT,
                        metavar="SECONDS",
                        help="how long one file may take; a file that takes longer, or crashes "
                        "its analysis, gets an error record (default %g)" % hgm.dask.FILE_TIMEOUT)
    args = parser.parse_args(argv)
    if args.local is not None and args.local < 1:
        parser.error("--local needs at least 1 worker")
    if not args.lost_after > 0:
        parser.error("--lost-after needs a time above 0")
    if not args.file_timeout > 0:
        parser.error("--file-timeout needs a time above 0")
    if args.threads < 1:
        parser.error("--threads needs at least 1 thread per worker")
    if args.top < 0:
        parser.error("--top needs a count of 0 or more")
    if args.top and args.analysis != "colors":
        parser.error("--top goes with --analysis colors")
    if args.top and (args.total or args.total_only):
        parser.error("--total counts the colours of every file together; --top is of one file")
    return args


def main(argv=None):
    args = parse(sys.argv[1:] if argv is None else argv)
    names = list(args.paths)
    if args.files_from:
        try:
            names += read_names(args.files_from, args.null)
        except OSError as failure:
            print("hgm.batch: %s: cannot open: %s" % (args.files_from, failure.strerror),
                  file=sys.stderr)
            return 2
    # Imported here so that `--help` answers without Dask, and the task is hgm.batch.analyse
    # (which the workers import) rather than __main__'s copy.
    import distributed
    from hgm import batch

    # What Dask logs of a lost or unreachable scheduler (tracebacks of its reconnection, some
    # under asyncio's name) would bury the batch's own line a file: the batch says it itself.
    for logger in [name for name in logging.root.manager.loggerDict if name == "distributed"
                   or name.startswith("distributed.")]:
        logging.getLogger(logger).setLevel(logging.CRITICAL)
    logging.root.addHandler(logging.NullHandler())

    if args.local is not None:
        cluster = distributed.LocalCluster(n_workers=args.local, threads_per_worker=args.threads,
                                           processes=True, host="127.0.0.1",
                                           dashboard_address=None)
    else:
        cluster = None
    try:
        client = distributed.Client(cluster if cluster is not None else args.scheduler,
                                    timeout=args.lost_after)
    except (OSError, ValueError) as failure:  # refused, timed out, or not an address
        print("hgm.batch: %s: cannot reach the scheduler: %s" % (
            args.scheduler, str(failure).splitlines()[0] if str(failure) else
            type(failure).__name__), file=sys.stderr)
        return 2
    with client:
        total = "only" if args.total_only else "total" if args.total else None
        failed = batch.run(names, client, args.analysis, args.top, args.chunk,
                           lost_after=args.lost_after, total=total,
                           file_timeout=args.file_timeout)
    if cluster is not None:
        cluster.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
