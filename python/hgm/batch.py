"""The tool's `colors` and `histogram` records for many files, computed on a Dask cluster.

    python3 -m hgm.batch PATHS... --scheduler tcp://HOST:8786     # a running cluster
    python3 -m hgm.batch PATHS... --local 4                       # 4 worker processes here
    python3 -m hgm.batch --files-from list.txt --scheduler ... --analysis histogram
    python3 -m hgm.batch PATHS... --local 2 --top 10

Prints one NDJSON record a file, in argument order, exactly as `hgm colors --ndjson` (or `hgm
histogram --ndjson`, or with `--top N` `hgm colors --top N --ndjson`) prints it. A file that
cannot be read gets the record {"file", "error"} and `hgm.batch: FILE: reason` on standard error,
the others go on, and the exit status is 1. The workers open the files themselves: every worker
must see them under the same absolute paths (a shared file system); see docs/scale.md.
"""

import argparse
import collections
import os
import sys
import warnings

import hgm
from hgm import records

ANALYSES = ("colors", "histogram")


def analyse(items, analysis, top):
    """On a worker: each (name, path) as its NDJSON line and the messages for standard error."""
    results = []
    for name, path in items:
        messages = []
        failed = False
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always", hgm.PictureWarning)
            try:
                if analysis == "histogram":
                    record = hgm.histogram(path)
                elif top > 0:
                    record = hgm.top_colors(path, top)
                else:
                    record = hgm.colors(path)
                text = records.line(records.named(record, name))
            except (ValueError, OSError, MemoryError) as failure:
                reason = getattr(failure, "reason", None) or str(failure)
                text = records.line(records.error(name, reason))
                messages.append("%s: %s" % (name, reason))
                failed = True
        # A warning names the path the worker opened; the messages name the file as given.
        prefix = os.fsdecode(path) + ": "
        for caught_warning in caught:
            message = str(caught_warning.message)
            if message.startswith(prefix):
                message = message[len(prefix):]
            messages.insert(0, "%s: warning: %s" % (name, message))
        results.append((text, messages, failed))
    return results


def chunks_of(names, size):
    paths = [os.path.abspath(name) for name in names]
    return [list(zip(names[i:i + size], paths[i:i + size])) for i in range(0, len(names), size)]


def run(names, client, analysis="colors", top=0, chunk=0, out=None, err=None):
    """Writes the records of `names` to `out` in their order, the messages to `err`; returns the
    number of files that failed. `chunk` files go to a worker at a time (0: chosen from the
    batch and the cluster's threads); at most a few chunks per thread are in flight, so a batch
    of millions holds only those results at once."""
    out = sys.stdout if out is None else out
    err = sys.stderr if err is None else err
    threads = max(1, sum(client.nthreads().values()))
    if chunk <= 0:
        chunk = max(1, min(64, len(names) // (4 * threads)))
    pending = collections.deque()
    failed = 0

    def write_next():
        nonlocal failed
        future, items = pending.popleft()
        try:
            results = future.result()
        except Exception as lost:  # the cluster gave up on the task (its workers died, say)
            reason = "not analysed: the cluster lost the task (%s)" % (
                str(lost) or type(lost).__name__)
            results = [(records.line(records.error(name, reason)),
                        ["%s: %s" % (name, reason)], True) for name, _ in items]
        for text, messages, file_failed in results:
            for message in messages:
                print("hgm.batch: " + message, file=err)
            failed += file_failed
            out.write(text + "\n")
        out.flush()

    for items in chunks_of(names, chunk):
        pending.append((client.submit(analyse, items, analysis, top, pure=False), items))
        if len(pending) >= 4 * threads:
            write_next()
    while pending:
        write_next()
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
    parser.add_argument("--files-from", metavar="FILE",
                        help="more paths, one a line ('-': standard input)")
    parser.add_argument("--null", "-0", action="store_true",
                        help="the --files-from names are separated by NUL bytes")
    parser.add_argument("--chunk", type=int, default=0, metavar="N",
                        help="files sent to a worker at a time (default: chosen)")
    args = parser.parse_args(argv)
    if args.local is not None and args.local < 1:
        parser.error("--local needs at least 1 worker")
    if args.threads < 1:
        parser.error("--threads needs at least 1 thread per worker")
    if args.top < 0:
        parser.error("--top needs a count of 0 or more")
    if args.top and args.analysis != "colors":
        parser.error("--top goes with --analysis colors")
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

    if args.local is not None:
        cluster = distributed.LocalCluster(n_workers=args.local, threads_per_worker=args.threads,
                                           processes=True, host="127.0.0.1",
                                           dashboard_address=None)
    else:
        cluster = None
    with distributed.Client(cluster if cluster is not None else args.scheduler) as client:
        failed = batch.run(names, client, args.analysis, args.top, args.chunk)
    if cluster is not None:
        cluster.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
