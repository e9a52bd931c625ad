#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build, the tests and the benchmarks need and this
# machine lacks. The README's commands and CI both call it first; it does nothing when all is
# there. Needs root (or sudo) only when something is missing.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ clang-14 libclang-rt-14-dev clang-format-14 clang-tidy-14 pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    # decoders and colour profiles
    libpng-dev libjpeg62-turbo-dev libtiff-dev libwebp-dev libgif-dev libheif-dev liblcms2-dev
    libdeflate-dev libisal-dev libjxl-dev libopenjp2-7-dev libraw-dev libdav1d-dev
    # the Python module
    python3-dev pybind11-dev python3-numpy python3-pytest python3-dask python3-distributed
    python3-pandas python3-setuptools python3-build python3-venv python3-pip
    # independent references and a strict JSON parser for the tests; linters CI runs
    nlohmann-json3-dev python3-scipy python3-opencv pyflakes3 shellcheck
    # other programs' writers and readers, for the interoperability tests
    imagemagick python3-pil libtiff-tools webp giflib-tools netpbm libheif-examples
    libjxl-tools libopenjp2-tools libraw-bin
    # the report page's browser test, and a font with the combo box's Japanese channel names
    chromium nodejs fonts-droid-fallback
    # the host's page is parsed in its tests
    libxml2-dev
)

need=()
for pkg in "${packages[@]}"; do
    dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
# npm may come with Node.js from elsewhere than Debian's package.
command -v npm >/dev/null 2>&1 || need+=(npm)
if [ ${#need[@]} -gt 0 ]; then
    echo "setup: installing ${need[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

# The report page's browser test drives Chromium through playwright-core, installed from the npm
# registry exactly as tests/report/package-lock.json pins it; again only when the lock changed.
report_tests="$(dirname "$0")/tests/report"
if [ -f "$report_tests/package-lock.json" ] &&
    ! cmp -s "$report_tests/package-lock.json" "$report_tests/node_modules/.installed-lock.json"; then
    echo "setup: installing the browser test's npm packages (npm ci)"
    (cd "$report_tests" && npm ci --no-audit --no-fund --loglevel=error &&
        cp package-lock.json node_modules/.installed-lock.json)
fi
