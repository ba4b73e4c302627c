#!/usr/bin/env bash
# The HTML page of a report in headless Chromium: it must render from the
# file alone. Checks the page's text for any reference beyond itself, loads
# it, fails on any request of the page other than the file, and takes a
# screenshot (copied to RIG_READER_SHOT when that is set).
#   html-check.sh READER FIXTURES
set -uo pipefail
reader=$1 fixtures=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "html-check: $*" >&2; exit 1; }
command -v chromium >/dev/null || fail "chromium is not installed (./dev setup installs it)"

page=$work/triage.html
# Named from its own folder, so the page's subtitle (the name as given) shows
# no folder of the machine that made it.
(cd "$fixtures" && "$reader" --html "$page" en-win10.txt >/dev/null 2>&1)
[ $? = 1 ] || fail "the reader did not end with 1 (fail findings) on en-win10.txt"
[ -s "$page" ] || fail "no page written"
if grep -Eoq '(src|href)[[:space:]]*=|url\(|@import|https?:|<script' "$page"; then
  fail "the page refers to something beyond itself: $(grep -Eo '(src|href)[[:space:]]*=|url\(|@import|https?:|<script' "$page" | sort -u | tr '\n' ' ')"
fi

# Headless as root needs --no-sandbox (html-render.py); the page's requests
# come from its own DevTools target, so the browser's background requests
# (kept on this machine there) do not count.
mkdir -p "$work/profile"
timeout 150 python3 "$(dirname "$0")/html-render.py" "$page" "$work/shot.png" "$work/profile" >"$work/requests.txt" ||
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
    sys.exit("html-check: the screenshot is no page-sized PNG")
print("html-check: the page alone was requested; screenshot %dx%d" % (width, height))
PY
# A blank page would be one colour.
if command -v identify >/dev/null; then
  colours=$(identify -format '%k' "$work/shot.png" 2>/dev/null || echo 0)
  [ "${colours:-0}" -gt 50 ] || fail "the screenshot has $colours colours: nothing rendered"
fi
[ -n "${RIG_READER_SHOT:-}" ] && cp "$work/shot.png" "$RIG_READER_SHOT"
exit 0
