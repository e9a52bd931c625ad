"""Colour analyses of pictures: level counts with their statistics, distinct and top colours.

A picture is
- a path (str or os.PathLike, whose __fspath__ may give bytes) of a picture file (BMP, PNG,
  JPEG, TIFF, WebP, GIF, PNM, HEIF, AVIF);
- the contents of such a file: bytes, bytearray, memoryview, or a binary file object
  (io.BytesIO, open(path, "rb")), read from its position to its end;
- a numpy uint8 array of shape HxWx3 (RGB), HxWx4 (RGBA; its alpha as alpha= says) or HxW
  (grey), read in place whatever its strides (slices, planes, flips, broadcasts: nothing is
  copied);
- anything else that has pixels of that shape: an object with __array_interface__ or a buffer of
  two or three dimensions, a Pillow Image (modes L, RGB and RGBA as they are; P, 1, LA, PA, CMYK
  and YCbCr as Pillow converts them to RGB or RGBA; I;16 rounded to 8 bits as the decoders round).

The work runs without the GIL, so threads analyse pictures at the same time, and every function is
a plain module-level function, so it pickles by reference for multiprocessing, concurrent.futures
and Dask (see hgm.dask for bags and data frames of many files).

    import hgm
    h = hgm.histogram("photo.png")   # {"file", "width", "height", "pixels",
                                     #  "red", "green", "blue", "bright": numpy uint64[256],
                                     #  "stats": {"red": {"min", "max", "mean", ...}, ...}}
    hgm.stats(pixels)                # the "stats" object alone
    hgm.colors(data)                 # {"file": "<bytes>", "colors": 5}
    hgm.top_colors("logo.png", 3)    # {"file", "colors", "top": [{"color", "count", "share"}]}
    hgm.info("scan.tif")             # what the file holds and the four texts
    pixels, facts = hgm.load("photo.png")   # HxWx3 uint8 RGB (HxWx4 RGBA if the file has alpha)

The dicts use the names of the `hgm` tool's JSON records. A picture that cannot be read raises
a subclass of hgm.Error (a ValueError): DamagedPictureError, TruncatedPictureError,
UnsupportedPictureError or OverLimitError, with the tool's message "FILE: reason". A file that
cannot be opened or read raises OSError as open() does (FileNotFoundError, PermissionError,
IsADirectoryError..., with errno and filename). Each has the attributes `file` and `reason`.
Faults the decoder repaired are issued as warnings of the category PictureWarning. Keywords:
`name=` names bytes and arrays in records and messages; `max_pixels=` refuses files that
declare, and arrays that hold, more pixels (counts are 64 bits: any number of pixels is counted
exactly). `python3 -m hgm.batch` runs a batch over a Dask cluster.
"""

from . import _hgm
from ._pictures import FAST as _FAST, prepare as _picture
from ._hgm import (
    DEFAULT_MAX_PIXELS,
    DamagedPictureError,
    Error,
    OverLimitError,
    PictureWarning,
    TruncatedPictureError,
    UnsupportedPictureError,
    __version__,
)

from .questions import analysis, compare, dominant_colors, total

__all__ = [
    "DEFAULT_MAX_PIXELS",
    "DamagedPictureError",
    "Error",
    "OverLimitError",
    "PictureWarning",
    "__version__",
    "TruncatedPictureError",
    "UnsupportedPictureError",
    "analysis",
    "colors",
    "compare",
    "dominant_colors",
    "histogram",
    "info",
    "load",
    "stats",
    "top_colors",
    "total",
]

def histogram(picture, *, alpha="ignore", frames=None, depth=8, name=None,
              max_pixels=DEFAULT_MAX_PIXELS):
    """The record of `hgm histogram --json` for one picture (see the module's help for what a
    picture may be): a dict of file, width, height, pixels, the level counts red, green, blue
    and bright (numpy uint64 arrays of 256) and stats, the statistics of each channel as
    stats() gives them. A picture with alpha adds transparent_pixels and translucent_pixels;
    alpha="skip" leaves fully transparent pixels out of every count, alpha="channel" adds the
    counts "alpha" with their stats (as `--alpha`). frames: None or "first" (the first frame),
    N (frame N, from 1) or "all" (a list of records, one a frame, as `--frames`); the record of
    a file of several frames says "frames" and "frame". depth=16 (as `--depth 16`): a file
    stored with more than 8 bits a sample (16-bit PNG, TIFF, PNM, 10-bit HEIF...) is counted at
    its stored values, "levels" counts a channel (65536 for 16 bits), every statistic on that
    scale; the record says "levels" (256 for pictures of 8 bits or fewer, with "depth_note"
    when a deeper picture's reader gives 8-bit levels only)."""
    if type(picture) not in _FAST:
        picture, name = _picture(picture, name)
    return _hgm.histogram(picture, name=name, max_pixels=max_pixels, alpha=alpha, frames=frames,
                          depth=depth)


def stats(picture, *, frames=None, name=None, max_pixels=DEFAULT_MAX_PIXELS):
    """The statistics of a picture's four channels (red, green, blue, bright):
    {channel: {min, max, mean, stddev, median, p1, p5, p25, p75, p95, p99, entropy, peak,
    peak_level}}, as in `hgm histogram --json`'s stats (frames: as histogram()'s)."""
    if type(picture) not in _FAST:
        picture, name = _picture(picture, name)
    return _hgm.stats(picture, name=name, max_pixels=max_pixels, frames=frames)


def colors(picture, *, alpha="ignore", frames=None, depth=8, name=None,
           max_pixels=DEFAULT_MAX_PIXELS):
    """The record of `hgm colors --json`: {file, colors}, the number of distinct RGB colours
    of the picture (alpha="skip": of its pixels that are not fully transparent; "channel": of
    its RGBA colours; frames: as histogram()'s; depth=16: of a deeper picture's stored samples,
    48-bit colours, with "levels" as histogram()'s)."""
    if type(picture) not in _FAST:
        picture, name = _picture(picture, name)
    return _hgm.colors(picture, name=name, max_pixels=max_pixels, alpha=alpha, frames=frames,
                       depth=depth)


def top_colors(picture, n, *, alpha="ignore", frames=None, name=None,
               max_pixels=DEFAULT_MAX_PIXELS):
    """The record of `hgm colors --top N --json`: {file, colors, top}, where top lists the n
    most frequent colours as {color: "#RRGGBB", count, share}, by count, ties by the lower
    colour."""
    if type(picture) not in _FAST:
        picture, name = _picture(picture, name)
    return _hgm.top_colors(picture, n, name=name, max_pixels=max_pixels, alpha=alpha,
                           frames=frames)


def info(picture, *, palette=False, frames=None, name=None, max_pixels=DEFAULT_MAX_PIXELS):
    """The record of `hgm info --json` (with palette=True, of `hgm info --palette --json`) for a
    picture file (a path, its bytes or a binary file object): what the file holds (format,
    file_bytes, width, height, color_type, bits_per_sample, alpha, transparent_index, icc,
    frames, palette_entries) and the four texts. frames as `hgm info --frames`: None or "first"
    the first frame, N from 1 that one, "all" a list of records, one a frame; given, each record
    says which "frame" it describes."""
    if type(picture) not in _FAST:
        picture, name = _picture(picture, name)
    return _hgm.info(picture, palette=palette, name=name, max_pixels=max_pixels, frames=frames)


def load(picture, *, rgb=False, name=None, max_pixels=DEFAULT_MAX_PIXELS):
    """(pixels, facts) for a picture file (a path, its bytes or a binary file object): the
    decoded picture as a numpy uint8 array, HxWx4 (R, G, B, alpha) when the file has alpha and
    rgb is False, else HxWx3 (R, G, B) as the analyses see it; and facts, what the file holds
    (file, format, file_bytes, width, height, color_type, bits_per_sample, alpha, frames)."""
    if type(picture) not in _FAST:
        picture, name = _picture(picture, name)
    return _hgm.load(picture, rgb=rgb, name=name, max_pixels=max_pixels)
