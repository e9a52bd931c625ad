#!/usr/bin/env bash
# Regenerates fuzz/corpus/raw from raw_seeds.cpp. Needs only a C++20 compiler.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out="$root/fuzz/corpus/raw"
# The tree's warning set (cmake/Warnings.cmake).
warnings=(-Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast -Wnon-virtual-dtor
  -Woverloaded-virtual -Wimplicit-fallthrough -Wsuggest-override -Wmissing-declarations)
bin=$(mktemp "${TMPDIR:-/tmp}/raw-seeds.XXXXXX")
trap 'rm -f "$bin"' EXIT
"${CXX:-g++}" -std=c++20 "${warnings[@]}" -Werror -I"$root/tests/support" "$here/raw_seeds.cpp" -o "$bin"
mkdir -p "$out"
"$bin" "$out"
ls -l "$out"
