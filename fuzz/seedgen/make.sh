#!/usr/bin/env bash
# Rebuilds seed programs and lets each write its corpora under fuzz/corpus:
#   fuzz/seedgen/make.sh [PROGRAM...]   (every program when none is named)
# PROGRAM is a source's name without .cpp: seedgen (BMP), codec_seeds (PNG, JPEG), picture_seeds
# (WebP, GIF, HEIF), tiff_seeds, pnm_seeds, jxl_seeds, j2k_seeds, raw_seeds. Needs a C++20
# compiler and the libraries each program names below.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# The tree's warning set (cmake/Warnings.cmake).
warnings=(-Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast -Wnon-virtual-dtor
  -Woverloaded-virtual -Wimplicit-fallthrough -Wsuggest-override -Wmissing-declarations)

# PROGRAM: the corpora it writes, in the order it takes them; its libraries.
corpora() {
  case "$1" in
    seedgen) echo bmp ;;
    codec_seeds) echo png jpeg ;;
    picture_seeds) echo webp gif heif ;;
    tiff_seeds) echo tiff ;;
    pnm_seeds) echo pnm ;;
    jxl_seeds) echo jxl ;;
    j2k_seeds) echo j2k ;;
    raw_seeds) echo raw ;;
    *) echo "make.sh: no seed program $1" >&2; return 2 ;;
  esac
}
libraries() {
  case "$1" in
    codec_seeds) echo -lpng -ljpeg -llcms2 -lz ;;
    picture_seeds) echo "$(pkg-config --cflags --libs libwebp libwebpmux libheif) -lgif" ;;
    tiff_seeds) echo -ltiff ;;
    jxl_seeds) pkg-config --cflags --libs libjxl ;;
    j2k_seeds) pkg-config --cflags --libs libopenjp2 ;;
    *) ;;
  esac
}

bin=$(mktemp "${TMPDIR:-/tmp}/seeds.XXXXXX")
trap 'rm -f "$bin"' EXIT
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(seedgen codec_seeds picture_seeds tiff_seeds pnm_seeds
  jxl_seeds j2k_seeds raw_seeds)
for program in "${programs[@]}"; do
  names=$(corpora "$program")
  dirs=()
  for name in $names; do dirs+=("$root/fuzz/corpus/$name"); done
  # shellcheck disable=SC2046 # the libraries' flags are words
  "${CXX:-g++}" -std=c++20 "${warnings[@]}" -Werror -I"$root/tests/support" \
    "$here/$program.cpp" $(libraries "$program") -o "$bin"
  mkdir -p "${dirs[@]}"
  "$bin" "${dirs[@]}" 2>/dev/null  # x265 reports its settings on standard error
  ls -l "${dirs[@]}"
done
