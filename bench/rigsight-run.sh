#!/usr/bin/env bash
# rigsight-run.sh BUILD_DIR: one whole Rigsight diagnostic run under Wine,
# wall time against the commands' own times plus one second per command.
# ./dev bench runs it with the prefix and display set up.
set -euo pipefail
build=${1:?usage: rigsight-run.sh BUILD_DIR}
root=$(cd "$(dirname "$0")/.." && pwd)
out=$("$root/cmake/wine-run" "$build/bin/RigsightRunBench.exe") || { printf "%s\n" "$out" | tr -d "\r"; echo "rigsight-run.sh: the run did not happen as it should, no ratio" >&2; exit 1; }
printf "%s\n" "$out" | tr -d "\r" | grep -v "^ALSA lib"
