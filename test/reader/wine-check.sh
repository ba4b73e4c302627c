#!/usr/bin/env bash
# RigsightReader.exe under Wine against the expected JSON of every fixture
# (the native build's output), its exit codes, JSON Lines over all fixtures
# and a missing file, and an HTML page.
#   wine-check.sh READER.EXE FIXTURES WINE-RUN
set -uo pipefail
exe=$1 fixtures=$2 wine_run=$3
problems=0
problem() { echo "wine-check: $*" >&2; problems=$((problems + 1)); }
cd "$fixtures" || exit 1

for expected in expected/*.json; do
  name=$(basename "$expected" .json)
  case $name in en-*|wine*) page=437 ;; ru-*) page=866 ;; zh-*) page=936 ;; *) page=850 ;; esac
  got=$("$wine_run" "$exe" --json --codepage $page "$name")
  status=$?
  [ "$got" = "$(cat "$expected")" ] || { problem "$name: JSON differs from the native build's"; diff <(echo "$got") "$expected" | head -5 >&2; }
  want=$(sed -n 's/^{"file":"[^"]*","status":\([0-9]\).*/\1/p' "$expected")
  [ "$status" = "$want" ] || problem "$name: exit status $status, expected $want"
done

# Several files on several threads, in order; the missing one on its own line.
lines=$("$wine_run" "$exe" --json --jobs 4 wine32-real.txt en-win10.txt no-such.txt fr-win10.txt)
status=$?
[ "$status" = 2 ] || problem "JSON Lines: exit status $status, expected 2"
files=$(echo "$lines" | sed -n 's/^{"file":"\([^"]*\)".*/\1/p' | tr '\n' ' ')
[ "$files" = "wine32-real.txt en-win10.txt no-such.txt fr-win10.txt " ] || problem "JSON Lines: files $files"
echo "$lines" | sed -n 3p | grep -q '"error":"cannot open' || problem "JSON Lines: no error line for the missing file"

# The text triage and the page.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
text=$("$wine_run" "$exe" --html "$work/page.html" en-win10.txt)
[ $? = 1 ] || problem "text: exit status is not 1"
echo "$text" | grep -q 'FAIL  hosts-file-redirect' || problem "text: no hosts-file-redirect finding"
grep -q '<svg' "$work/page.html" 2>/dev/null || problem "no HTML page with a chart"
[ ! -e "$work/page.html.sections.tmp" ] || problem "the spool file was left behind"

[ $problems = 0 ] && echo "wine-check: RigsightReader.exe gives the native results"
exit $((problems > 0))
