"""hgm.batch past one machine: a scheduler and three workers, each in a network namespace of its
own on a bridge with addresses of this test's own, the pictures on the one file system. One
worker is killed (SIGKILL) while the batch runs and another starts in its place: every file's
record still arrives once, in order, and equals the tool's. Needs root (`ip netns`), as CI has;
without it the test fails rather than check nothing."""

import fcntl
import os
import random
import secrets
import signal
import subprocess
import sys
import time

import distributed
import pytest
from PIL import Image

from conftest import picture, run_tool, tool_environment

FILES = 3000
PORT = 8786  # the scheduler's namespace is the test's own: a fixed port cannot clash


def ip(*args):
    done = subprocess.run(["ip", *args], capture_output=True, env=tool_environment(),
                          check=False)
    assert done.returncode == 0, "ip %s: %s" % (" ".join(args), done.stderr.decode())
    return done.stdout.decode()


class Hosts:
    """A bridge and four namespaces on it, named and numbered for this run alone; close()
    removes them, and the processes started in them, whatever happened."""

    def __init__(self):
        self.bridge = None
        self.namespaces = []
        self.processes = []
        try:
            self._make(secrets.token_hex(3))
        except BaseException:
            self.close()
            raise

    def _make(self, tag):
        # Two runs at once must not pick the same network, nor one another's bridge's.
        with open("/tmp/hgm-test-hosts.lock", "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            taken = ip("-o", "-4", "addr")
            free = [n for n in range(256) if "10.213.%d." % n not in taken]
            assert free, "every 10.213.N.0/24 is taken"
            self.net = "10.213.%d." % random.choice(free)
            ip("link", "add", "hgmt" + tag, "type", "bridge")
            self.bridge = "hgmt" + tag
            ip("addr", "add", self.net + "1/24", "dev", self.bridge)
            ip("link", "set", self.bridge, "up")
        for i in range(4):
            name = "hgmt%s-%d" % (tag, i)
            ip("netns", "add", name)
            self.namespaces.append(name)
            outer, inner = "hgv%sn%d" % (tag, i), "hgv%sp%d" % (tag, i)
            ip("link", "add", outer, "type", "veth", "peer", "name", inner)
            ip("link", "set", inner, "netns", name)
            ip("link", "set", outer, "master", self.bridge, "up")
            ip("-n", name, "addr", "add", self.address(i) + "/24", "dev", inner)
            ip("-n", name, "link", "set", inner, "up")
            ip("-n", name, "link", "set", "lo", "up")

    def address(self, host):
        return self.net + str(2 + host)

    def start(self, host, *argv):
        """A process in namespace `host`, in a process group of its own so that it dies whole."""
        process = subprocess.Popen(["ip", "netns", "exec", self.namespaces[host], *argv],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        self.processes.append(process)
        return process

    def worker(self, host, scheduler):
        return self.start(host, sys.executable, "-m", "distributed.cli.dask_worker", scheduler,
                          "--host", self.address(host), "--nthreads", "1", "--no-nanny",
                          "--no-dashboard")

    @staticmethod
    def kill(process):
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
        process.wait()

    def close(self):
        for process in self.processes:
            self.kill(process)
        for name in self.namespaces:
            subprocess.run(["ip", "netns", "delete", name], env=tool_environment(), check=False)
        if self.bridge:
            subprocess.run(["ip", "link", "delete", self.bridge], env=tool_environment(),
                           check=False)


@pytest.fixture
def hosts():
    made = Hosts()
    try:
        yield made
    finally:
        made.close()


@pytest.fixture
def pictures(tmp_path):
    paths = []
    for i in range(FILES):
        path = tmp_path / ("%04d.%s" % (i, "bmp" if i % 3 == 0 else "png"))
        Image.fromarray(picture(i, 4 + i % 9, 3 + i % 7, 2 + i % 20), "RGB").save(path)
        paths.append(str(path))
    return paths


def joined(client, killed):
    """Waits until the scheduler has dropped the killed worker and taken on its successor."""
    deadline = time.monotonic() + 30
    while True:
        workers = client.scheduler_info()["workers"]
        if len(workers) == 3 and killed not in workers:
            return
        assert time.monotonic() < deadline, "no worker took the killed one's place"
        time.sleep(0.1)


def test_a_worker_killed_mid_run_loses_no_file(hosts, pictures, tmp_path):
    scheduler = "tcp://%s:%d" % (hosts.address(0), PORT)
    hosts.start(0, sys.executable, "-m", "distributed.cli.dask_scheduler", "--host",
                hosts.address(0), "--port", str(PORT), "--no-dashboard")
    workers = {host: hosts.worker(host, scheduler) for host in (1, 2, 3)}
    listed = tmp_path / "list"
    listed.write_text("\n".join(pictures) + "\n")
    expected, _ = run_tool("colors", *pictures)
    with distributed.Client(scheduler, timeout=30) as client:
        client.wait_for_workers(3, timeout=30)
        client.get_task_stream()  # from now on the scheduler keeps which worker ran what
        killed = [a for a in client.scheduler_info()["workers"] if a.startswith(
            "tcp://%s:" % hosts.address(1))]
        batch = subprocess.Popen([sys.executable, "-m", "hgm.batch", "--files-from",
                                  str(listed), "--scheduler", scheduler, "--chunk", "25"],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            # The batch's output fills the pipe while this reads nothing: the chunks in
            # flight are running on the workers, or their results wait there, when one dies.
            lines = [batch.stdout.readline().decode().rstrip("\n") for _ in range(FILES // 10)]
            time.sleep(0.5)
            assert batch.poll() is None, "the batch ended before a worker was killed"
            Hosts.kill(workers[1])
            workers[1] = hosts.worker(1, scheduler)
            joined(client, killed[0])
            rest, err = batch.communicate(timeout=45)
        finally:
            Hosts.kill(batch)
        ran = {task["worker"] for task in client.get_task_stream()}
        now = set(client.scheduler_info()["workers"])
    lines += rest.decode().splitlines()
    assert err.decode() == "" and batch.returncode == 0
    assert len(lines) == len(expected) and lines == expected
    assert len(killed) == 1 and killed[0] in ran and killed[0] not in now
    started = [a for a in now if a.startswith("tcp://%s:" % hosts.address(1))]
    assert len(now) == 3 and len(started) == 1 and started[0] in ran, (ran, now)
