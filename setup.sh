#!/usr/bin/env bash
# Installs, from Debian's packages, whatever this machine lacks: `bash setup.sh` what building
# and running the tool, the libraries and the Python module need (the README's first command);
# `bash setup.sh --test` adds what the tests, the benchmarks and CI need (the README's second
# command, .ci/run). It does nothing when all is there, and needs root (or sudo) only when
# something is missing.
set -euo pipefail

case "${1-}" in
    "") with_tests=0 ;;
    --test) with_tests=1 ;;
    *)
        echo "usage: bash setup.sh [--test]" >&2
        exit 2
        ;;
esac

packages=(
    # build
    cmake ninja-build g++ pkg-config
    # decoders and colour profiles
    libpng-dev libjpeg62-turbo-dev libtiff-dev libwebp-dev libgif-dev libheif-dev liblcms2-dev
    libdeflate-dev libisal-dev libjxl-dev libopenjp2-7-dev libraw-dev libdav1d-dev
    # the Python module, and Dask for its batches
    python3-dev pybind11-dev python3-numpy python3-dask python3-distributed
    # the Debian package (cpack -G DEB computes its dependencies with dpkg-shlibdeps)
    dpkg-dev file
)
test_packages=(
    # the other compilers and the checkers CI runs; the test and benchmark frameworks
    clang-14 libclang-rt-14-dev clang-format-14 clang-tidy-14 pyflakes3 shellcheck
    libgtest-dev libgmock-dev libbenchmark-dev
    # the Python module's tests (iproute2: hosts of network namespaces for a cluster's test)
    python3-pytest python3-pandas python3-setuptools python3-build python3-venv python3-pip
    iproute2
    # independent references and a strict JSON parser for the tests
    nlohmann-json3-dev python3-scipy python3-opencv
    # other programs' writers and readers, for the interoperability tests
    imagemagick python3-pil libtiff-tools webp giflib-tools netpbm libheif-examples
    libjxl-tools libopenjp2-tools libraw-bin
    # the peers the benchmarks time beside the tool
    graphicsmagick libvips-tools
    # the report page's browser test, and a font with the combo box's Japanese channel names
    chromium nodejs fonts-droid-fallback
    # the host's page is parsed in its tests
    libxml2-dev
)
[ "$with_tests" -eq 0 ] || packages+=("${test_packages[@]}")

need=()
for pkg in "${packages[@]}"; do
    dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
# npm may come with Node.js from elsewhere than Debian's package.
[ "$with_tests" -eq 0 ] || command -v npm >/dev/null 2>&1 || need+=(npm)
if [ ${#need[@]} -gt 0 ]; then
    echo "setup: installing ${need[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
[ "$with_tests" -eq 1 ] || exit 0

# The report page's browser test drives Chromium through playwright-core, installed from the npm
# registry exactly as tests/report/package-lock.json pins it; again only when the lock changed.
report_tests="$(dirname "$0")/tests/report"
if [ -f "$report_tests/package-lock.json" ] &&
    ! cmp -s "$report_tests/package-lock.json" "$report_tests/node_modules/.installed-lock.json"; then
    echo "setup: installing the browser test's npm packages (npm ci)"
    (cd "$report_tests" && npm ci --no-audit --no-fund --loglevel=error &&
        cp package-lock.json node_modules/.installed-lock.json)
fi
