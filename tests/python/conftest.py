"""What the module's tests share: the hgm tool to compare with, and generated pictures.

Run through ctest, which sets PYTHONPATH to the build's python folder, HGM_PACKAGE_DIR to the
package there and HGM_TOOL to the tool (and, in sanitizer builds, preloads the sanitizer runtime);
tests/python/wheel_test.sh runs them against an installed wheel. By hand:
PYTHONPATH=build/release/python HGM_PACKAGE_DIR=build/release/python/hgm \
    HGM_TOOL=build/release/bin/hgm /usr/bin/python3 -m pytest tests/python
"""

import json
import os
import subprocess

import numpy as np
import pytest
from PIL import Image


def tool_environment():
    """The tool is a program of its own: it brings its sanitizer runtime, if any, itself."""
    env = dict(os.environ)
    env.pop("LD_PRELOAD", None)
    return env


def run_tool(*args):
    """The tool's NDJSON lines for `args` (exit status 0 or 1) as (text lines, parsed records)."""
    done = subprocess.run([os.environ["HGM_TOOL"], *map(str, args), "--ndjson", "-j", "2"],
                          capture_output=True, env=tool_environment(), check=False)
    assert done.returncode in (0, 1), done.stderr.decode()
    lines = done.stdout.decode().splitlines()
    return lines, [json.loads(line) for line in lines]


def picture(seed, height, width, colours):
    """A deterministic RGB picture drawing on `colours` distinct colours at most."""
    rng = np.random.default_rng(seed)
    palette = rng.integers(0, 256, size=(colours, 3), dtype=np.uint8)
    return palette[rng.integers(0, colours, size=(height, width))]


def write_pictures(folder, count):
    """`count` small files of the kinds the tool reads (PNG RGB, grey and palette, BMP, JPEG),
    every seventh one a file that is not a picture; returns their paths."""
    paths = []
    for i in range(count):
        pixels = picture(i, 3 + i % 11, 2 + i % 13, 2 + i % 50)
        kind = i % 7
        if kind == 6:
            path = folder / ("broken-%03d.png" % i)
            path.write_bytes(b"\x89PNG\r\n\x1a\n" + bytes(i % 30))
        elif kind == 5:
            path = folder / ("grey-%03d.png" % i)
            Image.fromarray(pixels[..., 1], "L").save(path)
        elif kind == 4:
            path = folder / ("palette-%03d.png" % i)
            Image.fromarray(pixels, "RGB").quantize(colors=16).save(path)
        elif kind == 3:
            path = folder / ("photo-%03d.jpg" % i)
            Image.fromarray(pixels, "RGB").save(path, quality=80)
        elif kind == 2:
            path = folder / ("picture-%03d.bmp" % i)
            Image.fromarray(pixels, "RGB").save(path)
        else:
            path = folder / ("picture-%03d.png" % i)
            Image.fromarray(pixels, "RGB").save(path)
        paths.append(path)
    return paths


def write_repaired_png(path):
    """A PNG whose text chunk has a wrong CRC: decoded whole, with a warning."""
    import io
    import struct
    buffer = io.BytesIO()
    Image.fromarray(picture(3, 4, 5, 6), "RGB").save(buffer, "PNG")
    data = buffer.getvalue()
    at = data.index(b"IDAT") - 4
    text = struct.pack(">I", 5) + b"tEXta\0bcd" + struct.pack(">I", 0)
    path.write_bytes(data[:at] + text + data[at:])
    return path


@pytest.fixture(scope="session")
def files(tmp_path_factory):
    return write_pictures(tmp_path_factory.mktemp("pictures"), 28)
