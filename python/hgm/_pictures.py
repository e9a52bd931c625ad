"""What a picture may be, made into what the extension takes: file objects are read, Pillow
images and other pixel buffers become numpy arrays (in place where their memory allows)."""

import os as _os

import numpy as _numpy

# Taken as they are by the extension, without a look at what else they could be.
_DIRECT = (str, bytes, bytearray)
FAST = frozenset((str, bytes, _numpy.ndarray))

# Pillow's modes that are not pixels of one byte a sample, and what they become.
_PILLOW_CONVERSIONS = {"1": "L", "LA": "RGBA", "PA": "RGBA", "La": "RGBA", "RGBX": "RGB",
                       "RGBa": "RGBA", "CMYK": "RGB", "YCbCr": "RGB", "LAB": "RGB", "HSV": "RGB"}
_PILLOW_16_BIT = ("I;16", "I;16L", "I;16B", "I;16N")


# Pillow keeps L in one byte a pixel, RGB and RGBA in four (RGB's fourth unused).
_PILLOW_IN_PLACE = {"L": (1, ()), "RGB": (4, (3,)), "RGBA": (4, (4,))}


def _pillow_view(image):
    """The pixels of a Pillow image of mode L, RGB or RGBA as a numpy view of Pillow's own
    memory, when its rows lie evenly spaced in one block (else None: Pillow's array interface
    copies them). The view is read only within the call that made it, while the caller holds
    the image and so its memory."""
    import ctypes

    image.load()  # an opened file's pixels are decoded when first asked for
    core = image.im
    try:
        pointers = dict(core.unsafe_ptrs)
    except (AttributeError, TypeError, ValueError):
        return None
    width, height = image.size
    size, channels = _PILLOW_IN_PLACE[image.mode]
    if width == 0 or height == 0 or not pointers.get("image"):
        return None
    rows = _numpy.frombuffer((ctypes.c_size_t * height).from_address(pointers["image"]),
                             _numpy.uintp)
    first = int(rows[0])
    stride = int(rows[1]) - first if height > 1 else width * size
    if stride < width * size or (height > 2 and not (_numpy.diff(rows) == stride).all()):
        return None
    block = (ctypes.c_uint8 * (stride * (height - 1) + width * size)).from_address(first)
    block.image = image  # the memory is the image's: an image made for the call lives with it
    flat = _numpy.frombuffer(block, _numpy.uint8)
    pixels = _numpy.lib.stride_tricks.as_strided(
        flat, (height, width, size) if channels else (height, width),
        (stride, size, 1) if channels else (stride, 1), writeable=False)
    return pixels[..., :channels[0]] if channels else pixels


def _pillow_pixels(image):
    """A Pillow image's pixels as a numpy array the extension reads: in place where Pillow's
    memory allows, else through its array interface (a copy)."""
    mode = image.mode
    if mode in _PILLOW_IN_PLACE:
        view = _pillow_view(image)
        if view is not None:
            return view
    if mode == "P":
        image = image.convert("RGBA" if "transparency" in image.info else "RGB")
    elif mode in _PILLOW_CONVERSIONS:
        image = image.convert(_PILLOW_CONVERSIONS[mode])
    elif mode in _PILLOW_16_BIT:
        wide = _numpy.asarray(image).astype(_numpy.uint32)
        return ((wide * 255 + 32767) // 65535).astype(_numpy.uint8)
    elif mode not in ("L", "RGB", "RGBA"):
        raise TypeError("a Pillow image of mode %s has no 8-bit pixels to analyse; convert it "
                        "to L, RGB or RGBA first" % mode)
    return _numpy.asarray(image)


def prepare(picture, name):
    """The picture and its name as the extension takes them: a file object read from where it
    stands, an image or a buffer of pixels as a numpy array; the rest as it is."""
    if isinstance(picture, _DIRECT) or isinstance(picture, _os.PathLike):
        return picture, name
    if hasattr(picture, "read"):
        data = picture.read()
        if not isinstance(data, (bytes, bytearray, memoryview)):
            raise TypeError("a file object picture is opened in binary mode ('rb'), not %s"
                            % type(data).__name__)
        if name is None:
            file_name = getattr(picture, "name", None)
            if isinstance(file_name, (str, bytes)):
                name = file_name
        return data, name
    if hasattr(picture, "getim") and hasattr(picture, "mode"):  # a Pillow image
        return _pillow_pixels(picture), name
    if isinstance(picture, (_numpy.ndarray, _numpy.generic)):
        return picture, name
    if hasattr(picture, "__array_interface__") or hasattr(picture, "__array_struct__"):
        return _numpy.asarray(picture), name
    try:
        view = picture if isinstance(picture, memoryview) else memoryview(picture)
    except TypeError:
        return picture, name  # the extension says what a picture may be
    # A buffer of rows of pixels is an array; one of one dimension, the bytes of a file.
    return (_numpy.asarray(view) if view.ndim >= 2 else picture), name
