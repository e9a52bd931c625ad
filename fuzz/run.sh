#!/usr/bin/env bash
# Runs every fuzz_* program in DIR for SECONDS each, on a fresh copy of its seed corpus
# (fuzz/corpus/<name without fuzz_>/), and fails when any of them finds a crash, leak or timeout.
# Usage: fuzz/run.sh DIR SECONDS
set -u
if [ $# -ne 2 ]; then
    echo "usage: $0 DIR SECONDS" >&2
    exit 2
fi
dir=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
shopt -s nullglob
targets=("$dir"/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
    echo "$0: no fuzz_* programs in $dir" >&2
    exit 1
fi
# The fuzz build lets UBSan carry on after a finding; make it stop, so that libFuzzer keeps the
# input and the run fails.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
work=$(mktemp -d "${TMPDIR:-/tmp}/fuzz-run.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
for target in "${targets[@]}"; do
    if [ ! -f "$target" ] || [ ! -x "$target" ]; then continue; fi
    name=$(basename "$target")
    corpus="$work/$name/corpus"
    findings="$work/$name/findings"
    mkdir -p "$corpus" "$findings"
    seeds="$here/corpus/${name#fuzz_}"
    if [ -d "$seeds" ]; then
        cp -R "$seeds"/. "$corpus"/
    fi
    echo "== $name for ${seconds}s on $(find "$corpus" -mindepth 1 -maxdepth 1 | wc -l) seeds"
    if ! "$target" "$corpus" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=25 \
            -print_final_stats=1 -artifact_prefix="$findings/" >"$work/$name/log" 2>&1; then
        status=1
        echo "$name: FAILED; last lines of its log:" >&2
        tail -n 40 "$work/$name/log" >&2
    fi
    for artifact in "$findings"/*; do
        status=1
        saved="$dir/$(basename "$artifact")-$name"
        cp "$artifact" "$saved"
        echo "$name: finding kept in $saved" >&2
    done
    grep -E "^stat::number_of_executed_units|^stat::new_units_added" "$work/$name/log" || true
done
exit $status
