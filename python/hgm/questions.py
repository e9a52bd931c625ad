"""The analyses beside the four counts: dominant colours, further channels, regions, the
comparison of two pictures and totals over many. Each is the tool's answer (`hgm colors
--dominant`, `--channels`, `--crop`, `--mask`, `hgm compare`, `--total-only`) as a dict."""

from . import _hgm
from ._pictures import FAST, prepare

DEFAULT_MAX_PIXELS = _hgm.DEFAULT_MAX_PIXELS


def analysis(picture, *, counts=True, distinct=False, top=0, dominant=0, channels=(), crop=None,
             mask=None, alpha="ignore", frames=None, name=None, max_pixels=DEFAULT_MAX_PIXELS):
    """Every analysis asked for, from one pass over `picture`.

    counts: the histogram record (file, width, height, pixels, red, green, blue, bright, stats);
    distinct: "colors", the number of distinct colours; top: "top", that many most frequent
    colours; dominant: "dominant", that many representative colours (1 to 256, k-means in
    CIELAB) as [{color, pixels, share}]; channels: names of further channels counted beside the
    four ("luma", "luma601", "hue", "saturation", "value"), each a numpy uint64 array with its
    stats, and "achromatic" with hue; crop ("WxH+X+Y" or (x, y, width, height)) and mask (a path
    of a mask picture, or an HxW array, non-zero where pixels count): only that region is
    counted, and the record has "region"; alpha and frames: as histogram()'s. Returns a dict (a
    list of them with frames="all").
    """
    if type(picture) not in FAST:
        picture, name = prepare(picture, name)
    return _hgm.analysis(picture, counts=counts, distinct=distinct, top=top, dominant=dominant,
                         channels=list(channels), crop=crop, mask=mask, alpha=alpha,
                         frames=frames, name=name,
                         max_pixels=max_pixels)


def dominant_colors(picture, k, *, crop=None, mask=None, name=None,
                    max_pixels=DEFAULT_MAX_PIXELS):
    """The record of `hgm colors --dominant K --json`: file, colors and "dominant", k colours that
    stand for the picture as [{color, pixels, share}] by share, the same on every machine."""
    if type(picture) not in FAST:
        picture, name = prepare(picture, name)
    return _hgm.analysis(picture, counts=False, distinct=True, dominant=k, crop=crop, mask=mask,
                         name=name, max_pixels=max_pixels)


def compare(reference, picture, *, crop=None, mask=None, max_pixels=DEFAULT_MAX_PIXELS):
    """The record of `hgm compare REFERENCE PICTURE --json`: file, reference, colors,
    reference_colors and "channels", per channel intersection, chi_square, bhattacharyya, emd,
    mean_difference and stddev_difference of the normalised histograms."""
    if type(reference) not in FAST:
        reference = prepare(reference, None)[0]
    if type(picture) not in FAST:
        picture = prepare(picture, None)[0]
    return _hgm.compare(reference, picture, crop=crop, mask=mask, max_pixels=max_pixels)


def total(pictures, *, channels=(), colors=False, crop=None, mask=None,
          max_pixels=DEFAULT_MAX_PIXELS, threads=0):
    """The record of `hgm histogram --total-only --json` over `pictures` (an iterable): files,
    pixels, every channel's summed counts with their stats, and "unit", each channel's mean and
    stddev on the 0..1 scale (what a training pipeline normalises with); with colors=True also
    "colors", the distinct colours of all of them together. Paths are read on `threads` threads
    (0: one a core); the first picture that cannot be read raises."""
    return _hgm.total(pictures, channels=list(channels), colors=colors, crop=crop, mask=mask,
                      max_pixels=max_pixels, threads=threads)
