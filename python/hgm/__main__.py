"""python3 -m hgm: the same as python3 -m hgm.batch."""

import sys

from .batch import main

sys.exit(main())
