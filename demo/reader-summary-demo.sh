#!/usr/bin/env bash
# RigsightReader --summary demonstration, the last part of ./dev run: a
# support desk's week of reports (made by test/reader/make-report-set.py from
# the English, German and French fixtures, with one game host unreachable
# from the sixth day on), summed up by dist/linux/RigsightReader into text
# and a page in DIST, and by DIST/RigsightReader.exe under Wine, which must
# give the same JSON.
#   reader-summary-demo.sh DIST BUILD
set -uo pipefail
dist=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
wine_run="$root/cmake/wine-run"
log() { printf '==> %s\n' "$*" >&2; }
[ -x "$dist/linux/RigsightReader" ] || { log "no $dist/linux/RigsightReader"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/reader-summary.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$root/test/reader/make-report-set.py" "$work/reports" 30 || { log "cannot make the reports"; exit 1; }
log "RigsightReader --summary: 30 generated reports of ten days, and a note that is no report"
cd "$work"
"$dist/linux/RigsightReader" --summary --codepage 850 --html "$dist/rigsight-summary.html" reports >summary.txt
status=$?
cat summary.txt
# 2: the note beside the reports is no report, as the summary says.
[ $status = 2 ] && grep -q '^Summary of 30 reports (0 unreadable, 1 not reports)' summary.txt ||
  { log "the summary did not count the 30 reports and the note (exit $status)"; exit 1; }
echo "HTML page:            $dist/rigsight-summary.html"

native=$("$dist/linux/RigsightReader" --summary --json --codepage 850 reports 2>/dev/null)
# wine-run gives the program's standard error on its output too.
windows=$("$wine_run" "$dist/RigsightReader.exe" --summary --json --codepage 850 reports | grep '^{"reports"')
if [ "$native" = "$windows" ]; then
  echo "RigsightReader.exe under Wine gives the same summary as the Linux build"
else
  log "RigsightReader.exe under Wine gives another summary than the Linux build"
  printf '%s\n%s\n' "$native" "$windows" | cut -c1-300 >&2
  exit 1
fi
