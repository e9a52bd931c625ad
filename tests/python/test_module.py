"""The module against numpy on generated arrays, and against the hgm tool on files.

The counts, statistics, distinct and top colours of an array are computed again here with numpy
alone; on files every result must be the tool's JSON record, field for field.
"""

import concurrent.futures
import errno
import gc
import os
import pickle
import subprocess
import re
import sys
import tracemalloc

import numpy as np
import pytest
from PIL import Image

import hgm
from conftest import picture, run_tool, tool_environment, write_repaired_png

CHANNELS = ("red", "green", "blue", "bright")


def rgb_of(array):
    """The analysed R, G, B planes of an array picture (grey repeats, alpha is dropped)."""
    if array.ndim == 2:
        return [array.astype(np.int64)] * 3
    return [array[..., c].astype(np.int64) for c in range(3)]


def numpy_counts(array):
    r, g, b = rgb_of(array)
    planes = (r, g, b, (r + g + b) // 3)
    return [np.bincount(p.ravel(), minlength=256) for p in planes]


def numpy_stats(counts):
    levels = np.arange(256)
    pixels = counts.sum()
    mean = (levels * counts).sum() / pixels
    cumulative = np.cumsum(counts)

    def reaching(percent):  # the smallest level whose cumulative count reaches percent%
        return int(np.argmax(cumulative * 100 >= percent * pixels))

    p = counts[counts > 0] / pixels
    used = np.nonzero(counts)[0]
    return {
        "min": int(used[0]), "max": int(used[-1]), "mean": mean,
        "stddev": np.sqrt(((levels - mean) ** 2 * counts).sum() / pixels),
        "median": reaching(50), "p1": reaching(1), "p5": reaching(5), "p25": reaching(25),
        "p75": reaching(75), "p95": reaching(95), "p99": reaching(99),
        "entropy": float(-(p * np.log2(p)).sum()),
        "peak": int(counts.max()), "peak_level": int(np.argmax(counts)),
    }


def numpy_top(array, n):
    r, g, b = rgb_of(array)
    keys = ((r << 16) | (g << 8) | b).ravel()
    colours, counts = np.unique(keys, return_counts=True)
    order = sorted(range(len(colours)), key=lambda i: (-counts[i], colours[i]))[:n]
    return len(colours), [("#%06X" % colours[i], int(counts[i])) for i in order]


def rgba(seed, h, w):
    return np.dstack([picture(seed, h, w, 40), np.arange(h * w, dtype=np.uint8).reshape(h, w)])


# Arrays of every accepted kind, in place and not: rows padded by slicing, columns skipped,
# Fortran order, flipped rows, read-only memory.
ARRAYS = {
    "rgb": lambda: picture(1, 17, 23, 200),
    "rgb-one-pixel": lambda: picture(2, 1, 1, 1),
    "rgb-one-colour": lambda: np.full((5, 9, 3), 77, np.uint8),
    "rgb-wide-row": lambda: picture(3, 1, 3000, 4000),
    "rgb-all-levels": lambda: np.stack(np.meshgrid(np.arange(256), np.arange(256),
                                                   indexing="ij") + [np.zeros((256, 256), int)],
                                       axis=-1).astype(np.uint8),
    "rgba-alpha-ignored": lambda: rgba(4, 13, 7),
    "grey": lambda: picture(5, 19, 11, 90)[..., 0],
    "rgb-padded-rows": lambda: picture(6, 12, 30, 300)[:, 3:17],
    "rgb-every-other-column": lambda: picture(7, 12, 30, 300)[:, ::2],
    "rgb-flipped-rows": lambda: picture(8, 12, 30, 300)[::-1],
    "rgb-fortran-order": lambda: np.asfortranarray(picture(9, 12, 30, 300)),
    "grey-transposed": lambda: picture(10, 12, 30, 300)[..., 2].T,
    "rgb-read-only": lambda: np.frombuffer(picture(11, 6, 6, 9).tobytes(),
                                           np.uint8).reshape(6, 6, 3),
    # One row: the row stride says nothing and is not read (here 3, less than the row).
    "rgb-one-row-transposed": lambda: picture(12, 10, 1, 8).transpose(1, 0, 2),
    "rgb-planes": lambda: np.moveaxis(np.ascontiguousarray(np.moveaxis(
        picture(13, 9, 14, 60), 2, 0)), 0, 2),
    "rgb-broadcast-rows": lambda: np.broadcast_to(picture(14, 1, 21, 30), (40, 21, 3)),
    "grey-broadcast": lambda: np.broadcast_to(np.uint8(9), (7, 5)),
    # More than 2^24 pixels: the counters are spilled into wide ones on the way.
    "grey-large": lambda: np.broadcast_to(picture(15, 1, 4099, 256)[..., 0], (4099, 4099)),
}


@pytest.mark.parametrize("kind", ARRAYS)
def test_array_counts_and_stats_are_numpys(kind):
    array = ARRAYS[kind]()
    h = hgm.histogram(array)
    assert (h["width"], h["height"], h["pixels"]) == (array.shape[1], array.shape[0],
                                                      array.shape[0] * array.shape[1])
    for name, expected in zip(CHANNELS, numpy_counts(array)):
        assert h[name].dtype == np.uint64 and h[name].shape == (256,)
        np.testing.assert_array_equal(h[name], expected, err_msg=name)
        wanted = numpy_stats(expected)
        got = h["stats"][name]
        assert got.keys() == wanted.keys()
        for field in ("mean", "stddev", "entropy"):
            assert got[field] == pytest.approx(wanted[field], rel=1e-12, abs=1e-12), field
        assert {k: v for k, v in got.items() if k not in ("mean", "stddev", "entropy")} == \
            {k: v for k, v in wanted.items() if k not in ("mean", "stddev", "entropy")}
    assert hgm.stats(array) == h["stats"]


@pytest.mark.parametrize("kind", ARRAYS)
def test_array_distinct_and_top_colours_are_numpys(kind):
    array = ARRAYS[kind]()
    distinct, top = numpy_top(array, 5)
    expected = {"file": "<array>", "colors": distinct}
    if array.ndim == 3 and array.shape[2] == 4:  # an RGBA array says how much is transparent
        alpha = array[..., 3]
        expected["transparent_pixels"] = int((alpha == 0).sum())
        expected["translucent_pixels"] = int(((alpha > 0) & (alpha < 255)).sum())
    assert hgm.colors(array) == expected
    record = hgm.top_colors(array, 5, name="mine")
    assert record["file"] == "mine" and record["colors"] == distinct
    assert [(t["color"], t["count"]) for t in record["top"]] == top
    pixels = array.shape[0] * array.shape[1]
    assert [t["share"] for t in record["top"]] == [count / pixels for _, count in top]


def test_array_is_read_where_it_lies():
    # A view into a much larger buffer: a copy of the whole would show, the view is what counts.
    base = np.zeros((64, 4096, 3), np.uint8)
    view = base[10:12, 100:103]
    view[0, 0] = (1, 2, 3)
    assert hgm.top_colors(view, 2)["top"] == [
        {"color": "#000000", "count": 5, "share": 5 / 6},
        {"color": "#010203", "count": 1, "share": 1 / 6}]


@pytest.mark.parametrize("kind", ["contiguous", "rows of a wider array", "grey plane of rgb",
                                  "every other column", "flipped", "transposed", "broadcast"])
def test_arrays_are_read_in_place_whatever_their_strides(kind):
    # numpy reports its buffers to tracemalloc: a copy of the 3 MB picture would show.
    base = np.zeros((1000, 1000, 3), np.uint8)
    array = {"contiguous": base, "rows of a wider array": base[:, 100:600],
             "grey plane of rgb": base[..., 1], "every other column": base[:, ::2],
             "flipped": base[::-1, ::-1, ::-1], "transposed": base.transpose(1, 0, 2),
             "broadcast": np.broadcast_to(base[:1], (1000, 1000, 3))}[kind]
    tracemalloc.start()
    try:
        h = hgm.histogram(array)
        peak = tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()
    assert h["red"][0] == array.shape[0] * array.shape[1]
    assert peak < 100_000, peak


@pytest.mark.parametrize("frames", [None, "all"])
def test_counts_are_views_that_outlive_their_record(frames):
    # The record's arrays share the analysis's own counts, which live as long as any of them.
    array = picture(5, 30, 20, 50)
    expected = numpy_counts(array)
    record = hgm.histogram(array, frames=frames)
    record = record[0] if frames else record
    counts = [record[name] for name in CHANNELS]
    del record
    gc.collect()
    for got, want in zip(counts, expected):
        assert got.base is not None and not got.flags.owndata
        np.testing.assert_array_equal(got, want)
    np.testing.assert_array_equal(pickle.loads(pickle.dumps(counts[0])), expected[0])


def random_view(rng):
    """A view numpy could hand over: a random base (grey, RGB or RGBA, C or Fortran order, its
    channels last or planar), sliced with random steps, flipped, transposed or broadcast."""
    channels = int(rng.choice([1, 3, 4]))
    h, w = (int(v) for v in rng.integers(1, 40, size=2))
    colours = int(rng.integers(1, 300))
    base = picture(int(rng.integers(1 << 30)), h, w, colours)
    if channels == 4:
        base = np.dstack([base, rng.integers(0, 256, size=(h, w), dtype=np.uint8)])
    elif channels == 1:
        base = base[..., 0]
    if channels > 1 and rng.random() < 0.3:  # planar: each channel a plane of its own
        base = np.moveaxis(np.ascontiguousarray(np.moveaxis(base, 2, 0)), 0, 2)
    if rng.random() < 0.3:
        base = np.asfortranarray(base)
    view = base
    for axis in range(2):
        step = int(rng.choice([1, 1, 2, 3, -1, -2]))
        start = int(rng.integers(0, max(1, view.shape[axis] // 3)))
        index = [slice(None)] * view.ndim
        index[axis] = slice(start, None, step) if step > 0 else slice(None, start or None, step)
        view = view[tuple(index)]
    if rng.random() < 0.3:
        view = view.swapaxes(0, 1)
    if rng.random() < 0.15:
        view = np.broadcast_to(view[:1], (int(rng.integers(1, 30)),) + view.shape[1:])
    if rng.random() < 0.15:
        view = np.broadcast_to(view[:, :1], view.shape[:1] + (int(rng.integers(1, 30)),)
                               + view.shape[2:])
    return view


def test_random_strides_give_numpys_counts_and_colours():
    rng = np.random.default_rng(20240)
    layouts = set()
    for _ in range(300):
        view = random_view(rng)
        layouts.add((view.ndim, view.strides))
        note = "shape %s strides %s" % (view.shape, view.strides)
        h = hgm.histogram(view)
        assert h["pixels"] == view.shape[0] * view.shape[1], note
        for name, expected in zip(CHANNELS, numpy_counts(view)):
            np.testing.assert_array_equal(h[name], expected, err_msg=name + " " + note)
        distinct, top = numpy_top(view, 3)
        record = hgm.top_colors(view, 3)
        assert (record["colors"], [(t["color"], t["count"]) for t in record["top"]]) == \
            (distinct, top), note
    assert len(layouts) > 150  # the draw did vary the layouts


def test_counts_of_two_to_the_32_pixels_do_not_wrap():
    # A broadcast array costs no memory; 4294967296 zero pixels are counted all the same.
    array = np.broadcast_to(np.uint8(0), (65536, 65536))
    h = hgm.histogram(array, max_pixels=2 ** 32)
    assert h["pixels"] == 2 ** 32
    for name in CHANNELS:
        assert h[name][0] == 2 ** 32 and h[name][1:].sum() == 0, name
        assert h["stats"][name]["peak"] == 2 ** 32 and h["stats"][name]["max"] == 0, name


@pytest.mark.parametrize("shape, limit, refused", [
    ((40, 40, 3), 1599, True), ((40, 40, 3), 1600, False), ((40, 40), 1599, True),
    ((65536, 65536), hgm.DEFAULT_MAX_PIXELS, True), ((2 ** 31, 2 ** 31), 2 ** 64 - 1, True)])
def test_the_pixel_limit_holds_for_arrays(shape, limit, refused):
    array = np.broadcast_to(np.uint8(1), shape)
    if not refused:
        assert hgm.colors(array, max_pixels=limit)["colors"] == 1
        return
    with pytest.raises(ValueError, match=re.escape("x".join(map(str, shape)))):
        hgm.histogram(array, max_pixels=limit)


REFUSED_ARRAYS = {
    "float samples": (np.zeros((4, 4, 3), np.float32), "uint8 samples"),
    "16-bit samples": (np.zeros((4, 4, 3), np.uint16), "uint8 samples"),
    "two channels": (np.zeros((4, 4, 2), np.uint8), "HxWx3 (RGB), HxWx4 (RGBA) or HxW"),
    "one dimension": (np.zeros(12, np.uint8), "not 12"),
    "no rows": (np.zeros((0, 4, 3), np.uint8), "width and height above 0"),
    "no columns": (np.zeros((4, 0), np.uint8), "width and height above 0"),
}


@pytest.mark.parametrize("kind", REFUSED_ARRAYS)
def test_arrays_that_are_not_pictures_are_refused(kind):
    array, reason = REFUSED_ARRAYS[kind]
    with pytest.raises(ValueError, match=re.escape(reason)):
        hgm.histogram(array)


@pytest.mark.parametrize("call, value, reason", [
    (hgm.colors, 42, "a path, the bytes of a picture file or a numpy array, not int"),
    (hgm.info, np.zeros((2, 2, 3), np.uint8), "a path or its bytes, not ndarray"),
    # A numpy scalar offers a buffer, but is no file's bytes: it is named for what it is.
    (hgm.histogram, np.uint8(7), "or a numpy array, not a numpy scalar (uint8)"),
    (hgm.colors, np.float64(0.5), "or a numpy array, not a numpy scalar (float64)"),
    (hgm.info, np.int32(3), "a path or its bytes, not a numpy scalar (int32)"),
    (hgm.load, np.uint8(7), "a path or its bytes, not a numpy scalar (uint8)"),
], ids=["int", "array to info", "uint8 scalar", "float scalar", "scalar to info", "scalar to load"])
def test_other_objects_are_refused_by_type(call, value, reason):
    with pytest.raises(TypeError, match=re.escape(reason)):
        call(value)


def without_numpy(record):
    return {k: (v.tolist() if isinstance(v, np.ndarray) else v) for k, v in record.items()}


def test_files_give_the_tools_histogram_records(files):
    _, records = run_tool("histogram", *files)
    for path, expected in zip(files, records):
        if "error" in expected:
            with pytest.raises(ValueError) as failure:
                hgm.histogram(str(path))
            assert str(failure.value) == "%s: %s" % (path, expected["error"])
            assert (failure.value.file, failure.value.reason) == (str(path), expected["error"])
        else:
            assert without_numpy(hgm.histogram(str(path))) == expected


def test_files_give_the_tools_colors_records(files):
    _, plain = run_tool("colors", *files)
    _, top = run_tool("colors", "--top", "4", *files)
    for path, expected, expected_top in zip(files, plain, top):
        if "error" in expected:
            with pytest.raises(ValueError, match=re.escape(expected["error"])):
                hgm.top_colors(path, 4)
            continue
        assert hgm.colors(path) == expected
        assert hgm.top_colors(path, 4) == expected_top


def test_files_give_the_tools_info_records(files):
    _, records = run_tool("info", "--palette", *files)
    for path, expected in zip(files, records):
        if "error" in expected:
            with pytest.raises(ValueError, match=re.escape(expected["error"])):
                hgm.info(path)
            continue
        expected.pop("sheet")  # nothing is written here
        assert hgm.info(path, palette=True) == expected
        expected.pop("palette")
        assert hgm.info(path) == expected


def test_bytes_give_what_the_file_gives(files):
    for path in files[:6]:
        data = path.read_bytes()
        for source in (data, bytearray(data), memoryview(data)):
            try:
                from_file = hgm.histogram(path)
            except ValueError as failure:
                with pytest.raises(ValueError) as from_bytes:
                    hgm.histogram(source, name="in memory")
                assert from_bytes.value.reason == failure.reason
                assert str(from_bytes.value) == "in memory: " + failure.reason
                continue
            from_bytes = hgm.histogram(source)
            assert from_bytes["file"] == "<bytes>"
            for name in CHANNELS:
                np.testing.assert_array_equal(from_bytes[name], from_file[name])
            assert from_bytes["stats"] == from_file["stats"]
            assert hgm.info(source, name=path.name)["file_bytes"] == len(data)


def test_load_gives_the_pixels_the_analyses_see(files):
    for path in files[:6]:
        try:
            pixels, facts = hgm.load(path)
        except ValueError:
            continue
        assert pixels.dtype == np.uint8 and pixels.shape == (facts["height"], facts["width"], 3)
        assert without_numpy(hgm.histogram(pixels, name=str(path))) == \
            without_numpy(hgm.histogram(path))
        assert facts["file_bytes"] == os.path.getsize(path)


def test_missing_file_is_an_os_error_with_the_tools_reason(tmp_path):
    missing = tmp_path / "missing.png"
    _, records = run_tool("colors", missing)
    for call in (hgm.colors, hgm.histogram, hgm.info, hgm.load):
        with pytest.raises(FileNotFoundError) as failure:
            call(missing)
        assert (failure.value.errno, failure.value.filename) == (errno.ENOENT, str(missing))
        assert str(failure.value) == "[Errno %d] %s: %r" % (
            errno.ENOENT, os.strerror(errno.ENOENT), str(missing))
        assert "%s: %s" % (failure.value.file, failure.value.reason) == \
            "%s: %s" % (missing, records[0]["error"])


def png_bytes(width, height):
    from PIL import Image
    import io
    out = io.BytesIO()
    Image.fromarray(picture(1, height, width, 5)).save(out, "PNG")
    return out.getvalue()


def bmp_with_two_planes():
    from PIL import Image
    import io
    out = io.BytesIO()
    Image.fromarray(picture(2, 4, 4, 5)).save(out, "BMP")
    data = bytearray(out.getvalue())
    data[26] = 2  # biPlanes
    return bytes(data)


# One row per failure kind: the file's bytes (None: the name is a folder, or missing), the
# class the kind gives, and a fragment of the reason. The class follows the kind, not the text.
FAILURE_KINDS = {
    "missing file": (None, FileNotFoundError, "cannot open"),
    "folder": ("folder", IsADirectoryError, "cannot open"),
    "cut file": (png_bytes(30, 30)[:-60], hgm.TruncatedPictureError, "ends before"),
    "empty file": (b"", hgm.TruncatedPictureError, "the file is empty"),
    "damaged header": (bmp_with_two_planes(), hgm.DamagedPictureError, "2 colour planes"),
    "unknown form": (b"hello\n", hgm.UnsupportedPictureError, "not a picture file"),
    "over the pixel limit": (png_bytes(40, 40), hgm.OverLimitError, "more than the limit of 1000"),
}


@pytest.mark.parametrize("kind", FAILURE_KINDS)
def test_each_failure_kind_raises_its_class(tmp_path, kind):
    content, expected, fragment = FAILURE_KINDS[kind]
    path = tmp_path / "picture"
    if content == "folder":
        path.mkdir()
    elif content is not None:
        path.write_bytes(content)
    for call in (hgm.colors, hgm.histogram, hgm.info, hgm.load):
        with pytest.raises(expected) as failure:
            call(path, max_pixels=1000)
        assert failure.value.file == str(path)
        assert fragment in failure.value.reason
        if issubclass(expected, OSError):
            assert failure.value.filename == str(path) and failure.value.errno
        else:
            assert isinstance(failure.value, hgm.Error) and isinstance(failure.value, ValueError)
            assert str(failure.value) == "%s: %s" % (path, failure.value.reason)
        # A process pool hands failures back pickled.
        again = pickle.loads(pickle.dumps(failure.value))
        assert type(again) is type(failure.value) and str(again) == str(failure.value)
        assert (again.file, again.reason) == (failure.value.file, failure.value.reason)
    if isinstance(content, bytes):
        with pytest.raises(expected):  # the bytes of a file fail as the file does
            hgm.colors(content, max_pixels=1000)


def test_a_fifo_is_refused_without_blocking(tmp_path):
    # In a child, so that a read that blocks fails the test instead of hanging it.
    fifo = tmp_path / "p.png"
    os.mkfifo(fifo)
    script = ("import sys, hgm\n"
              "for call in (hgm.colors, hgm.histogram, hgm.info, hgm.load):\n"
              "    try:\n"
              "        call(sys.argv[1])\n"
              "    except (OSError, ValueError) as e:\n"
              "        print(type(e).__name__, e)\n")
    done = subprocess.run([sys.executable, "-c", script, str(fifo)], capture_output=True,
                          text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert len(lines) == 4, done.stdout
    for line in lines:
        assert line.endswith("%s: not a regular file" % fifo), line


def test_a_lying_header_is_refused_by_the_limit(tmp_path):
    path = tmp_path / "big.png"
    from PIL import Image
    Image.fromarray(picture(1, 40, 40, 5)).save(path)
    with pytest.raises(ValueError, match="big.png: "):
        hgm.histogram(path, max_pixels=1000)
    assert hgm.histogram(path, max_pixels=1600)["pixels"] == 1600


def test_threads_get_the_same_results_as_one_at_a_time():
    arrays = [picture(seed, 300, 200, 1000) for seed in range(12)]
    alone = [hgm.top_colors(a, 3) for a in arrays]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        together = list(pool.map(lambda a: hgm.top_colors(a, 3), arrays))
    assert together == alone


def test_repaired_faults_are_warnings_with_the_tools_text(tmp_path):
    path = write_repaired_png(tmp_path / "repaired.png")
    done = subprocess.run([os.environ["HGM_TOOL"], "colors", str(path)], capture_output=True,
                          env=tool_environment(), check=True)
    tool_warning = done.stderr.decode().strip()
    assert tool_warning.startswith("hgm: %s: warning: " % path)
    with pytest.warns(hgm.PictureWarning) as caught:
        record = hgm.colors(path)
    assert record["colors"] > 0
    assert ["hgm: %s" % str(w.message).replace(": ", ": warning: ", 1) for w in caught] == \
        [tool_warning]


# One transparent black and one opaque red pixel, in each form that carries alpha.
TWO_PIXELS = np.array([[[0, 0, 0, 0], [255, 0, 0, 255]]], dtype=np.uint8)


@pytest.fixture(scope="module")
def transparent_files(tmp_path_factory):
    from PIL import Image
    folder = tmp_path_factory.mktemp("alpha")
    Image.fromarray(TWO_PIXELS, "RGBA").save(folder / "rgba.png")
    indexed = Image.new("P", (2, 1))
    indexed.putpalette([0, 0, 0, 255, 0, 0])
    indexed.putdata([0, 1])
    indexed.save(folder / "palette.png", transparency=0)
    indexed.save(folder / "transparent.gif", transparency=0)
    return [folder / "rgba.png", folder / "palette.png", folder / "transparent.gif"]


# mode: (pixels counted, distinct colours, alpha counts present)
ALPHA_MODES = {"ignore": (2, 2, False), "skip": (1, 1, False), "channel": (2, 2, True)}


@pytest.mark.parametrize("mode", sorted(ALPHA_MODES))
def test_alpha_modes_count_an_array_as_known(mode):
    pixels, distinct, channel = ALPHA_MODES[mode]
    record = hgm.histogram(TWO_PIXELS, alpha=mode)
    assert record["pixels"] == pixels
    assert (record["transparent_pixels"], record["translucent_pixels"]) == (1, 0)
    assert record["red"][255] == 1 and record["red"][0] == pixels - 1
    assert ("alpha" in record) == channel
    if channel:
        assert record["alpha"][0] == 1 and record["alpha"][255] == 1
        assert record["stats"]["alpha"]["min"] == 0
    top = hgm.top_colors(TWO_PIXELS, 2, alpha=mode)
    assert top["colors"] == distinct
    assert top["top"][0]["share"] == (1.0 if mode == "skip" else 0.5)
    first = {"ignore": "#000000", "skip": "#FF0000", "channel": "#00000000"}[mode]
    assert top["top"][0]["color"] == first


@pytest.mark.parametrize("mode", sorted(ALPHA_MODES))
def test_alpha_modes_give_the_tools_records(transparent_files, mode):
    _, histograms = run_tool("histogram", "--alpha", mode, *transparent_files)
    _, colours = run_tool("colors", "--top", "2", "--alpha", mode, *transparent_files)
    for path, histogram, top in zip(transparent_files, histograms, colours):
        assert histogram["pixels"] == ALPHA_MODES[mode][0], path
        assert without_numpy(hgm.histogram(str(path), alpha=mode)) == \
            {k: v for k, v in histogram.items()}
        assert hgm.top_colors(path, 2, alpha=mode) == top


def test_info_says_how_many_pixels_are_transparent(transparent_files):
    _, records = run_tool("info", *transparent_files)
    for path, expected in zip(transparent_files, records):
        expected.pop("sheet")
        record = hgm.info(path)
        assert record == expected
        assert (record["transparent_pixels"], record["opaque"]) == (1, False)


def test_an_unknown_alpha_mode_is_a_value_error():
    with pytest.raises(ValueError, match="alpha: 'drop' is not ignore, skip or channel"):
        hgm.colors(TWO_PIXELS, alpha="drop")


@pytest.mark.parametrize("arguments, reason", [
    (((), {}), "takes one picture"),
    (((TWO_PIXELS, TWO_PIXELS), {}), "takes one picture"),
    (((TWO_PIXELS,), {"bogus": 1}), "no keyword argument 'bogus'"),
    (((TWO_PIXELS,), {"max_pixels": 1.5}), "max_pixels is a whole number, not float"),
    (((TWO_PIXELS,), {"max_pixels": True}), "max_pixels is a whole number, not bool"),
    (((TWO_PIXELS,), {"max_pixels": -1}), "max_pixels is from 0 to 2**64 - 1"),
    (((TWO_PIXELS,), {"alpha": b"skip"}), "alpha is a str, not bytes"),
], ids=["none", "two", "unknown keyword", "float limit", "bool limit", "negative limit",
        "bytes alpha"])
def test_the_modules_histogram_refuses_what_it_does_not_take(arguments, reason):
    import hgm._hgm as native  # its histogram reads its own arguments, the others' pybind11
    args, keywords = arguments
    with pytest.raises(TypeError, match=re.escape(reason)):
        native.histogram(*args, **keywords)


def test_the_modules_histogram_takes_every_keyword():
    import hgm._hgm as native
    record = native.histogram(TWO_PIXELS, name="mine", max_pixels=2, second_thread=False,
                              alpha="channel", frames="all")
    assert [(r["file"], r["pixels"], r["alpha"][0]) for r in record] == [("mine", 2, 1)]
    with pytest.raises(ValueError, match="more pixels than the limit of 1"):
        native.histogram(TWO_PIXELS, max_pixels=1)


@pytest.mark.parametrize("counts", [True, False])
def test_one_pass_analysis_takes_the_alpha_mode(counts):
    import hgm._hgm as native  # the wrapper's keywords are the package's; the module takes alpha
    record = native.analysis(TWO_PIXELS, counts=counts, top=2, alpha="skip")
    assert (record["pixels"], record["colors"], record["transparent_pixels"]) == (1, 1, 1)
    assert record["top"] == [{"color": "#FF0000", "count": 1, "share": 1.0}]


def test_depth_16_counts_the_stored_samples_as_the_tool_does(tmp_path):
    values = np.array([[0, 1000, 1001], [1001, 40000, 65535]], dtype=np.uint16)
    path = tmp_path / "grey16.png"
    Image.fromarray(values).save(path)
    record = hgm.histogram(str(path), depth=16)
    assert record["levels"] == 65536
    expected = np.bincount(values.ravel(), minlength=65536)
    for channel in ("red", "green", "blue", "bright"):
        assert np.array_equal(record[channel], expected), channel
    assert record["stats"]["red"]["max"] == 65535
    _, [tool] = run_tool("histogram", path, "--depth", "16")
    assert tool["levels"] == 65536
    assert list(record["red"]) == tool["red"]
    assert record["stats"] == tool["stats"]
    # 1000 and 1001 are one 8-bit level, two stored ones.
    assert hgm.colors(str(path))["colors"] == 4
    assert hgm.colors(str(path), depth=16) == {"file": str(path), "colors": 5, "levels": 65536}
    assert "levels" not in hgm.histogram(str(path))
    assert len(hgm.histogram(str(path))["red"]) == 256


@pytest.mark.parametrize("shape", [(64, 64, 3), (64, 64), (2, 3, 4)], ids=["rgb", "grey", "rgba"])
def test_depth_16_of_an_array_is_its_256_levels(shape):
    # Arrays hold 8-bit samples: the depth changes nothing but says so, as for an 8-bit file.
    pixels = np.arange(np.prod(shape), dtype=np.uint64).astype(np.uint8).reshape(shape)
    deep, plain = hgm.histogram(pixels, depth=16), hgm.histogram(pixels)
    assert deep["levels"] == 256
    assert {k: v for k, v in deep.items() if k != "levels"}.keys() == plain.keys()
    for channel in ("red", "green", "blue", "bright"):
        assert np.array_equal(deep[channel], plain[channel]), channel
    assert deep["stats"] == plain["stats"]


def test_depth_is_8_or_16(tmp_path):
    path = tmp_path / "grey16.png"
    Image.fromarray(np.zeros((2, 2), np.uint16)).save(path)
    with pytest.raises(ValueError, match="depth"):
        hgm.histogram(str(path), depth=12)
