"""frames=: every mode on a 3-page TIFF whose pages hold 1, 2 and 3 colours, from a path and from
bytes, against the tool's records; GIF and APNG frames composed; later frames of a form that
cannot read them yet, and frames a picture lacks, are refused."""

import io

import numpy as np
import pytest
from PIL import Image

import hgm
from hgm import _hgm as native  # the package's wrappers do not pass frames= on yet
from conftest import run_tool


def three_pages():
    pages = [Image.fromarray(np.array([[(x, 50, 60) for x in range(i + 1)]], np.uint8), "RGB")
             for i in range(3)]
    buffer = io.BytesIO()
    pages[0].save(buffer, "TIFF", save_all=True, append_images=pages[1:])
    return buffer.getvalue()


def three_frames(form):
    """Frames of 1, 2 and 3 colours of the same size."""
    frames = [Image.fromarray(np.array([[(0, 0, 0), (i * 90, 0, 0), (0, i * 40, 0)]], np.uint8),
                              "RGB") for i in range(3)]
    if form == "GIF":
        frames = [f.quantize(colors=4) for f in frames]
    buffer = io.BytesIO()
    frames[0].save(buffer, form, save_all=True, append_images=frames[1:], duration=100,
                   disposal=1 if form == "GIF" else 0)
    return buffer.getvalue()


@pytest.fixture(scope="module")
def tiff(tmp_path_factory):
    path = tmp_path_factory.mktemp("frames") / "pages.tif"
    path.write_bytes(three_pages())
    return path


@pytest.mark.parametrize("frames, wanted", [
    (None, [1]), ("first", [1]), (2, [2]), (3, [3]), ("all", [1, 2, 3])])
@pytest.mark.parametrize("source", ["path", "bytes"])
def test_colors_give_the_frames_asked_for(tiff, frames, wanted, source):
    picture = str(tiff) if source == "path" else tiff.read_bytes()
    got = native.colors(picture, frames=frames)
    records = got if frames == "all" else [got]
    assert isinstance(got, list) == (frames == "all")
    assert [r["colors"] for r in records] == wanted
    assert [r["frame"] for r in records] == wanted
    assert all(r["frames"] == 3 for r in records)


def test_every_frame_matches_the_tool(tiff):
    mine = native.histogram(str(tiff), frames="all")
    _, theirs = run_tool("histogram", "--frames", "all", tiff)
    assert len(mine) == len(theirs) == 3
    for m, t in zip(mine, theirs):
        assert (m["frame"], m["frames"], m["width"]) == (t["frame"], t["frames"], t["width"])
        for channel in ("red", "green", "blue", "bright"):
            assert m[channel].tolist() == t[channel]


def test_top_colors_and_the_analysis_take_frames_too(tiff):
    assert native.top_colors(str(tiff), 3, frames=3)["colors"] == 3
    assert [r["colors"] for r in native.analysis(str(tiff), counts=False, distinct=True,
                                                   frames="all")] == [1, 2, 3]
    assert list(native.stats(str(tiff), frames=2)) == ["red", "green", "blue", "bright"]


@pytest.mark.parametrize("frames", [None, 2, "all"], ids=["default", "2", "all"])
def test_info_describes_the_frames_asked_for_as_the_tool_does(tiff, frames):
    options = [] if frames is None else ["--frames", str(frames)]
    _, theirs = run_tool("info", *options, tiff)
    mine = hgm.info(tiff, frames=frames)
    mine = mine if isinstance(mine, list) else [mine]
    assert len(mine) == len(theirs) == (3 if frames == "all" else 1)
    for m, t in zip(mine, theirs):
        t["file"] = m["file"]  # the tool names the file as given on its command line
        assert t.pop("sheet") is None  # the palette sheet it writes with -o
        assert m == t
    assert [m.get("frame") for m in mine] == {None: [None], 2: [2], "all": [1, 2, 3]}[frames]


def test_info_of_every_frame_is_bounded_by_the_pixel_limit():
    pages = [Image.new("RGB", (1, 1), (i, 0, 0)) for i in range(65)]
    buffer = io.BytesIO()
    pages[0].save(buffer, "TIFF", save_all=True, append_images=pages[1:])
    assert len(hgm.info(buffer.getvalue(), frames="all", max_pixels=2)) == 65
    with pytest.raises(hgm.OverLimitError, match="65 frames of 1x1 pixels come to more than 64"):
        hgm.info(buffer.getvalue(), frames="all", max_pixels=1)


def test_a_frame_the_picture_lacks_is_refused(tiff):
    with pytest.raises(hgm.UnsupportedPictureError, match="has 3 pages, not a page 4"):
        native.colors(str(tiff), frames=4)
    with pytest.raises(ValueError, match="has 1 frame, not a frame 2"):
        native.colors(np.zeros((2, 2, 3), np.uint8), frames=2)
    assert native.colors(np.zeros((2, 2, 3), np.uint8), frames="all")[0]["frame"] == 1
    with pytest.raises(hgm.UnsupportedPictureError, match="has 3 pages, not a page 4"):
        hgm.info(tiff, frames=4)


def test_a_gifs_frames_are_composed():
    assert [r["colors"] for r in native.colors(three_frames("GIF"), frames="all")] == [1, 3, 3]


def test_an_animated_pngs_frames_are_composed():
    assert [r["colors"] for r in native.colors(three_frames("PNG"), frames="all")] == [1, 3, 3]


def test_pnm_pictures_one_after_another_are_its_frames():
    data = b"P5 2 1 255\n\x10\x10" + b"P5 2 1 255\n\x20\x30" + b"P5 2 1 255\n\x30\x30"
    assert native.colors(data)["frames"] == 3
    assert [r["colors"] for r in native.colors(data, frames="all")] == [1, 2, 1]


@pytest.mark.parametrize("frames", [0, -1, "last", 1.0, True])
def test_frames_is_first_all_or_a_number_from_1(tiff, frames):
    with pytest.raises(ValueError, match="frames is 'first', 'all' or a frame number from 1"):
        native.colors(str(tiff), frames=frames)
