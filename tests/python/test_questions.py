"""The tool's answers to users' questions against independent references: OpenCV's compareHist
and cvtColor, SciPy's wasserstein_distance."""

import json
import os
import subprocess

import cv2
import numpy as np
import pytest
from PIL import Image
from scipy.stats import wasserstein_distance

from conftest import tool_environment

CHANNELS = ("red", "green", "blue", "bright")


def tool(*args, status=(0,)):
    done = subprocess.run([os.environ["HGM_TOOL"], *map(str, args)], capture_output=True,
                          env=tool_environment(), check=False)
    assert done.returncode in status, done.stderr.decode()
    return done


def levels(rgb, channel):
    if channel == "bright":
        return rgb.astype(np.int32).sum(axis=2) // 3
    return rgb[..., CHANNELS.index(channel)]


def counts(rgb, channel):
    return np.bincount(levels(rgb, channel).ravel(), minlength=256).astype(np.float64)


@pytest.fixture(scope="module")
def pictures(tmp_path_factory):
    folder = tmp_path_factory.mktemp("compare")
    rng = np.random.default_rng(11)
    made = {}
    # A smooth gradient, the same with noise, a darker copy and a picture of few colours.
    y, x = np.mgrid[0:96, 0:128]
    base = np.stack([x * 2, y * 2, (x + y)], axis=-1).clip(0, 255).astype(np.uint8)
    noisy = (base + rng.normal(0, 12, base.shape)).clip(0, 255).astype(np.uint8)
    darker = (base * 0.6).astype(np.uint8)
    few = rng.integers(0, 4, size=(80, 60, 1)).repeat(3, axis=2).astype(np.uint8) * 60
    for name, rgb in (("base", base), ("noisy", noisy), ("darker", darker), ("few", few)):
        path = folder / f"{name}.png"
        Image.fromarray(rgb).save(path)
        made[name] = (path, rgb)
    return made


def test_compare_matches_opencv_and_scipy(pictures):
    reference_path, reference = pictures["base"]
    others = ["base", "noisy", "darker", "few"]
    done = tool("compare", reference_path, *(pictures[n][0] for n in others), "--json")
    records = json.loads(done.stdout)
    assert [r["file"] for r in records] == [str(pictures[n][0]) for n in others]
    for name, record in zip(others, records):
        rgb = pictures[name][1]
        assert record["colors"] == len(np.unique(rgb.reshape(-1, 3), axis=0))
        for channel in CHANNELS:
            got = record["channels"][channel]
            p = counts(reference, channel)
            q = counts(rgb, channel)
            p32 = (p / p.sum()).astype(np.float32)
            q32 = (q / q.sum()).astype(np.float32)
            tag = f"{name} {channel}"
            assert got["intersection"] == pytest.approx(
                cv2.compareHist(p32, q32, cv2.HISTCMP_INTERSECT), abs=1e-5), tag
            assert got["chi_square"] == pytest.approx(
                cv2.compareHist(p32, q32, cv2.HISTCMP_CHISQR), rel=1e-4, abs=1e-5), tag
            assert got["bhattacharyya"] == pytest.approx(
                cv2.compareHist(p32, q32, cv2.HISTCMP_BHATTACHARYYA), abs=1e-4), tag
            assert got["emd"] == pytest.approx(
                wasserstein_distance(np.arange(256), np.arange(256), p, q), abs=1e-9), tag
            values = np.arange(256)
            mean = lambda h: (h * values).sum() / h.sum()
            std = lambda h: np.sqrt((h * (values - mean(h)) ** 2).sum() / h.sum())
            assert got["mean_difference"] == pytest.approx(mean(q) - mean(p), abs=1e-9), tag
            assert got["stddev_difference"] == pytest.approx(std(q) - std(p), abs=1e-9), tag


@pytest.mark.parametrize("bounds, status, over", [
    ((), 0, None),
    (("--fail-above", "emd=1000"), 0, []),
    (("--fail-above", "emd=0.5", "--fail-above", "chi_square=1000"), 1,
     ["red:emd", "green:emd", "blue:emd", "bright:emd"]),
    (("--fail-above", "mean_difference=0"), 1,
     ["red:mean_difference", "green:mean_difference", "blue:mean_difference",
      "bright:mean_difference"]),
])
def test_bounds_set_the_exit_status(pictures, bounds, status, over):
    done = tool("compare", pictures["base"][0], pictures["darker"][0], "--ndjson", *bounds,
                status=(status,))
    record = json.loads(done.stdout)
    assert record.get("over") == over
