#!/usr/bin/env bash
# The demonstration of ./dev run: DIST (the deliverables) and BUILD (the build
# that made them) as arguments; runs under the Wine prefix in RIG_WINEPREFIX.
echo "no demonstration yet"
