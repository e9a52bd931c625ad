"""hgm.batch on a local Dask cluster of two worker processes on the loopback address: 200
generated files (some not pictures) give the tool's NDJSON lines, byte for byte, in argument
order, from the library call and from `python3 -m hgm.batch --scheduler`."""

import io
import json
import os
import signal
import socket
import subprocess
import sys
import time

import distributed
import numpy as np
import pytest
from PIL import Image

from conftest import run_tool, write_pictures, write_repaired_png
from hgm import batch, records


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=None) as cluster, \
            distributed.Client(cluster) as connected:
        yield connected


@pytest.fixture(scope="module")
def pictures(tmp_path_factory):
    return [str(p) for p in write_pictures(tmp_path_factory.mktemp("batch"), 200)]


@pytest.mark.parametrize("command", [("colors",), ("colors", "--top", "3"), ("histogram",)],
                         ids=" ".join)
def test_records_are_the_tools(client, pictures, command):
    expected, _ = run_tool(*command, *pictures)
    top = int(command[2]) if len(command) > 1 else 0
    out, err = io.StringIO(), io.StringIO()
    failed = batch.run(pictures, client, command[0], top, out=out, err=err)
    assert out.getvalue().splitlines() == expected
    broken = [p for p in pictures if "broken" in os.path.basename(p)]
    assert failed == len(broken)
    assert [line.split(": ")[0] for line in err.getvalue().splitlines()] == \
        ["hgm.batch"] * len(broken)


def test_the_command_prints_the_records_in_argument_order(client, pictures, tmp_path):
    # Relative names, read by the workers from their absolute paths, and named as given.
    folder = os.path.dirname(pictures[0])
    write_repaired_png(tmp_path / "repaired.png")
    names = [os.path.basename(p) for p in reversed(pictures[:30])] + ["missing.png",
                                                                      str(tmp_path / "repaired.png")]
    listed = tmp_path / "list"
    listed.write_text("\n".join(names[10:]) + "\n")
    env = dict(os.environ)
    done = subprocess.run(
        [sys.executable, "-m", "hgm.batch", *names[:10], "--files-from", str(listed),
         "--scheduler", client.scheduler.address, "--chunk", "4"],
        cwd=folder, capture_output=True, env=env, check=False)
    expected, _ = run_tool_in(folder, "colors", *names)
    assert done.stdout.decode().splitlines() == expected
    assert done.returncode == 1
    messages = done.stderr.decode().splitlines()
    assert "hgm.batch: missing.png: cannot open: No such file or directory" in messages
    assert "hgm.batch: %s: warning: PNG: tEXt: CRC error" % (tmp_path / "repaired.png") in messages


class LosingClient:
    """A cluster whose every second task fails, as when the workers running it die."""

    def __init__(self):
        self.tasks = 0

    def nthreads(self):
        return {"worker": 1}

    def compute(self, part):
        self.tasks += 1
        lost = self.tasks % 2 == 0

        class Future:
            def result(self, timeout=None):
                if lost:
                    raise RuntimeError("worker exceeded 95% memory budget")
                return part.compute(scheduler="sync")
        return Future()


def test_files_of_a_lost_task_get_error_records_and_the_rest_go_on(pictures):
    names = pictures[:6]
    out, err = io.StringIO(), io.StringIO()
    failed = batch.run(names, LosingClient(), chunk=2, out=out, err=err)
    expected, _ = run_tool("colors", *names)
    lines = out.getvalue().splitlines()
    reason = "not analysed: the cluster lost the task (worker exceeded 95% memory budget)"
    assert lines[0:2] == expected[0:2] and lines[4:6] == expected[4:6]
    assert [json.loads(line) for line in lines[2:4]] == [{"file": n, "error": reason}
                                                        for n in names[2:4]]
    assert failed == 2 + sum("error" in json.loads(line) for line in lines[0:2] + lines[4:6])
    assert "hgm.batch: %s: %s" % (names[2], reason) in err.getvalue().splitlines()


@pytest.mark.parametrize("arguments, message", [
    (["--local", "0"], "--local needs at least 1 worker"),
    (["--local", "1", "--threads", "0"], "--threads needs at least 1 thread per worker"),
    (["--local", "1", "--threads=-2"], "--threads needs at least 1 thread per worker"),
    (["--local", "1", "--top=-1"], "--top needs a count of 0 or more"),
    (["--local", "1", "--file-timeout", "0"], "--file-timeout needs a time above 0"),
    (["--local", "1", "--top", "2", "--total"],
     "--total counts the colours of every file together; --top is of one file"),
])
def test_bad_options_are_usage_errors(arguments, message):
    done = subprocess.run([sys.executable, "-m", "hgm.batch", "a.png", *arguments],
                          capture_output=True, check=False, timeout=60)
    assert done.returncode == 2
    assert done.stderr.decode().splitlines()[-1].endswith("error: " + message)
    assert done.stdout == b""


def test_a_file_that_crashes_or_hangs_its_analysis_is_its_error_record(pictures, tmp_path):
    # The test-only hook makes the analysis abort on one file and hang on another, in the middle
    # of a chunk: those two get error records, within the time bound, and every other file of
    # the batch (before and after them in their chunk) its record.
    names = pictures[:20]
    crashing, hanging = names[5], names[13]
    env = dict(os.environ, HGM_TEST_ONLY_FAULTS="crash:%s,hang:%s" % (
        os.path.basename(crashing), os.path.basename(hanging)))
    done = subprocess.run(
        [sys.executable, "-m", "hgm.batch", *names, "--local", "2", "--chunk", "10",
         "--file-timeout", "2"], capture_output=True, env=env, check=False, timeout=60)
    expected, _ = run_tool("colors", *names)
    reasons = {crashing: "the analysis crashed (SIGABRT)",
               hanging: "the analysis took longer than 2 s"}
    expected = [records.line({"file": name, "error": reasons[name]}) if name in reasons else line
                for name, line in zip(names, expected)]
    assert done.stdout.decode().splitlines() == expected
    assert done.returncode == 1
    messages = done.stderr.decode().splitlines()
    for name, reason in reasons.items():
        assert "hgm.batch: %s: %s" % (name, reason) in messages


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Cluster:
    """A scheduler and a worker process of two workers on the loopback address, each in a process
    group of its own, so that a test can kill either whole and nothing outlives the test."""

    def __init__(self):
        self.address = "tcp://127.0.0.1:%d" % free_port()
        quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.scheduler = subprocess.Popen(
            [sys.executable, "-m", "distributed.cli.dask_scheduler", "--host", "127.0.0.1",
             "--port", self.address.rsplit(":", 1)[1], "--no-dashboard"], **quiet)
        self.workers = subprocess.Popen(
            [sys.executable, "-m", "distributed.cli.dask_worker", self.address, "--nworkers", "2",
             "--nthreads", "1", "--no-dashboard"], **quiet)
        with distributed.Client(self.address, timeout=60) as client:
            client.wait_for_workers(2, timeout=60)

    @staticmethod
    def kill(process):
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
        process.wait()

    def close(self):
        self.kill(self.workers)
        self.kill(self.scheduler)


@pytest.fixture
def cluster():
    started = Cluster()
    yield started
    started.close()


@pytest.fixture(scope="module")
def slow_batch(tmp_path_factory):
    """A small picture, then 100 of 6 M pixels: long enough to kill the cluster under way."""
    folder = tmp_path_factory.mktemp("slow")
    small = folder / "small.png"
    Image.fromarray(np.full((3, 4, 3), 9, np.uint8)).save(small)
    big = folder / "big.bmp"
    rng = np.random.default_rng(5)
    Image.fromarray(rng.integers(0, 256, size=(2000, 3000, 3), dtype=np.uint8)).save(big)
    return [str(small)] + [str(big)] * 100


@pytest.mark.parametrize("lost, reason", [
    ("scheduler", "not analysed: the scheduler was lost"),
    ("workers", "not analysed: the cluster has had no worker for 3 s")])
def test_a_lost_cluster_ends_the_run_with_the_rest_not_analysed(cluster, slow_batch, lost, reason):
    batch_run = subprocess.Popen(
        [sys.executable, "-m", "hgm.batch", *slow_batch, "--scheduler", cluster.address,
         "--chunk", "1", "--lost-after", "3"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        first = batch_run.stdout.readline()
        cluster.kill(cluster.scheduler if lost == "scheduler" else cluster.workers)
        killed = time.monotonic()
        rest, err = batch_run.communicate(timeout=60)
    finally:
        if batch_run.poll() is None:
            batch_run.kill()
            batch_run.wait()
    assert time.monotonic() - killed < 30
    assert batch_run.returncode == 1
    expected, _ = run_tool("colors", *slow_batch[:2])
    lines = [first.decode().rstrip("\n")] + rest.decode().splitlines()
    assert len(lines) == len(slow_batch) and lines[0] == expected[0]
    dropped = [line for line in lines[1:] if line != expected[1]]
    assert dropped, "the batch ended before the cluster was lost"
    assert set(dropped) == {records.line({"file": slow_batch[1], "error": reason})}
    assert err.decode().splitlines() == ["hgm.batch: %s: %s" % (slow_batch[1], reason)] * \
        len(dropped)


@pytest.mark.parametrize("address", ["tcp://127.0.0.1:%d" % free_port(), "nowhere://x"],
                         ids=["nothing listening", "no such protocol"])
def test_an_unreachable_scheduler_is_one_line(address):
    done = subprocess.run([sys.executable, "-m", "hgm.batch", "a.png", "--scheduler", address,
                           "--lost-after", "2"], capture_output=True, check=False, timeout=60)
    assert done.returncode == 2 and done.stdout == b""
    lines = done.stderr.decode().splitlines()
    assert len(lines) == 1 and lines[0].startswith(
        "hgm.batch: %s: cannot reach the scheduler: " % address), lines


def run_tool_in(folder, *args):
    here = os.getcwd()
    os.chdir(folder)
    try:
        return run_tool(*args)
    finally:
        os.chdir(here)


@pytest.mark.parametrize("value, text", [
    (117.0, "117"), (0.5, "0.5"), (1.0 / 3.0, "0.3333333333333333"), (1e-05, "1e-05"),
    (0.0001, "1e-04"), (0.001, "0.001"), (1e16, "1e+16"), (123456.0, "123456"),
    (1.5e-07, "1.5e-07"), (2.0 ** 70, "1180591620717411303424"),
    (1e21, "1e+21"), (123456789012345680000.0, "123456789012345683968"), (0.0, "0"), (-2.5, "-2.5")])
def test_numbers_are_written_as_the_tool_writes_them(value, text):
    # std::to_chars' shortest form: the shorter of fixed and scientific, fixed on a tie.
    assert records.number_text(value) == text


@pytest.mark.parametrize("analysis", ["histogram", "colors"])
def test_the_total_is_the_tools_from_partial_sums(client, pictures, analysis):
    # Each worker sums its chunks; the merged record is the line `--total-only` prints.
    expected, _ = run_tool(analysis, "--total-only", *pictures)
    out, err = io.StringIO(), io.StringIO()
    failed = batch.run(pictures, client, analysis, 0, chunk=7, out=out, err=err, total="only")
    assert out.getvalue().splitlines() == expected
    broken = [p for p in pictures if "broken" in os.path.basename(p)]
    assert failed == len(broken) and len(err.getvalue().splitlines()) == len(broken)
    with_files = io.StringIO()
    batch.run(pictures, client, analysis, 0, chunk=5, out=with_files, err=io.StringIO(),
              total="total")
    lines = with_files.getvalue().splitlines()
    assert lines[:-1] == run_tool(analysis, *pictures)[0] and lines[-1] == expected[-1]
