#!/usr/bin/env bash
# check-reproducible.sh: two clean builds of the checkout's files, in two
# folders of different names and depths and one after the other, must give
# byte-identical deliverables. The first build runs as ./dev release runs it
# (SOURCE_DATE_EPOCH from the commit), the second as a plain build does (no
# SOURCE_DATE_EPOCH): equal bytes show that neither the folder nor the clock
# reaches a binary. Prints the SHA-256 sums of both and exits 1
# naming each binary that differs.
#
# The copies hold what git tracks (with the work tree's changes) and
# untracked files that are not ignored, so the result is that of a fresh
# clone of the commit once everything is committed. Run after ./dev setup
# (./dev test installs the toolchain too).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
binaries="Rigsight.exe Respawner.exe Hostlink.dll HostlinkHost.exe"
jobs=$(nproc)
log() { printf '==> %s\n' "$*" >&2; }

commit_epoch=$(git -C "$root" log -1 --format=%ct)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/gatewright-repro.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

build_in() {  # build_in DIR: copy of the sources in DIR, built in DIR/<build>
  local dir=$1 build=$2
  mkdir -p "$dir"
  (cd "$root" && git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf -) | tar -xf - -C "$dir"
  log "clean build in $dir/$build"
  (cd "$dir" && cmake --preset mingw-x86 -B "$dir/$build" -D GATEWRIGHT_BUILD_TESTS=OFF >/dev/null &&
     cmake --build "$dir/$build" -j "$jobs" >"$dir/build.log" 2>&1) || { tail -30 "$dir/build.log" >&2; exit 1; }
}

SOURCE_DATE_EPOCH=$commit_epoch build_in "$scratch/first" out
# The second build starts at least one second later, so that a time stamp
# taken from the clock would differ.
sleep 1
(unset SOURCE_DATE_EPOCH; build_in "$scratch/second-copy/with/a/longer/path" build-elsewhere)

status=0
for f in $binaries; do
  a=$(sha256sum < "$scratch/first/out/bin/$f" | cut -d' ' -f1)
  b=$(sha256sum < "$scratch/second-copy/with/a/longer/path/build-elsewhere/bin/$f" | cut -d' ' -f1)
  if [ "$a" = "$b" ]; then
    echo "same      $a  $f"
  else
    echo "DIFFERENT $a / $b  $f"
    status=1
  fi
done
if [ $status = 0 ]; then
  echo "reproducible: the two clean builds gave the same $(echo $binaries | wc -w) binaries"
else
  echo "not reproducible: the binaries above differ between the two builds"
fi
exit $status
