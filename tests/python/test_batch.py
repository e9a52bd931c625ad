"""hgm.batch on a local Dask cluster of two worker processes on the loopback address: 200
generated files (some not pictures) give the tool's NDJSON lines, byte for byte, in argument
order, from the library call and from `python3 -m hgm.batch --scheduler`."""

import io
import json
import os
import subprocess
import sys

import distributed
import pytest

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

    def submit(self, function, *args, pure):
        self.tasks += 1
        lost = self.tasks % 2 == 0

        class Future:
            def result(self):
                if lost:
                    raise RuntimeError("worker exceeded 95% memory budget")
                return function(*args)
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
])
def test_bad_options_are_usage_errors(arguments, message):
    done = subprocess.run([sys.executable, "-m", "hgm.batch", "a.png", *arguments],
                          capture_output=True, check=False, timeout=60)
    assert done.returncode == 2
    assert done.stderr.decode().splitlines()[-1].endswith("error: " + message)
    assert done.stdout == b""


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
