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
fail() { echo "summary-html-check: $*" >&2; exit 1; }
command -v chromium >/dev/null || fail "chromium is not installed (./dev setup installs it)"

python3 "$here/make-report-set.py" "$work/reports" 60 || fail "cannot make the reports"
page=$work/summary.html
(cd "$work" && "$reader" --summary --codepage 850 --html "$page" reports >"$work/summary.txt" 2>"$work/err.txt")
status=$?
[ $status = 2 ] || fail "the reader did not end with 2 (the note beside the reports is no report): $status"
grep -q '^Summary of 60 reports (0 unreadable, 1 not reports)' "$work/summary.txt" || fail "not the summary of the 60 reports: $(head -1 "$work/summary.txt")"
[ -s "$page" ] || fail "no page written"
if grep -Eoiq '(src|href)[[:space:]]*=|url\(|@import|https?:|<script' "$page"; then
  fail "the page refers to something beyond itself: $(grep -Eoi '(src|href)[[:space:]]*=|url\(|@import|https?:|<script' "$page" | sort -u | tr '\n' ' ')"
fi
# The outage: pts.patch.vaelmoor.invalid unreachable from December 6 on,
# in the English reports (three of every five).
(cd "$work" && "$reader" --summary --json --codepage 850 reports 2>/dev/null; true) | python3 -c '
import json, sys
days = json.load(sys.stdin)["days"]
down = [d["hosts"]["pts.patch.vaelmoor.invalid"]["unreachable"] for d in days]
sys.exit(0 if [d["day"] for d in days] == ["2026-12-%02d" % n for n in range(1, 11)] and down == [0] * 5 + [4, 4, 4, 3, 3] else
         "days %s, unreachable %s" % ([d["day"] for d in days], down))' || fail "the summary does not show the outage of December 6"

mkdir -p "$work/profile"
timeout 150 python3 "$here/html-render.py" "$page" "$work/shot.png" "$work/profile" >"$work/requests.txt" ||
  fail "the page did not load in chromium"
others=$(grep -v -x -F "file://$page" "$work/requests.txt" | grep -v '^data:' || true)
[ -z "$others" ] || fail "the page asked for more than itself: $others"
grep -q -x -F "file://$page" "$work/requests.txt" || fail "no request for the page itself was seen"
python3 - "$work/shot.png" <<'PY' || exit 1
import struct, sys
with open(sys.argv[1], "rb") as f:
    head = f.read(24)
width, height = struct.unpack(">II", head[16:24])
if head[:8] != b"\x89PNG\r\n\x1a\n" or width < 800 or height < 800:
    sys.exit("summary-html-check: the screenshot is no page-sized PNG")
print("summary-html-check: the page alone was requested; screenshot %dx%d" % (width, height))
PY
if command -v identify >/dev/null; then
  colours=$(identify -format '%k' "$work/shot.png" 2>/dev/null || echo 0)
  [ "${colours:-0}" -gt 50 ] || fail "the screenshot has $colours colours: nothing rendered"
fi
[ -n "${RIG_READER_SHOT:-}" ] && cp "$work/shot.png" "$RIG_READER_SHOT"
exit 0
