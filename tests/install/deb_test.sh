#!/usr/bin/env bash
# The Debian package as a user gets it: `cpack -G DEB` of a release build, its control fields
# (name, version, the runtime libraries it depends on and nothing to build with), its files, then
# unpacked into a scratch folder (dpkg -x) and run from there: the tool by its run path alone,
# its demo page's URL on a terminal, the host, the completions and the Python module.
# Usage: bash tests/install/deb_test.sh [BUILD_DIR]   (default build/release)
set -euo pipefail

build="$(cd "${1:-build/release}" && pwd)"
fail() {
    echo "deb_test: $*" >&2
    exit 1
}
cache_value() {
    sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"
}
[ -f "$build/CMakeCache.txt" ] || fail "$build is not a configured build"
[ "$(cache_value HGM_SANITIZE)" != ON ] || fail "$build is a sanitizer build; package a release build"
version="$(cache_value CMAKE_PROJECT_VERSION)"
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$work/cpack.log")"
debs=("$work"/out/hgm_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    fail "expected one hgm_*.deb, found: ${debs[*]}"
fi
deb="${debs[0]}"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = hgm ] || fail "package name '$(field Package)'"
[ "$(field Version)" = "$version-1" ] || fail "version '$(field Version)', want $version-1"
depends="$(field Depends)"
# Computed from the binaries: the decoders' libraries and the C++ runtime; named by hand: the
# library opened at run time and the Python module's.
for want in 'libpng16-16 (' 'libjpeg62-turbo (' 'libtiff6 (' 'libwebp7 (' 'liblcms2-2 (' \
    'libstdc++6 (' 'libc6 (' libheif1 python3-numpy 'python3 (>='; do
    [[ ", $depends" == *", $want"* ]] || fail "Depends lacks $want: $depends"
done
IFS=',' read -ra entries <<<"$depends"
for entry in "${entries[@]}"; do
    case "$entry" in
        *-dev* | *cmake* | *ninja* | *g++* | *clang* | *gtest* | *benchmark* | *pybind11*)
            fail "Depends names a build or test package: $entry" ;;
    esac
done

root="$work/root"
dpkg -x "$deb" "$root"
for file in usr/bin/hgm usr/bin/vcl-designer usr/lib/libvcl30.so."$version" usr/lib/hgmpanel.so \
    usr/share/man/man1/hgm.1 usr/share/bash-completion/completions/hgm \
    usr/share/zsh/site-functions/_hgm usr/lib/python3/dist-packages/hgm/__init__.py; do
    [ -f "$root/$file" ] || fail "not in the package: /$file"
done
ls "$root"/usr/lib/python3/dist-packages/hgm/_hgm.*.so >/dev/null 2>&1 ||
    fail "not in the package: the Python extension _hgm"

# The programs find the package's libraries by their run path, relative to where they are, and
# nothing of the build tree.
hgm="$root/usr/bin/hgm"
if readelf -d "$hgm" "$root"/usr/lib/*.so* | grep -F "$build"; then
    fail "a binary of the package names the build tree"
fi
found="$(ldd "$hgm" | sed -n 's/^[[:space:]]*libvcl30[^ ]* => \([^ ]*\) .*/\1/p')"
[[ -n "$found" && "$(realpath "$found")" == "$(realpath "$root/usr/lib/libvcl30.so.$version")" ]] ||
    fail "hgm does not find the package's libvcl30: $(ldd "$hgm")"

out="$("$hgm" --version)"
[[ "$out" =~ ^hgm\ $version\ \(commit\ [^\ \)]+\)$ ]] || fail "hgm --version printed '$out'"

cd "$work"
out="$("$hgm" demo -o demo)"
[ "$out" = demo/index.html ] || fail "hgm demo, piped, printed '$out'"
[ -s demo/index.html ] || fail "hgm demo wrote no page"
# On a terminal the page's place is a URL to open, of its absolute path, encoded.
out="$(script -qec "'$hgm' demo -o 'my demo' -j 1" /dev/null </dev/null | tr -d '\r')"
grep -qxF "file://${work// /%20}/my%20demo/index.html" <<<"$out" ||
    fail "hgm demo on a terminal printed: $out"

out="$("$root/usr/bin/vcl-designer" palette "$root/usr/lib/hgmpanel.so")"
[[ "$out" == *THistoGramControl* ]] || fail "vcl-designer palette printed '$out'"
out="$(bash -c 'source "$1" && complete -p hgm' _ "$root/usr/share/bash-completion/completions/hgm")"
[[ "$out" == complete*hgm ]] || fail "the bash completion registers nothing: '$out'"
head -n 5 "$root/usr/share/man/man1/hgm.1" | grep -q '^\.TH HGM 1' || fail "hgm.1 is no manual page"

out="$(PYTHONPATH="$root/usr/lib/python3/dist-packages" /usr/bin/python3 -c '
import hgm
print(hgm.__file__)
print(hgm.top_colors("demo/demo-palette.bmp", 1)["colors"])')"
[ "$(head -n 1 <<<"$out")" = "$root/usr/lib/python3/dist-packages/hgm/__init__.py" ] ||
    fail "import hgm did not take the package's module: $out"
[[ "$(tail -n 1 <<<"$out")" =~ ^[1-9][0-9]*$ ]] || fail "hgm.top_colors printed: $out"

echo "deb_test: $(basename "$deb") installs and runs"
echo "  Package: $(field Package)  Version: $(field Version)"
echo "  Depends: $depends"
