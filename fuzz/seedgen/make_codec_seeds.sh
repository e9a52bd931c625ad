#!/usr/bin/env bash
# Regenerates fuzz/corpus/png and fuzz/corpus/jpeg from codec_seeds.cpp. Needs a C++20 compiler,
# libpng, libjpeg, liblcms2 and zlib.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# The tree's warning set (cmake/Warnings.cmake).
warnings=(-Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast -Wnon-virtual-dtor
  -Woverloaded-virtual -Wimplicit-fallthrough -Wsuggest-override -Wmissing-declarations)
bin=$(mktemp "${TMPDIR:-/tmp}/codec-seeds.XXXXXX")
trap 'rm -f "$bin"' EXIT
"${CXX:-g++}" -std=c++20 "${warnings[@]}" -Werror -I"$root/tests/support" "$here/codec_seeds.cpp" \
    -lpng -ljpeg -llcms2 -lz -o "$bin"
mkdir -p "$root/fuzz/corpus/png" "$root/fuzz/corpus/jpeg"
"$bin" "$root/fuzz/corpus/png" "$root/fuzz/corpus/jpeg"
ls -l "$root/fuzz/corpus/png" "$root/fuzz/corpus/jpeg"
