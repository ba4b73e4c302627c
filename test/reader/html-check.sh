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
# shellcheck source=test/reader/page-check.sh
. "$(dirname "$0")/page-check.sh" html-check
need_chromium

page=$work/triage.html
# Named from its own folder, so the page's subtitle (the name as given) shows
# no folder of the machine that made it.
(cd "$fixtures" && "$reader" --html "$page" en-win10.txt >/dev/null 2>&1)
[ $? = 1 ] || fail "the reader did not end with 1 (fail findings) on en-win10.txt"
[ -s "$page" ] || fail "no page written"
page_refers_to_nothing "$page"
page_renders_alone "$page" "$work"
exit 0
