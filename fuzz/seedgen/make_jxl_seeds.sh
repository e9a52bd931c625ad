#!/usr/bin/env bash
# Regenerates fuzz/corpus/jxl from jxl_seeds.cpp. Needs a C++20 compiler and libjxl.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out="$root/fuzz/corpus/jxl"
# The tree's warning set (cmake/Warnings.cmake).
warnings=(-Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast -Wnon-virtual-dtor
  -Woverloaded-virtual -Wimplicit-fallthrough -Wsuggest-override -Wmissing-declarations)
bin=$(mktemp "${TMPDIR:-/tmp}/jxl-seeds.XXXXXX")
trap 'rm -f "$bin"' EXIT
# shellcheck disable=SC2046 # pkg-config's flags are words
"${CXX:-g++}" -std=c++20 "${warnings[@]}" -Werror -I"$root/tests/support" "$here/jxl_seeds.cpp" \
    $(pkg-config --cflags --libs libjxl) -o "$bin"
mkdir -p "$out"
"$bin" "$out"
ls -l "$out"
