#!/usr/bin/env bash
# The demonstration of ./dev run. Arguments: DIST (the deliverables) and
# BUILD (the build that made them, for the stand-ins). Runs in the Wine prefix
# that RIG_WINEPREFIX names, on the display that ./dev started.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for part in rigsight-demo.sh reader-demo.sh respawner-demo.sh reader-summary-demo.sh; do
  if [ -f "$here/$part" ]; then
    bash "$here/$part" "$@"
  fi
done
