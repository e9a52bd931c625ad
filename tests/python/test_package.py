"""The package as Python code uses it: the copy under test, its documentation and types, functions
that travel to other processes, and the kinds of objects a picture may be."""

import ast
import concurrent.futures
import inspect
import io
import multiprocessing
import os
import pathlib
import pickle
import tracemalloc

import numpy as np
import pytest
from PIL import Image

import hgm
from conftest import picture

PUBLIC_FUNCTIONS = sorted(name for name in hgm.__all__ if inspect.isfunction(getattr(hgm, name)))


def test_the_package_under_test_is_the_one_expected():
    # ctest runs the build tree's copy; CI runs the copy a wheel installed into a venv.
    expected = pathlib.Path(os.environ["HGM_PACKAGE_DIR"]).resolve()
    assert pathlib.Path(hgm.__file__).resolve().parent == expected
    assert pathlib.Path(hgm._hgm.__file__).resolve().parent == expected


def stub_functions():
    stub = pathlib.Path(hgm.__file__).with_name("__init__.pyi")
    tree = ast.parse(stub.read_text())
    return {node.name: node for node in tree.body if isinstance(node, ast.FunctionDef)}


def stub_parameters(node):
    arguments = node.args
    return ([(a.arg, "POSITIONAL_OR_KEYWORD") for a in arguments.posonlyargs + arguments.args]
            + [(a.arg, "KEYWORD_ONLY") for a in arguments.kwonlyargs])


def test_there_are_public_functions_to_check():
    assert {"histogram", "colors", "load"} <= set(PUBLIC_FUNCTIONS)


@pytest.mark.parametrize("name", PUBLIC_FUNCTIONS)
def test_every_public_function_has_a_docstring_and_a_matching_stub(name):
    function = getattr(hgm, name)
    assert function.__doc__ and len(function.__doc__.split()) >= 10, name
    stubs = stub_functions()
    assert name in stubs, "no stub for hgm.%s" % name
    signature = inspect.signature(function)
    assert stub_parameters(stubs[name]) == [
        (p.name, p.kind.name) for p in signature.parameters.values()]
    assert stubs[name].returns is not None


def test_the_stub_declares_nothing_the_package_lacks():
    assert set(stub_functions()) == set(PUBLIC_FUNCTIONS)


@pytest.mark.parametrize("name", PUBLIC_FUNCTIONS)
def test_functions_pickle_by_reference(name):
    function = getattr(hgm, name)
    data = pickle.dumps(function)
    assert pickle.loads(data) is function
    assert b"_hgm" not in data  # the package's name, not the extension's


def test_a_process_pool_gives_what_this_process_gives(files):
    readable = [str(path) for path in files if "broken" not in path.name][:8]
    context = multiprocessing.get_context("spawn")  # the workers import hgm themselves
    with concurrent.futures.ProcessPoolExecutor(2, mp_context=context) as pool:
        counted = list(pool.map(hgm.colors, readable))
        histograms = list(pool.map(hgm.histogram, readable[:3]))
        loaded = list(pool.map(hgm.load, readable[:3]))
    assert counted == [hgm.colors(path) for path in readable]
    for got, path in zip(histograms, readable):
        expected = hgm.histogram(path)
        assert got.keys() == expected.keys()
        for channel in ("red", "green", "blue", "bright"):
            np.testing.assert_array_equal(got[channel], expected[channel])
    for (pixels, facts), path in zip(loaded, readable):
        expected_pixels, expected_facts = hgm.load(path)
        np.testing.assert_array_equal(pixels, expected_pixels)
        assert facts == expected_facts


def counts_of(record):
    return [record[channel].tolist() for channel in ("red", "green", "blue", "bright")]


@pytest.fixture(scope="module")
def png(tmp_path_factory):
    path = tmp_path_factory.mktemp("package") / "picture.png"
    Image.fromarray(picture(21, 9, 13, 30), "RGB").save(path)
    return path


class ArrayInterface:
    """An object that is not an array but shows one, as many image libraries' objects do."""

    def __init__(self, array):
        self.__array_interface__ = array.__array_interface__
        self.keep = array


# Every way of handing over one file: each must give the path's record, named as said.
FILE_FORMS = {
    "str": (lambda p: str(p), lambda p: str(p)),
    # bytes are a file's contents; a path of bytes comes as an os.PathLike.
    "bytes path": (lambda p: BytesPath(os.fsencode(p)), lambda p: str(p)),
    "pathlib": (lambda p: p, lambda p: str(p)),
    "bytes": (lambda p: p.read_bytes(), lambda p: "<bytes>"),
    "bytearray": (lambda p: bytearray(p.read_bytes()), lambda p: "<bytes>"),
    "memoryview": (lambda p: memoryview(p.read_bytes()), lambda p: "<bytes>"),
    "BytesIO": (lambda p: io.BytesIO(p.read_bytes()), lambda p: "<bytes>"),
    "BytesIO past a header": (lambda p: seeked(io.BytesIO(b"header" + p.read_bytes()), 6),
                              lambda p: "<bytes>"),
    "open rb": (lambda p: open(p, "rb"), lambda p: str(p)),
}


class BytesPath:
    def __init__(self, path):
        self.path = path

    def __fspath__(self):
        return self.path


def seeked(stream, offset):
    stream.seek(offset)
    return stream


@pytest.mark.parametrize("form", FILE_FORMS)
def test_every_form_of_a_file_gives_the_paths_records(png, form):
    make, name = FILE_FORMS[form]
    expected = hgm.histogram(png)
    source = make(png)
    got = hgm.histogram(source)
    assert got["file"] == name(png)
    assert counts_of(got) == counts_of(expected) and got["stats"] == expected["stats"]
    pixels, facts = hgm.load(make(png))
    np.testing.assert_array_equal(pixels, hgm.load(png)[0])
    assert facts["file"] == name(png) and facts["file_bytes"] == os.path.getsize(png)
    if hasattr(source, "close"):
        source.close()


def test_a_text_file_object_is_refused(png):
    with open(png, encoding="latin-1") as text, pytest.raises(TypeError, match="binary mode"):
        hgm.colors(text)


def rgba_pixels():
    rgb = picture(22, 11, 7, 40)
    return np.dstack([rgb, np.arange(rgb.shape[0] * rgb.shape[1], dtype=np.uint8).reshape(
        rgb.shape[:2])])


# Pillow images of each mode beside the array the analyses must see for them.
def pillow_cases():
    rgba = rgba_pixels()
    rgb = np.ascontiguousarray(rgba[..., :3])
    grey = np.ascontiguousarray(rgba[..., 0])
    palette = Image.fromarray(rgb, "RGB").quantize(colors=12)
    wide = (np.arange(77, dtype=np.uint32).reshape(7, 11) * 851).astype(np.uint16)
    return {
        "L": (Image.fromarray(grey, "L"), grey),
        "RGB": (Image.fromarray(rgb, "RGB"), rgb),
        "RGBA": (Image.fromarray(rgba, "RGBA"), rgba),
        "P": (palette, np.asarray(palette.convert("RGB"))),
        "1": (Image.fromarray(grey > 128), np.where(grey > 128, 255, 0).astype(np.uint8)),
        # 16 bits to 8 as the decoders round: (v * 255 + 32767) / 65535.
        "I;16": (Image.fromarray(wide, "I;16"),
                 ((wide.astype(np.uint64) * 255 + 32767) // 65535).astype(np.uint8)),
    }


@pytest.mark.parametrize("mode", list(pillow_cases()))
def test_pillow_images_give_their_pixels_records(mode):
    image, pixels = pillow_cases()[mode]
    assert image.mode == mode
    got = hgm.histogram(image, name="pillow")
    assert got["file"] == "pillow"
    assert counts_of(got) == counts_of(hgm.histogram(pixels))
    assert hgm.top_colors(image, 3, name="x") == hgm.top_colors(pixels, 3, name="x")
    assert hgm.dominant_colors(image, 2, name="x") == hgm.dominant_colors(pixels, 2, name="x")
    assert hgm.compare(image, pixels)["channels"] == hgm.compare(pixels, pixels)["channels"]


@pytest.mark.parametrize("mode, opened", [("L", False), ("RGB", False), ("RGBA", False),
                                          ("RGB", True)])
def test_pillow_images_are_read_in_place(tmp_path, mode, opened):
    # Pillow's array interface hands over a copy (3 MB here), which tracemalloc would show.
    rgba = np.zeros((1000, 1000, 4), np.uint8)
    rgba[::7, ::3] = (9, 8, 7, 6)
    pixels = {"L": rgba[..., 0], "RGB": rgba[..., :3], "RGBA": rgba}[mode]
    image = Image.fromarray(np.ascontiguousarray(pixels), mode)
    if opened:  # decoded only when its pixels are first asked for
        image.save(tmp_path / "picture.png")
        image = Image.open(tmp_path / "picture.png")
    tracemalloc.start()
    try:
        got = hgm.histogram(image)
        peak = tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()
    assert counts_of(got) == counts_of(hgm.histogram(pixels))
    assert peak < 100_000, peak


def test_a_16_bit_pillow_image_rounds_as_its_png_decodes(tmp_path):
    wide = (np.arange(4096, dtype=np.uint32).reshape(64, 64) * 16 + 7).astype(np.uint16)
    image = Image.fromarray(wide, "I;16")
    image.save(tmp_path / "wide.png")
    assert counts_of(hgm.histogram(image)) == counts_of(hgm.histogram(tmp_path / "wide.png"))


@pytest.mark.parametrize("form", ["array interface", "3-d memoryview", "2-d memoryview"])
def test_other_pixel_buffers_are_arrays(form):
    rgba = rgba_pixels()
    source, pixels = {
        "array interface": (ArrayInterface(rgba[::-1]), rgba[::-1]),
        "3-d memoryview": (memoryview(rgba), rgba),
        "2-d memoryview": (memoryview(np.ascontiguousarray(rgba[..., 1])), rgba[..., 1]),
    }[form]
    assert counts_of(hgm.histogram(source)) == counts_of(hgm.histogram(pixels))


def test_a_pillow_mode_without_8_bit_pixels_is_refused():
    with pytest.raises(TypeError, match="mode F"):
        hgm.colors(Image.new("F", (3, 3)))


@pytest.mark.parametrize("kind", ["RGBA PNG", "LA PNG", "RGB PNG", "L PNG"])
def test_load_keeps_alpha_unless_asked_for_rgb(tmp_path, kind):
    rgba = rgba_pixels()
    mode = kind.split()[0]
    image = Image.fromarray(rgba, "RGBA").convert(mode)
    path = tmp_path / "picture.png"
    image.save(path)
    expected = np.asarray(image.convert("RGBA" if "A" in mode else "RGB"))
    pixels, facts = hgm.load(path)
    assert facts["alpha"] == ("A" in mode)
    assert pixels.shape == expected.shape
    np.testing.assert_array_equal(pixels, expected)
    rgb, _ = hgm.load(path, rgb=True)
    np.testing.assert_array_equal(rgb, expected[..., :3])


@pytest.mark.parametrize("colours", [2, 16, 200])
def test_load_gives_a_transparent_index_as_alpha(tmp_path, colours):
    palette = Image.fromarray(picture(23, 13, 17, 255), "RGB").quantize(colors=colours)
    path = tmp_path / "picture.gif"
    palette.save(path, transparency=1)
    with Image.open(path) as image:
        expected = np.asarray(image.convert("RGBA"))
    assert 0 < (expected[..., 3] == 0).sum() < expected[..., 3].size
    pixels, facts = hgm.load(path)
    assert facts["alpha"] and pixels.shape == expected.shape
    np.testing.assert_array_equal(pixels[..., 3], expected[..., 3])
    opaque = expected[..., 3] > 0
    np.testing.assert_array_equal(pixels[opaque], expected[opaque])
