#!/usr/bin/env bash
# The package as users install it: `python3 -m build --wheel` over a release tree, the wheel
# installed into a fresh venv (Debian's numpy, Pillow and Dask seen through
# --system-site-packages), the Python tests run against that installed copy, and
# `pip install --no-build-isolation .` into a second venv. Nothing is downloaded (--no-index).
#   bash tests/python/wheel_test.sh build/release
set -euo pipefail
build="$(realpath "$1")"
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

HGM_BUILD_DIR="$build" /usr/bin/python3 -m build --no-isolation --wheel --outdir "$work/dist" \
    "$root" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
wheels=("$work"/dist/hgm-*.whl)
[ -f "${wheels[0]}" ] || { echo "wheel_test: no wheel was made" >&2; exit 1; }

/usr/bin/python3 -m venv --system-site-packages "$work/wheel"
"$work/wheel/bin/pip" install --quiet --no-index "${wheels[0]}"
package="$("$work/wheel/bin/python" -I -c 'import sysconfig; print(sysconfig.get_path("platlib"))')/hgm"
# From a folder of its own, so that nothing of the source tree is on the path.
(cd "$work" && HGM_TOOL="$build/bin/hgm" HGM_PACKAGE_DIR="$package" PYTHONDONTWRITEBYTECODE=1 \
    "$work/wheel/bin/python" -m pytest -q -p no:cacheprovider "$root/tests/python")

/usr/bin/python3 -m venv --system-site-packages "$work/source"
HGM_BUILD_DIR="$build" "$work/source/bin/pip" install --quiet --no-index --no-build-isolation \
    "$root" >"$work/pip.log" 2>&1 || { cat "$work/pip.log"; exit 1; }
(cd "$work" && "$work/source/bin/python" -c '
import hgm, numpy, sys
record = hgm.colors(numpy.zeros((2, 3, 3), numpy.uint8))
assert record == {"file": "<array>", "colors": 1}, record
assert hgm.__file__.startswith(sys.prefix), hgm.__file__
')
echo "wheel_test: ${wheels[0]##*/} installs, imports and passes the Python tests"
