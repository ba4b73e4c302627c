#!/usr/bin/env bash
# bench/hostlink.sh BUILD_DIR: Hostlink's heavy methods against baselines
# measured in the same run on this machine:
#   getFileSHA256Hash of 256 MiB against a bare CryptoAPI loop over 1 KiB
#   blocks (the method's own read size; goal), and against 64 KiB blocks and
#   sha256sum (information); every digest must equal sha256sum's;
#   transferLog of a 64 MiB log against CreateDirectoryW + CopyFileW;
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

# sha256sum: best of three, in seconds; its digest is what every hash of the
# bench must give.
best="" digest=""
for _ in 1 2 3; do
  start=$(date +%s%N)
  digest=$(sha256sum "$work/hash.bin" | cut -d' ' -f1)
  end=$(date +%s%N)
  t=$(( end - start ))
  if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
done
sha_seconds=$(awk -v ns="$best" 'BEGIN { printf "%.4f", ns / 1e9 }')

# The test build's log share and this prefix's computer name: the bench makes
# the share root when it is missing and removes what it made there.
share=$(sed -n 's/^HOSTLINK_LOG_SHARE_ROOT:STRING=//p' "$build/CMakeCache.txt")
winwork="Z:$(printf '%s' "$work" | tr '/' '\\')"
computer=$("$root/cmake/wine-run" cmd /c echo %COMPUTERNAME% 2>/dev/null | tr -d '\r\n')
[ -n "$computer" ] || { echo "hostlink.sh: the prefix's computer name cannot be read" >&2; exit 1; }
if ! out=$("$root/cmake/wine-run" "$work/HostlinkBench.exe" "$winwork" "$share\\$computer" "$digest"); then
  printf '%s\n' "$out" | tr -d '\r'
  echo "hostlink.sh: HostlinkBench failed, no ratios" >&2
  exit 1
fi
out=$(printf '%s\n' "$out" | tr -d '\r')
echo "$out"
method=$(printf '%s\n' "$out" | sed -n 's/^hash_method_seconds=//p')
echo "sha256sum_seconds=$sha_seconds"
awk -v m="$method" -v s="$sha_seconds" 'BEGIN {
  printf "sha256sum: %.0f MiB/s\n", 256 / s
  printf "ratio getFileSHA256Hash / sha256sum throughput: %.2f (information)\n", s / m }'
