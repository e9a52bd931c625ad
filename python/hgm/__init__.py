"""Colour analyses of pictures: level counts with their statistics, distinct and top colours.

A picture is a path, the bytes of a picture file (BMP, PNG, JPEG, TIFF, WebP, GIF, PNM, HEIF,
AVIF), or a numpy uint8 array of shape HxWx3 (RGB), HxWx4 (RGBA, alpha ignored) or HxW (grey).
Arrays are read in place whatever their strides (slices, planes, flips, broadcasts: nothing is
copied), and the work runs without the GIL, so threads analyse pictures at the same time.

    import hgm
    h = hgm.histogram("photo.png")   # {"file", "width", "height", "pixels",
                                     #  "red", "green", "blue", "bright": numpy uint64[256],
                                     #  "stats": {"red": {"min", "max", "mean", ...}, ...}}
    hgm.stats(pixels)                # the "stats" object alone
    hgm.colors(data)                 # {"file": "<bytes>", "colors": 5}
    hgm.top_colors("logo.png", 3)    # {"file", "colors", "top": [{"color", "count", "share"}]}
    hgm.info("scan.tif")             # what the file holds and the four texts
    pixels, facts = hgm.load("photo.png")   # HxWx3 uint8 RGB and the file's facts

The dicts use the names of the `hgm` tool's JSON records. A picture that cannot be read raises
a subclass of hgm.Error (a ValueError): DamagedPictureError, TruncatedPictureError,
UnsupportedPictureError or OverLimitError, with the tool's message "FILE: reason". A file that
cannot be opened or read raises OSError as open() does (FileNotFoundError, PermissionError,
IsADirectoryError..., with errno and filename). Each has the attributes `file` and `reason`. Faults the decoder repaired are issued
as warnings of the category PictureWarning. Keywords: `name=` names bytes and arrays in records
and messages; `max_pixels=` refuses files that declare, and arrays that hold, more pixels
(counts are 64 bits: any number of pixels is counted exactly). `python3 -m hgm.batch`
runs a batch over a Dask cluster.
"""

from ._hgm import (
    DEFAULT_MAX_PIXELS,
    DamagedPictureError,
    Error,
    OverLimitError,
    PictureWarning,
    TruncatedPictureError,
    UnsupportedPictureError,
    __version__,
    colors,
    histogram,
    info,
    load,
    stats,
    top_colors,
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
