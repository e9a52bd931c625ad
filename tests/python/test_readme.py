"""The README's Python section as a user copies it: its snippets, run in order in a fresh
Python beside a picture and a few files, do what they say without an error. (Its `pip install`
line is what tests/python/wheel_test.sh runs.)"""

import os
import pathlib
import subprocess
import sys

import numpy as np
from PIL import Image

from conftest import picture, write_pictures

README = pathlib.Path(__file__).resolve().parents[2] / "README.md"


def python_section():
    text = README.read_text()
    start = text.index("**Python**:")
    return text[start:text.index("\nA file the system refuses", start)]


def test_the_readme_installs_with_pip():
    lines = python_section().splitlines()
    assert "    ~/hgm-venv/bin/pip install --no-build-isolation '.[dask]'" in lines


def test_the_readmes_python_snippets_run(tmp_path):
    lines = python_section().splitlines()
    first = lines.index("    import hgm")
    code = "\n".join(line[4:] for line in lines[first:] if line.startswith("    ") or not line)
    for piece in ("Image.open", "ProcessPoolExecutor", "hgm.dask.frame"):
        assert piece in code, piece
    rgba = np.dstack([picture(1, 20, 30, 40), np.full((20, 30), 200, np.uint8)])
    Image.fromarray(rgba, "RGBA").save(tmp_path / "photo.png")
    paths = [str(p) for p in write_pictures(tmp_path, 13) if "broken" not in p.name]
    # The snippet's names that a user brings: their files and an array of pixels.
    prelude = "import numpy\npaths = %r\npixels = numpy.zeros((4, 5, 3), numpy.uint8)\n" % paths
    script = prelude + code + "\nprint('bag', len(bag.compute()))\nclient.close()\n"
    done = subprocess.run([sys.executable, "-c", script], cwd=tmp_path, capture_output=True,
                          env=dict(os.environ), check=False, timeout=120)
    assert done.returncode == 0, done.stderr.decode()[-3000:]
    out = done.stdout.decode().splitlines()
    # The Pillow loop's line a file, the dashboard's address, the frame's table by width.
    assert [line.split()[0] for line in out[:len(paths)]] == paths
    assert out[len(paths)].startswith("hgm.dask: the dashboard is at http")
    assert "bright_mean" in "\n".join(out) and out[-1] == "bag %d" % len(paths)
