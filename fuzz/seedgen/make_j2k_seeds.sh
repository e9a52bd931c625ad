#!/usr/bin/env bash
# Regenerates fuzz/corpus/j2k from j2k_seeds.cpp. Needs a C++20 compiler and openjpeg.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out="$root/fuzz/corpus/j2k"
# The tree's warning set (cmake/Warnings.cmake).
warnings=(-Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast -Wnon-virtual-dtor
  -Woverloaded-virtual -Wimplicit-fallthrough -Wsuggest-override -Wmissing-declarations)
bin=$(mktemp "${TMPDIR:-/tmp}/j2k-seeds.XXXXXX")
trap 'rm -f "$bin"' EXIT
# shellcheck disable=SC2046 # pkg-config's flags are words
"${CXX:-g++}" -std=c++20 "${warnings[@]}" -Werror -I"$root/tests/support" "$here/j2k_seeds.cpp" \
    $(pkg-config --cflags --libs libopenjp2) -o "$bin"
mkdir -p "$out"
"$bin" "$out"
ls -l "$out"
