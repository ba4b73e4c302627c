#!/bin/sh
# run-with-cmd-stand-in.sh STAND_IN_EXE TEST_EXE [ARGS...]
# Runs a Windows test program in a private copy of the prefix whose
# system32\cmd.exe is the stand-in, with a wineserver of its own; the shared
# prefix and the tests beside it keep the real interpreter. Exits with the
# program's status.
set -u
stand_in=$1 exe=$2
shift 2
base=${RIG_WINEPREFIX:-${RIG_WORK:-$(cd "$(dirname "$0")/../.." && pwd)/.work}/wine32}
work=$(mktemp -d "$(dirname "$base")/cmd-stand-in.XXXXXX") || exit 1
prefix=$work/prefix
cleanup() {
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
# Tests beside this one make and remove scratch files in the prefix while it
# is copied: a file that vanished on the way is no failure, any other is.
if ! cp -a "$base" "$prefix" 2>"$work/copy-errors.txt"; then
  if grep -v 'No such file or directory' "$work/copy-errors.txt" | grep -q .; then
    cat "$work/copy-errors.txt"; exit 1
  fi
fi
system32=$prefix/drive_c/windows/system32
[ -f "$system32/cmd.exe" ] || { echo "no cmd.exe in $system32"; exit 1; }
cp "$stand_in" "$system32/cmd.exe" || exit 1
# No TMPDIR for Wine: Debian's Wine 10 aborts in every program while it is set.
unset TMPDIR
export WINEPREFIX=$prefix WINEDEBUG=-all GATEWRIGHT_CMD_STAND_IN=1
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;cmd.exe=n"
wine "$exe" "$@" >"$work/output.txt" 2>&1 </dev/null
status=$?
cat "$work/output.txt"
exit $status
