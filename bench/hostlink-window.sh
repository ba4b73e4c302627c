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
sh "$root/test/hostlink-window/run-in-desktop.sh" "$build/bin/HostlinkWindowBench.exe"
