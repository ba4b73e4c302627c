#!/usr/bin/env bash
# RigsightReader benchmark (bench/reader-bench.cpp), on the native Linux build
# of the reader: 200 MB report vs wc -l, peak memory, reports per second on
# one core and on all. Argument: the test build (unused: the reader is built
# natively here).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/reader-bench
[ -f "$build/build.ninja" ] || cmake -S "$root/tools/RigsightReader/native" -B "$build" -G Ninja \
  -D CMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null
scratch=$(mktemp -d "${TMPDIR:-/tmp}/reader-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
"$build/reader-bench" "$build/RigsightReader" "$root/test/reader/fixtures" "$scratch"
