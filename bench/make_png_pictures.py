#!/usr/bin/python3
"""make_png_pictures.py [DIR]: writes DIR/photo.png (the 12-megapixel photo-like picture) and
DIR/unique.png (2048x2048, every pixel a different colour) from pictures.py, saved by Pillow with
its default settings. Run with /usr/bin/python3 (numpy, Pillow)."""
import os
import sys

from PIL import Image

import pictures

target = sys.argv[1] if len(sys.argv) > 1 else '/tmp/hgm-png-bench'
os.makedirs(target, exist_ok=True)
Image.fromarray(pictures.photo(4000, 3000, 1), 'RGB').save(os.path.join(target, 'photo.png'))
Image.fromarray(pictures.unique(), 'RGB').save(os.path.join(target, 'unique.png'))
print(target)
