# shellcheck shell=bash
# Sourced by html-check.sh and summary-html-check.sh: the checks that a page
# renders in headless Chromium from its file alone.
#   . page-check.sh NAME    (NAME: the calling check, in its messages)
# Any failure ends the calling script with 1.
check_name=$1
page_check_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

fail() { echo "$check_name: $*" >&2; exit 1; }

need_chromium() {
  command -v chromium >/dev/null || fail "chromium is not installed (./dev setup installs it)"
}

# The page's text refers to nothing beyond itself. Further arguments go to
# grep (-i: in any letter case).
page_refers_to_nothing() {
  local page=$1
  shift
  local refs='(src|href)[[:space:]]*=|url\(|@import|https?:|<script'
  if grep -Eoq "$@" "$refs" "$page"; then
    fail "the page refers to something beyond itself: $(grep -Eo "$@" "$refs" "$page" | sort -u | tr '\n' ' ')"
  fi
}

# Loads the page, fails on any request of the page other than the file, and
# takes a screenshot (copied to RIG_READER_SHOT when that is set). Headless
# as root needs --no-sandbox (html-render.py); the page's requests come from
# its own DevTools target, so the browser's background requests (kept on
# this machine there) do not count.
page_renders_alone() {
  local page=$1 work=$2
  mkdir -p "$work/profile"
  timeout 150 python3 "$page_check_dir/html-render.py" "$page" "$work/shot.png" "$work/profile" >"$work/requests.txt" ||
    fail "the page did not load in chromium"
  local others
  others=$(grep -v -x -F "file://$page" "$work/requests.txt" | grep -v '^data:' || true)
  [ -z "$others" ] || fail "the page asked for more than itself: $others"
  grep -q -x -F "file://$page" "$work/requests.txt" || fail "no request for the page itself was seen"
  python3 - "$work/shot.png" "$check_name" <<'PY' || exit 1
import struct, sys
with open(sys.argv[1], "rb") as f:
    head = f.read(24)
width, height = struct.unpack(">II", head[16:24])
if head[:8] != b"\x89PNG\r\n\x1a\n" or width < 800 or height < 800:
    sys.exit("%s: the screenshot is no page-sized PNG" % sys.argv[2])
print("%s: the page alone was requested; screenshot %dx%d" % (sys.argv[2], width, height))
PY
  # A blank page would be one colour.
  if command -v identify >/dev/null; then
    local colours
    colours=$(identify -format '%k' "$work/shot.png" 2>/dev/null || echo 0)
    [ "${colours:-0}" -gt 50 ] || fail "the screenshot has $colours colours: nothing rendered"
  fi
  if [ -n "${RIG_READER_SHOT:-}" ]; then cp "$work/shot.png" "$RIG_READER_SHOT"; fi
}
