"""hgm.dask on a local cluster of two worker processes: bags and a data frame of generated files
(some not pictures) hold, file for file and in order, what the module gives in this process."""

import os
import socket
import warnings

import dask
import distributed
import numpy as np
import pandas
import pytest

import hgm
import hgm.dask
from conftest import write_pictures, write_repaired_png

CHANNELS = ("red", "green", "blue", "bright")
# The repaired file warns when this process reads it for the expected records.
pytestmark = pytest.mark.filterwarnings("ignore::hgm.PictureWarning")


@pytest.fixture(scope="module")
def client():
    with hgm.dask.local(2, dashboard=False, host="127.0.0.1") as connected:
        yield connected


@pytest.fixture(scope="module")
def pictures(tmp_path_factory):
    folder = tmp_path_factory.mktemp("dask")
    paths = [str(p) for p in write_pictures(folder, 60)]
    return paths + [str(write_repaired_png(folder / "repaired.png")), str(folder / "missing.png")]


def expected(function, path, *arguments):
    try:
        return function(path, *arguments)
    except (ValueError, OSError) as failure:
        return {"file": path, "error": failure.reason}


def comparable(record):
    return {k: (v.tolist() if isinstance(v, np.ndarray) else v) for k, v in record.items()
            if k != "warnings"}


@pytest.mark.parametrize("chunk", [None, 1, 7, 1000])
def test_colors_bag_holds_each_files_record_in_order(client, pictures, chunk):
    bag = hgm.dask.colors(pictures, top=3, chunk=chunk)
    got = bag.compute()
    assert [r["file"] for r in got] == pictures
    assert [comparable(r) for r in got] == [expected(hgm.top_colors, p, 3) for p in pictures]
    assert sum("error" in r for r in got) >= 2
    assert [comparable(r) for r in hgm.dask.colors(pictures, chunk=chunk).compute()] == [
        expected(hgm.colors, p) for p in pictures]


def test_histograms_bag_counts_as_the_module_does(client, pictures):
    got = hgm.dask.histograms(pictures, chunk=5).compute()
    assert [comparable(r) for r in got] == [comparable(expected(hgm.histogram, p))
                                            for p in pictures]
    repaired = got[pictures.index(pictures[-2])]
    assert repaired["warnings"] and not repaired["warnings"][0].startswith(pictures[-2])


def test_relative_names_are_kept_and_read_where_they_are(client, pictures, monkeypatch):
    monkeypatch.chdir(os.path.dirname(pictures[0]))
    names = [os.path.basename(p) for p in pictures[:9]]
    got = hgm.dask.colors(names, chunk=2).compute()
    assert got == [dict(expected(hgm.colors, p), file=n) for n, p in zip(names, pictures)]


def test_the_frame_has_a_row_a_file_and_a_column_a_statistic(client, pictures):
    table = hgm.dask.frame(pictures, chunk=8)
    assert table.npartitions == -(-len(pictures) // 8)
    rows = table.compute()
    assert list(rows.index) == list(range(len(pictures)))
    assert list(rows.file) == pictures
    for path, row in zip(pictures, rows.itertuples()):
        try:
            stats = hgm.stats(path)
        except (ValueError, OSError) as failure:
            assert row.error == failure.reason and pandas.isna(row.width)
            assert pandas.isna(row.red_mean) and pandas.isna(row.colors)
            continue
        assert pandas.isna(row.error)
        assert row.colors == hgm.colors(path)["colors"]
        record = hgm.histogram(path)
        assert (row.width, row.height, row.pixels) == (
            record["width"], record["height"], record["pixels"])
        for channel in CHANNELS:
            for statistic, value in stats[channel].items():
                assert getattr(row, "%s_%s" % (channel, statistic)) == value
    assert rows.warnings.notna().sum() == 1
    assert rows.error.notna().sum() == sum("broken" in p or "missing" in p for p in pictures)


def test_the_frame_computes_as_dask_frames_do(client, pictures):
    table = hgm.dask.frame(pictures, chunk=10)
    good = table[table.error.isna()]
    assert good.pixels.sum().compute() == sum(
        hgm.histogram(p)["pixels"] for p in pictures if "broken" not in p and "missing" not in p)
    assert dict(table.dtypes)["red_mean"] == np.float64
    persisted = table.persist()
    distributed.wait(persisted)
    assert len(persisted) == len(pictures)


def test_without_a_client_dasks_own_scheduler_computes(pictures):
    with dask.config.set(scheduler="sync"):
        assert hgm.dask.colors(pictures[:5]).compute() == [
            expected(hgm.colors, p) for p in pictures[:5]]


def test_an_empty_batch_is_an_empty_collection():
    assert len(hgm.dask.frame([]).compute()) == 0
    with dask.config.set(scheduler="sync"):
        assert hgm.dask.colors([]).compute() == []


def test_a_file_that_crashes_or_hangs_a_worker_is_its_error_row(pictures, monkeypatch):
    # The test-only hook, seen by the workers started after it is set: the analysis aborts on
    # one file and hangs on another of one partition; each is a row of its own, in bounded time,
    # and the rest are whole.
    chosen = pictures[:12]
    crashing, hanging = chosen[3], chosen[4]
    monkeypatch.setenv("HGM_TEST_ONLY_FAULTS", "crash:%s,hang:%s" % (
        os.path.basename(crashing), os.path.basename(hanging)))
    with hgm.dask.local(1, dashboard=False, host="127.0.0.1"):
        rows = hgm.dask.frame(chosen, chunk=6, file_timeout=3).compute()
    assert list(rows.file) == chosen
    errors = dict(zip(rows.file, rows.error))
    assert errors[crashing] == "the analysis crashed (SIGABRT)"
    assert errors[hanging] == "the analysis took longer than 3 s"
    for path in chosen:
        if path not in (crashing, hanging):
            assert errors[path] == expected(hgm.colors, path).get("error"), path
    assert rows[rows.error.isna()].colors.tolist() == [
        hgm.colors(p)["colors"] for p in chosen if errors[p] is None]


@pytest.mark.parametrize("call", [lambda p: hgm.dask.colors(p, chunk=0),
                                  lambda p: hgm.dask.colors(p, top=-1),
                                  lambda p: hgm.dask.colors(p, file_timeout=0),
                                  lambda p: hgm.dask.frame(p, file_timeout=-1)],
                         ids=["chunk 0", "top -1", "timeout 0", "frame timeout -1"])
def test_bad_arguments_are_refused_at_once(pictures, call):
    with pytest.raises(ValueError):
        call(pictures)


def test_the_dask_functions_are_documented():
    for name in hgm.dask.__all__:
        assert len(getattr(hgm.dask, name).__doc__.split()) >= 10, name


def test_a_local_cluster_prints_its_dashboard_unless_asked_not_to(capsys):
    with hgm.dask.local(1, host="127.0.0.1") as connected:
        link = connected.dashboard_link
        assert hgm.dask.colors([]).compute() == []
    assert capsys.readouterr().out == "hgm.dask: the dashboard is at %s\n" % link
    assert link.startswith("http://127.0.0.1:")


def test_a_cluster_without_its_dashboard_is_quiet_when_the_usual_port_is_taken(capsys):
    # The scheduler's web server would take 8787 and warn when another program holds it.
    taken = socket.socket()
    taken.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        taken.bind(("127.0.0.1", 8787))
        taken.listen(1)
    except OSError:
        pass  # held already by some other program: the case itself
    with taken, warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        with hgm.dask.local(1, dashboard=False, host="127.0.0.1"):
            assert hgm.dask.colors([]).compute() == []
    assert [str(w.message) for w in caught if "in use" in str(w.message)] == []
    assert capsys.readouterr().out == ""


def test_progress_follows_a_persisted_bag(client, pictures, capsys):
    bag = hgm.dask.colors(pictures, chunk=9).persist()
    distributed.progress(bag, notebook=False)
    assert "100% Completed" in capsys.readouterr().out
    assert [r["file"] for r in bag.compute()] == pictures
