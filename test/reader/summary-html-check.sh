#!/usr/bin/env bash
# The summary page in headless Chromium, as html-check.sh does for the page
# of one report: a set of generated reports (make-report-set.py) summed up,
# the page checked for any reference beyond itself, loaded, every request
# of the page recorded (only the file itself may be asked for), and a
# screenshot taken (copied to RIG_READER_SHOT when that is set).
#   summary-html-check.sh READER
set -uo pipefail
reader=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=test/reader/page-check.sh
. "$here/page-check.sh" summary-html-check
need_chromium

python3 "$here/make-report-set.py" "$work/reports" 60 || fail "cannot make the reports"
page=$work/summary.html
(cd "$work" && "$reader" --summary --codepage 850 --html "$page" reports >"$work/summary.txt" 2>"$work/err.txt")
status=$?
[ $status = 2 ] || fail "the reader did not end with 2 (the note beside the reports is no report): $status"
grep -q '^Summary of 60 reports (0 unreadable, 1 not reports)' "$work/summary.txt" || fail "not the summary of the 60 reports: $(head -1 "$work/summary.txt")"
[ -s "$page" ] || fail "no page written"
page_refers_to_nothing "$page" -i
# The outage: pts.patch.vaelmoor.invalid unreachable from December 6 on,
# in the English reports (three of every five).
(cd "$work" && "$reader" --summary --json --codepage 850 reports 2>/dev/null; true) | python3 -c '
import json, sys
days = json.load(sys.stdin)["days"]
down = [d["hosts"]["pts.patch.vaelmoor.invalid"]["unreachable"] for d in days]
sys.exit(0 if [d["day"] for d in days] == ["2026-12-%02d" % n for n in range(1, 11)] and down == [0] * 5 + [4, 4, 4, 3, 3] else
         "days %s, unreachable %s" % ([d["day"] for d in days], down))' || fail "the summary does not show the outage of December 6"

page_renders_alone "$page" "$work"
exit 0
