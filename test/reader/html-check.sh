#!/usr/bin/env bash
# The HTML page of a report in headless Chromium: it must render from the
# file alone. Checks the page's text for any reference beyond itself, loads
# it with a network log, fails on any request other than the file, and takes
# a screenshot (copied to RIG_READER_SHOT when that is set).
#   html-check.sh READER FIXTURES
set -uo pipefail
reader=$1 fixtures=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "html-check: $*" >&2; exit 1; }
command -v chromium >/dev/null || fail "chromium is not installed (./dev setup installs it)"

page=$work/triage.html
"$reader" --html "$page" "$fixtures/en-win10.txt" >/dev/null 2>&1
[ $? = 1 ] || fail "the reader did not end with 1 (fail findings) on en-win10.txt"
[ -s "$page" ] || fail "no page written"
if grep -Eoq '(src|href)[[:space:]]*=|url\(|@import|https?:|<script' "$page"; then
  fail "the page refers to something beyond itself: $(grep -Eo '(src|href)[[:space:]]*=|url\(|@import|https?:|<script' "$page" | sort -u | tr '\n' ' ')"
fi

# Headless as root needs --no-sandbox; the profile and HOME are the test's own.
HOME=$work timeout 120 chromium --headless --no-sandbox --disable-gpu --no-first-run --no-default-browser-check \
  --disable-background-networking --disable-component-update --disable-sync --disable-default-apps \
  --disable-extensions --user-data-dir="$work/profile" --log-net-log="$work/net.json" \
  --net-log-capture-mode=Everything --hide-scrollbars --window-size=1100,1500 \
  --screenshot="$work/shot.png" "file://$page" >"$work/chromium.log" 2>&1
status=$?
[ $status = 0 ] || { tail -20 "$work/chromium.log" >&2; fail "chromium ended with $status"; }
[ -s "$work/shot.png" ] || fail "no screenshot"

python3 - "$work/net.json" "file://$page" "$work/shot.png" <<'PY' || exit 1
import json, struct, sys
log, page, shot = sys.argv[1], sys.argv[2], sys.argv[3]
with open(log) as f:
    text = f.read()
# A log cut short by the browser's exit lacks its closing brackets.
try:
    data = json.loads(text)
except ValueError:
    data = json.loads(text.rstrip().rstrip(",") + "]}")
urls = set()
def walk(value):
    if isinstance(value, dict):
        for k, v in value.items():
            if k in ("url", "original_url", "location") and isinstance(v, str):
                urls.add(v)
            walk(v)
    elif isinstance(value, list):
        for v in value:
            walk(v)
walk(data.get("events", []))
others = sorted(u for u in urls if u != page and not u.startswith("data:"))
if others:
    print("html-check: requests beyond the file: " + ", ".join(others), file=sys.stderr)
    sys.exit(1)
with open(shot, "rb") as f:
    head = f.read(24)
width, height = struct.unpack(">II", head[16:24])
if head[:8] != b"\x89PNG\r\n\x1a\n" or width < 800 or height < 800:
    print("html-check: the screenshot is no page-sized PNG", file=sys.stderr)
    sys.exit(1)
print("html-check: %d network events' URLs, none beyond the file; screenshot %dx%d" % (len(urls), width, height))
PY
# A blank page would be one colour.
if command -v identify >/dev/null; then
  colours=$(identify -format '%k' "$work/shot.png" 2>/dev/null || echo 0)
  [ "${colours:-0}" -gt 50 ] || fail "the screenshot has $colours colours: nothing rendered"
fi
[ -n "${RIG_READER_SHOT:-}" ] && cp "$work/shot.png" "$RIG_READER_SHOT"
exit 0
