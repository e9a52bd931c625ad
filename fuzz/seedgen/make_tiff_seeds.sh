#!/usr/bin/env bash
# Regenerates fuzz/corpus/tiff from tiff_seeds.cpp. Needs a C++20 compiler and libtiff.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out="$root/fuzz/corpus/tiff"
# The tree's warning set (cmake/Warnings.cmake).
warnings=(-Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast -Wnon-virtual-dtor
  -Woverloaded-virtual -Wimplicit-fallthrough -Wsuggest-override -Wmissing-declarations)
bin=$(mktemp "${TMPDIR:-/tmp}/tiff-seeds.XXXXXX")
trap 'rm -f "$bin"' EXIT
"${CXX:-g++}" -std=c++20 "${warnings[@]}" -Werror -I"$root/tests/support" "$here/tiff_seeds.cpp" \
    -ltiff -o "$bin"
mkdir -p "$out"
"$bin" "$out"
ls -l "$out"
