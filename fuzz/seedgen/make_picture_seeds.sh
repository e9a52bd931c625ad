#!/usr/bin/env bash
# Regenerates fuzz/corpus/webp, fuzz/corpus/gif and fuzz/corpus/heif from picture_seeds.cpp. Needs
# a C++20 compiler, libwebp (with libwebpmux), giflib and libheif.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# The tree's warning set (cmake/Warnings.cmake).
warnings=(-Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast -Wnon-virtual-dtor
  -Woverloaded-virtual -Wimplicit-fallthrough -Wsuggest-override -Wmissing-declarations)
bin=$(mktemp "${TMPDIR:-/tmp}/picture-seeds.XXXXXX")
trap 'rm -f "$bin"' EXIT
# shellcheck disable=SC2046 # pkg-config's flags are words
"${CXX:-g++}" -std=c++20 "${warnings[@]}" -Werror -I"$root/tests/support" "$here/picture_seeds.cpp" \
    $(pkg-config --cflags --libs libwebp libwebpmux libheif) -lgif -o "$bin"
dirs=("$root/fuzz/corpus/webp" "$root/fuzz/corpus/gif" "$root/fuzz/corpus/heif")
mkdir -p "${dirs[@]}"
"$bin" "${dirs[@]}" 2>/dev/null  # x265 reports its settings on standard error
ls -l "${dirs[@]}"
