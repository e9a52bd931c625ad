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


def test_channels_match_opencv(tmp_path):
    rng = np.random.default_rng(5)
    rgb = rng.integers(0, 256, size=(200, 300, 3), dtype=np.uint8)
    rgb[0, :8] = [[0, 0, 0], [255, 255, 255], [9, 9, 9], [255, 0, 0], [0, 255, 0], [0, 0, 255],
                  [255, 0, 1], [200, 100, 100]]
    path = tmp_path / "noise.png"
    Image.fromarray(rgb).save(path)
    done = tool("histogram", path, "--channels", "luma,luma601,hue,saturation,value", "--json")
    [record] = json.loads(done.stdout)
    r, g, b = (rgb[..., i].astype(np.int64) for i in range(3))

    def bins(values, n=256):
        return np.bincount(values.ravel(), minlength=n).tolist()

    assert record["luma601"] == bins(cv2.cvtColor(rgb, cv2.COLOR_RGB2GRAY))
    assert record["luma"] == bins((2126 * r + 7152 * g + 722 * b + 5000) // 10000)
    hsv = cv2.cvtColor(rgb, cv2.COLOR_RGB2HSV_FULL)
    assert record["value"] == bins(hsv[..., 2])
    # OpenCV rounds 255 (max - min) / max through a table of 12-bit reciprocals: a level apart
    # at most, for a few pixels.
    saturation = np.array(record["saturation"])
    assert np.abs(np.cumsum(saturation) - np.cumsum(bins(hsv[..., 1]))).max() <= rgb.size // 300
    # Hue in whole degrees, rounded down, from OpenCV's float conversion; pixels whose hue lies
    # within float rounding of a whole degree may fall on either side.
    hue = cv2.cvtColor(rgb.astype(np.float32) / 255, cv2.COLOR_RGB2HSV)[..., 0]
    chromatic = (np.max(rgb, axis=2) != np.min(rgb, axis=2))
    expected = np.bincount(np.floor(hue[chromatic] + 1e-4).astype(int) % 360, minlength=360)
    assert record["achromatic"] == int((~chromatic).sum())
    near = np.abs(hue[chromatic] - np.round(hue[chromatic])) < 1e-3
    assert np.abs(np.array(record["hue"]) - expected).sum() <= 2 * near.sum()
    assert sum(record["hue"]) + record["achromatic"] == rgb.shape[0] * rgb.shape[1]


@pytest.mark.parametrize("jobs", ["1", "3"])
def test_totals_are_of_every_pixel_of_every_file(pictures, tmp_path, jobs):
    names = ["base", "noisy", "darker", "few"]
    paths = [pictures[n][0] for n in names]
    every = np.concatenate([pictures[n][1].reshape(-1, 3) for n in names])
    missing = tmp_path / "missing.png"
    done = tool("histogram", *paths, missing, "--total", "--json", "-j", jobs, status=(1,))
    records = json.loads(done.stdout)
    assert len(records) == len(names) + 2
    assert records[-2] == {"file": str(missing), "error": "cannot open: No such file or directory"}
    total = records[-1]
    assert total["file"] is None and total["files"] == len(names)
    assert total["pixels"] == len(every)
    for channel in CHANNELS:
        values = levels(every[None], channel).ravel()
        assert total[channel] == np.bincount(values, minlength=256).tolist(), channel
        assert total["stats"][channel]["mean"] == pytest.approx(values.mean(), abs=1e-9)
        assert total["stats"][channel]["stddev"] == pytest.approx(values.std(), abs=1e-9)
        assert total["unit"][channel]["mean"] == pytest.approx(values.mean() / 255, abs=1e-12)
        assert total["unit"][channel]["stddev"] == pytest.approx(values.std() / 255, abs=1e-12)

    only = tool("colors", *paths, "--total-only", "--ndjson", "-j", jobs)
    assert json.loads(only.stdout) == {
        "file": None, "files": len(names), "pixels": len(every),
        "colors": len(np.unique(every, axis=0))}


@pytest.mark.parametrize("crop, with_mask", [
    ("40x30+7+9", False),
    (None, True),
    ("64x48+32+16", True),
])
def test_regions_match_opencv_calchist_with_a_mask(pictures, tmp_path, crop, with_mask):
    path, rgb = pictures["noisy"]
    height, width = rgb.shape[:2]
    selected = np.ones((height, width), np.uint8)
    args = []
    if with_mask:
        rng = np.random.default_rng(8)
        values = rng.integers(0, 2, size=(height, width), dtype=np.uint8) * 255
        mask_path = tmp_path / "mask.png"
        Image.fromarray(np.stack([values] * 3, axis=-1)).save(mask_path)
        selected = (values != 0).astype(np.uint8)
        args += ["--mask", mask_path]
    if crop:
        size, x, y = crop.split("+")
        w, h = map(int, size.split("x"))
        box = np.zeros_like(selected)
        box[int(y):int(y) + h, int(x):int(x) + w] = 1
        selected &= box
        args += ["--crop", crop]
    done = tool("histogram", path, "--json", *args)
    [record] = json.loads(done.stdout)
    assert record["pixels"] == int(selected.sum())
    assert record["region"]["pixels"] == int(selected.sum())
    assert record["width"] == width and record["height"] == height
    for index, channel in enumerate(("red", "green", "blue")):
        expected = cv2.calcHist([rgb], [index], selected, [256], [0, 256]).ravel()
        assert record[channel] == expected.astype(int).tolist(), channel
    colours = tool("colors", path, "--json", *args)
    assert json.loads(colours.stdout)[0]["colors"] == len(
        np.unique(rgb[selected.astype(bool)], axis=0))


def test_the_module_gives_the_tools_answers(pictures, tmp_path):
    import hgm

    base, noisy = pictures["base"][0], pictures["noisy"][0]
    [dominant] = json.loads(tool("colors", noisy, "--dominant", "5", "--json").stdout)
    assert hgm.dominant_colors(str(noisy), 5)["dominant"] == dominant["dominant"]

    [compared] = json.loads(tool("compare", base, noisy, "--json", "--crop", "50x40+3+4").stdout)
    mine = hgm.compare(str(base), str(noisy), crop=(3, 4, 50, 40))
    assert mine["region"] == {"crop": "50x40+3+4", "pixels": 2000}
    for channel in CHANNELS:
        for metric, value in compared["channels"][channel].items():
            assert mine["channels"][channel][metric] == pytest.approx(value, rel=1e-12, abs=1e-15)

    names = [pictures[n][0] for n in ("base", "noisy", "few")]
    summed = json.loads(tool("histogram", *names, "--total-only", "--channels", "red,hue",
                             "--ndjson").stdout)
    together = hgm.total([str(n) for n in names], channels=["hue"], threads=2)
    assert together["files"] == summed["files"] and together["pixels"] == summed["pixels"]
    assert together["hue"].tolist() == summed["hue"]
    assert together["unit"]["red"]["mean"] == pytest.approx(summed["unit"]["red"]["mean"])
    # Arrays count as files do, and colors=True gives the union's distinct colours.
    arrays = hgm.total([pictures[n][1] for n in ("base", "few")], colors=True)
    both = np.concatenate([pictures[n][1].reshape(-1, 3) for n in ("base", "few")])
    assert arrays["colors"] == len(np.unique(both, axis=0))

    mask = np.zeros(pictures["noisy"][1].shape[:2], bool)
    mask[::2, ::3] = True
    masked = hgm.analysis(pictures["noisy"][1], channels=["luma"], mask=mask)
    rgb = pictures["noisy"][1][mask].astype(np.int64)
    luma = (2126 * rgb[:, 0] + 7152 * rgb[:, 1] + 722 * rgb[:, 2] + 5000) // 10000
    assert masked["luma"].tolist() == np.bincount(luma, minlength=256).tolist()
    assert masked["region"] == {"mask": "<array>", "pixels": int(mask.sum())}

    with pytest.raises(ValueError, match="is not red, green"):
        hgm.analysis(str(base), channels=["rgb"])
    with pytest.raises(ValueError, match="crop"):
        hgm.analysis(str(base), crop="0x3")
    with pytest.raises(hgm.Error, match="lies outside"):
        hgm.analysis(str(base), crop=(0, 0, 1000, 1))


def test_stats_csv_is_one_row_a_picture(pictures, tmp_path):
    import csv
    import io

    names = ["base", "few"]
    missing = tmp_path / "missing.png"
    done = tool("histogram", pictures["base"][0], missing, pictures["few"][0], "--csv", "--stats",
                "--total", status=(1,))
    rows = list(csv.DictReader(io.StringIO(done.stdout.decode())))
    assert [r["file"] for r in rows] == [str(pictures["base"][0]), str(missing),
                                         str(pictures["few"][0]), ""]
    assert rows[1]["error"] == "cannot open: No such file or directory"
    assert all(v == "" for k, v in rows[1].items() if k not in ("file", "error"))
    for row, name in ((rows[0], "base"), (rows[2], "few")):
        rgb = pictures[name][1]
        assert row["error"] == ""
        assert int(row["width"]) == rgb.shape[1] and int(row["pixels"]) == rgb.size // 3
        for channel in CHANNELS:
            values = levels(rgb, channel).ravel()
            assert float(row[f"{channel}_mean"]) == pytest.approx(values.mean(), abs=1e-9)
            assert float(row[f"{channel}_stddev"]) == pytest.approx(values.std(), abs=1e-9)
            assert int(row[f"{channel}_max"]) == values.max()
            assert int(row[f"{channel}_median"]) == int(np.sort(values)[(len(values) + 1) // 2 - 1])
    every = np.concatenate([levels(pictures[n][1], "red").ravel() for n in names])
    assert float(rows[3]["red_mean"]) == pytest.approx(every.mean(), abs=1e-9)
    assert rows[3]["width"] == "" and int(rows[3]["pixels"]) == len(every)


def test_the_public_functions_take_frames_and_alpha(tmp_path):
    import hgm

    pages = [np.full((4, 5, 3), level, np.uint8) for level in (10, 120, 250)]
    path = tmp_path / "pages.tif"
    Image.fromarray(pages[0]).save(path, save_all=True,
                                   append_images=[Image.fromarray(p) for p in pages[1:]])
    every = hgm.histogram(str(path), frames="all")
    assert [r["frame"] for r in every] == [1, 2, 3] and every[0]["frames"] == 3
    assert [int(np.argmax(r["red"])) for r in every] == [10, 120, 250]
    assert int(np.argmax(hgm.colors(str(path), frames=2) and
                         hgm.analysis(str(path), frames=2)["red"])) == 120
    assert hgm.top_colors(str(path), 1, frames=3)["top"][0]["color"] == "#FAFAFA"

    rgba = np.zeros((1, 2, 4), np.uint8)
    rgba[0, 1] = (255, 0, 0, 255)
    assert hgm.colors(rgba, alpha="skip")["colors"] == 1
    assert hgm.histogram(rgba)["transparent_pixels"] == 1


@pytest.mark.parametrize("chart_format, luma_file", [(None, "luma.bmp"), ("svg", "luma.svg")])
def test_further_channels_get_charts(pictures, tmp_path, chart_format, luma_file):
    import xml.dom.minidom

    out = tmp_path / "charts"
    args = ["histogram", pictures["noisy"][0], "--channels", "red,hue,luma", "-o", out, "--json"]
    if chart_format:
        args += ["--format", chart_format]
    [record] = json.loads(tool(*args).stdout)
    assert record["charts"]["hue"] == str(out / "hue.svg")  # 360 levels: SVG whatever the format
    assert record["charts"]["luma"] == str(out / luma_file)
    hue = xml.dom.minidom.parse(str(out / "hue.svg"))
    labels = [t.firstChild.data for t in hue.getElementsByTagName("text")]
    assert "359" in labels and "hue histogram of " + str(pictures["noisy"][0]) in labels
    assert (out / luma_file).stat().st_size > 0
