#!/bin/sh
# run-in-desktop.sh [--check] EXE [ARGS...]
# Runs a Windows program inside a Wine virtual desktop of 1024x768, in a
# private copy of the prefix with a wineserver of its own, and waits for the
# program to write the file that HOSTLINK_WINDOW_DESKTOP_RESULT names.
# Display-mode changes work only in a virtual desktop, and Wine 8's server
# fails once a process that changed the mode ends: in a private prefix that
# takes nothing else down, and an X server of its own keeps the X grabs of
# that run away from the tests beside it. Prints the result file; with --check also the
# program's output first, and the exit status is 0 only when the result
# starts with "passed".
set -u
check=0
if [ "${1:-}" = --check ]; then check=1; shift; fi
exe=$1
shift

base=${RIG_WINEPREFIX:-${RIG_WORK:-$(cd "$(dirname "$0")/../.." && pwd)/.work}/wine32}
work=$(mktemp -d "$(dirname "$base")/desktop-run.XXXXXX") || exit 1
prefix=$work/prefix

own_processes() {  # the Linux processes of the private prefix
  for d in /proc/[0-9]*; do
    tr '\0' '\n' 2>/dev/null <"$d/environ" | grep -qx "WINEPREFIX=$prefix" && echo "${d#/proc/}"
  done
}

xvfb=""
cleanup() {
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1
  for p in $(own_processes); do kill -9 "$p" 2>/dev/null; done
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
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
# No TMPDIR for Wine: Debian's Wine 10 aborts in every program while it is set.
unset TMPDIR
export WINEPREFIX=$prefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Xvfb picks a free display itself and writes its number once it accepts
# clients (a look at /tmp would miss servers of other roots).
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display.txt" >"$work/xvfb.txt" 2>&1 &
xvfb=$!
waited=0
n=""
while [ -z "$n" ] && [ $waited -lt 300 ] && kill -0 "$xvfb" 2>/dev/null; do
  sleep 0.1; waited=$((waited + 1)); n=$(head -n 1 "$work/display.txt")
done
if [ -z "$n" ]; then
  cat "$work/xvfb.txt"
  echo "run-in-desktop: the virtual display (Xvfb) did not come up within 30 s"
  exit 1
fi
export DISPLAY=:$n
result=$work/result.txt
HOSTLINK_WINDOW_DESKTOP_RESULT="Z:$(echo "$result" | tr / '\\')"
export HOSTLINK_WINDOW_DESKTOP_RESULT

wineserver -p >/dev/null 2>&1
windows_exe="Z:$(echo "$exe" | tr / '\\')"
desktop=hlw$$
wine explorer "/desktop=$desktop,1024x768" "$windows_exe" "$@" >"$work/output.txt" 2>&1 </dev/null &

waited=0
while [ ! -f "$result" ] && [ $waited -lt 1200 ]; do sleep 0.1; waited=$((waited + 1)); done
sleep 0.2
if [ $check = 1 ] || [ ! -f "$result" ]; then grep -v 'wineserver crashed' "$work/output.txt"; fi
if [ ! -f "$result" ]; then
  echo "run-in-desktop: no result from $exe within 120 s"
  exit 1
fi
cat "$result"
if [ $check = 1 ]; then
  head -n 1 "$result" | grep -qx passed || exit 1
fi
exit 0
