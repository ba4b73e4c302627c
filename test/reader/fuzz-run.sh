#!/usr/bin/env bash
# A bounded libFuzzer run of the whole reader, seeded with the fixtures.
#   fuzz-run.sh FUZZER FIXTURES SECONDS
set -euo pipefail
fuzzer=$1 fixtures=$2 seconds=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
cp "$fixtures"/*.txt "$work/corpus/"
# One worker: the suite runs beside other tests. An input that fails is
# kept in fuzz-artifacts/ of the folder the test runs in.
mkdir -p fuzz-artifacts
"$fuzzer" -max_total_time="$seconds" -max_len=32768 -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 \
  -artifact_prefix="$PWD/fuzz-artifacts/" "$work/corpus" 2>&1 | tail -25
exit "${PIPESTATUS[0]}"
