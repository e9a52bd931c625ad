"""The source pictures that every writer is given, and the PNM reader the references share.

The pictures are small, deterministic and awkward on purpose: odd sizes (rows that need padding),
many colours with smooth gradients and noise (so that palette writers must quantise and lossy ones
have detail), an alpha ramp, a grey ramp, and a two-colour picture.
"""

import numpy as np
from PIL import Image

WIDTH, HEIGHT = 61, 37


def _noise(shape, seed):
    return np.random.default_rng(seed).integers(0, 48, size=shape, dtype=np.int32)


def photo():
    """RGB gradients with noise: a few thousand distinct colours."""
    y, x = np.mgrid[0:HEIGHT, 0:WIDTH]
    r = (x * 255) // (WIDTH - 1)
    g = (y * 255) // (HEIGHT - 1)
    b = ((x + y) * 127) // (WIDTH + HEIGHT) + 64
    rgb = np.stack([r, g, b], axis=-1) + _noise((HEIGHT, WIDTH, 3), 1) - 24
    return np.clip(rgb, 0, 255).astype(np.uint8)


def grey():
    y, x = np.mgrid[0:HEIGHT, 0:WIDTH]
    level = (x * 255) // (WIDTH - 1) + _noise((HEIGHT, WIDTH), 2) // 4 - 6
    return np.clip(level, 0, 255).astype(np.uint8)


def alpha():
    """The photo with an alpha ramp from transparent at the left to opaque at the right."""
    a = np.tile(((np.arange(WIDTH) * 255) // (WIDTH - 1)).astype(np.uint8), (HEIGHT, 1))
    return np.dstack([photo(), a])


def binary_alpha():
    """The photo with a transparent block: alpha is 0 or 255 only, as GIF can hold it."""
    a = np.full((HEIGHT, WIDTH), 255, dtype=np.uint8)
    a[5:15, 10:30] = 0
    return np.dstack([photo(), a])


def mono():
    y, x = np.mgrid[0:HEIGHT, 0:WIDTH]
    return (((x // 3) + (y // 2)) % 2 * 255).astype(np.uint8)


def pil(kind):
    """The source picture `kind` as a PIL image."""
    if kind == "rgb":
        return Image.fromarray(photo(), "RGB")
    if kind == "grey":
        return Image.fromarray(grey(), "L")
    if kind == "rgba":
        return Image.fromarray(alpha(), "RGBA")
    if kind == "binary-alpha":
        return Image.fromarray(binary_alpha(), "RGBA")
    if kind == "mono":
        return Image.fromarray(mono(), "L").convert("1")
    raise ValueError(kind)


def save_source(kind, folder):
    """The source picture as a lossless file for command-line writers: PNG, plus raw PPM/PGM."""
    image = pil(kind)
    png = folder / f"source-{kind}.png"
    image.save(png)
    pnm = folder / f"source-{kind}.{'pgm' if image.mode in ('L', '1') else 'ppm'}"
    (image.convert("L") if image.mode == "1" else image.convert("RGB") if image.mode == "RGBA" else image).save(pnm)
    return png, pnm


def parse_pnm(data):
    """A binary PNM (P4/P5/P6) or PAM (P7) as (array HxWxC of uint16, maxval, comments)."""
    fields, comments, at = [], [], 0
    magic = data[:2]
    at = 2
    want = {b"P4": 2, b"P5": 3, b"P6": 3}.get(magic)
    header = {}
    if magic == b"P7":
        end = data.index(b"ENDHDR\n") + len(b"ENDHDR\n")
        for line in data[3:end].decode().splitlines():
            if line.startswith("#"):
                comments.append(line[1:].strip())
            elif line.strip():
                key, _, value = line.partition(" ")
                header[key] = value.strip()
        width, height = int(header["WIDTH"]), int(header["HEIGHT"])
        depth, maxval = int(header["DEPTH"]), int(header["MAXVAL"])
        body = data[end:]
    else:
        if want is None:
            raise ValueError(f"not a binary PNM: {magic!r}")
        while len(fields) < want:
            while data[at:at + 1].isspace():
                at += 1
            if data[at:at + 1] == b"#":
                end = data.index(b"\n", at)
                comments.append(data[at + 1:end].decode(errors="replace").strip())
                at = end + 1
                continue
            start = at
            while not data[at:at + 1].isspace():
                at += 1
            fields.append(int(data[start:at]))
        at += 1  # the one white-space byte before the samples
        width, height = fields[0], fields[1]
        maxval = fields[2] if magic != b"P4" else 1
        depth = 3 if magic == b"P6" else 1
        body = data[at:]
    if magic == b"P4":
        rows = np.unpackbits(np.frombuffer(body, np.uint8)[: ((width + 7) // 8) * height]
                             .reshape(height, -1), axis=1)[:, :width]
        return (1 - rows).astype(np.uint16)[..., None], 1, comments
    dtype = np.dtype(">u2") if maxval > 255 else np.uint8
    count = width * height * depth
    samples = np.frombuffer(body, dtype)[:count]
    if samples.size != count:
        raise ValueError("PNM data is short")
    return samples.astype(np.uint16).reshape(height, width, depth), maxval, comments


def to_rgb8(samples, maxval):
    """Samples of any maxval as 8-bit RGB, rounded to the nearest level; alpha dropped."""
    levels = (samples.astype(np.uint32) * 255 + maxval // 2) // maxval
    levels = levels.astype(np.uint8)
    channels = levels.shape[2]
    if channels in (1, 2):
        return np.repeat(levels[..., :1], 3, axis=2)
    return levels[..., :3]
