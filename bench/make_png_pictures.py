#!/usr/bin/python3
"""make_png_pictures.py DIR [PEERS_DIR]: writes DIR/photo.png (the 12-megapixel photo-like
picture) and DIR/unique.png (2048x2048, every pixel a different colour) with the peers' own
generator (peers.py in PEERS_DIR, by default ../shared/bench beside the repository), saved by
Pillow as the peers' run saves them. Run with /usr/bin/python3 (numpy, Pillow, OpenCV)."""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
target = sys.argv[1] if len(sys.argv) > 1 else '/tmp/hgm-png-bench'
peers_dir = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, '..', '..', 'shared', 'bench')
sys.path.insert(0, os.path.abspath(peers_dir))
import numpy as np  # noqa: E402
from PIL import Image  # noqa: E402
import peers  # noqa: E402

os.makedirs(target, exist_ok=True)
Image.fromarray(peers.photo(4000, 3000, 1), 'RGB').save(os.path.join(target, 'photo.png'))
rng = np.random.default_rng(3)  # the peers' seed for the all-distinct picture
colours = rng.choice(1 << 24, 1 << 22, replace=False).astype(np.uint32)
unique = peers.unpack(colours).reshape(2048, 2048, 3)
Image.fromarray(unique, 'RGB').save(os.path.join(target, 'unique.png'))
print(target)
