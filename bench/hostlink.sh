#!/usr/bin/env bash
# bench/hostlink.sh BUILD_DIR: Hostlink's heavy methods against baselines
# measured in the same run on this machine:
#   getFileSHA256Hash of 256 MiB against sha256sum and a bare CryptoAPI loop
#   over 64 KiB blocks; transferLog of a 64 MiB log against CopyFileW;
#   listFolder of 20,000 entries against a bare FindFirstFileW loop.
# The data lives in a temporary folder that is removed at the end. Run it
# through ./dev bench (which provides the Wine prefix and display).
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/hostlink-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

cp "$build/bin/HostlinkBench.exe" "$build/bin/Hostlink.dll" "$work/"
head -c $((256 << 20)) /dev/urandom > "$work/hash.bin"
head -c $((64 << 20)) /dev/urandom > "$work/host.developer.log"
python3 - "$work/many" <<'PY'
import os, sys
os.mkdir(sys.argv[1])
for i in range(20000):
    open(os.path.join(sys.argv[1], "entry-%05d.txt" % i), "wb").close()
PY

# sha256sum: best of three, in seconds.
best=""
for _ in 1 2 3; do
  start=$(date +%s%N)
  sha256sum "$work/hash.bin" > /dev/null
  end=$(date +%s%N)
  t=$(( end - start ))
  if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
done
sha_seconds=$(awk -v ns="$best" 'BEGIN { printf "%.4f", ns / 1e9 }')

# The test build's log share and this prefix's computer name: the bench
# removes the transfer folders it makes there.
share=$(sed -n 's/^HOSTLINK_LOG_SHARE_ROOT:STRING=//p' "$build/CMakeCache.txt")
winwork="Z:$(printf '%s' "$work" | tr '/' '\\')"
computer=$("$root/cmake/wine-run" cmd /c echo %COMPUTERNAME% 2>/dev/null | tr -d '\r\n')
out=$("$root/cmake/wine-run" "$work/HostlinkBench.exe" "$winwork" "$share\\$computer" | tr -d '\r')
echo "$out"
method=$(printf '%s\n' "$out" | sed -n 's/^hash_method_seconds=//p')
echo "sha256sum_seconds=$sha_seconds"
awk -v m="$method" -v s="$sha_seconds" 'BEGIN {
  printf "sha256sum: %.0f MiB/s\n", 256 / s
  printf "ratio getFileSHA256Hash / sha256sum throughput: %.2f (goal >= 0.7)\n", s / m }'
