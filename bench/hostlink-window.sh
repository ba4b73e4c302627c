#!/usr/bin/env bash
# bench/hostlink-window.sh BUILD_DIR: the monitor listener's CPU time per pass
# with 50 top-level windows, against the bare Win32 calls of one pass, and the
# delay from a display-mode change to its notification, against one 500 ms
# pause plus one pass. Mode changes need a virtual desktop, so the program
# runs in one of a private copy of the prefix. Run it through ./dev bench.
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
echo "== Hostlink monitor listener"
# The program says "FAILED: reason" when something it measures did not happen.
out=$(sh "$root/test/hostlink-window/run-in-desktop.sh" "$build/bin/HostlinkWindowBench.exe") || {
  printf '%s\n' "$out"; echo "hostlink-window.sh: the benchmark gave no result" >&2; exit 1; }
printf '%s\n' "$out"
if printf '%s\n' "$out" | grep -q '^FAILED:'; then
  echo "hostlink-window.sh: the benchmark failed, no ratios" >&2
  exit 1
fi
