#!/usr/bin/env bash
# Respawner ending and restarting a stand-in launcher under Wine.
# Arguments: DIST (holds Respawner.exe) and BUILD (the build that made it; the
# stand-in launcher is in BUILD/bin). Runs in the prefix RIG_WINEPREFIX names.
set -euo pipefail
dist=$1 build=$2
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$here/../cmake/wine-run
: "${RIG_WINEPREFIX:?RIG_WINEPREFIX names the Wine prefix}"

launcher=$(sed -n 's/^LAUNCHER_EXE_NAME:[A-Z]*=//p' "$build/CMakeCache.txt")
launcher=${launcher:-Gatewright_Launcher.exe}
demo=$RIG_WINEPREFIX/drive_c/respawner-demo
win_demo='C:\respawner-demo'
rm -rf "$demo"
mkdir -p "$demo/records" "$demo/work"
cp "$dist/Respawner.exe" "$build/bin/$launcher" "$demo/"
# The stand-in writes records/<GUID>.txt with its process id, command line
# and directory.
export FAKE_LAUNCHER_RECORD_DIR="$win_demo\\records"

say() { printf '  %s\n' "$*"; }
field() { sed -n "s/^$1=//p" "$2"; }
wait_for() {  # wait_for SECONDS COMMAND...: poll until the command succeeds
  local until=$((SECONDS + $1)); shift
  until "$@"; do [ $SECONDS -lt $until ] || return 1; sleep 0.1; done
}
records() { ls "$demo/records" 2>/dev/null | grep -c '\.txt$' || true; }
has_records() { [ "$(records)" -ge "$1" ]; }
# Wine shows each Windows process in ps by its path and arguments.
launcher_gone() { ! ps -eo args | grep -v grep | grep -qF "$win_demo\\$launcher"; }

echo "== Respawner: end the launcher and start it again"
say "folder: $win_demo (Respawner.exe and the stand-in $launcher side by side)"

( cd "$demo" && exec "$wine_run" "$win_demo\\$launcher" --stay=60000 ) >/dev/null 2>&1 &
old_job=$!
wait_for 20 has_records 1 || { echo "the stand-in launcher did not start"; exit 1; }
old_record=$(ls "$demo/records"/*.txt)
old_pid=$(field pid "$old_record")
say "a launcher is running: process $old_pid, started as: $(field cmdline "$old_record")"

say "running, in $win_demo\\work:  Respawner.exe /force 0 --profile demo"
set +e
( cd "$demo/work" && exec "$wine_run" "$win_demo\\Respawner.exe" /force 0 --profile demo ) >/dev/null 2>&1
code=$?
wait "$old_job"
old_code=$?
set -e
say "Respawner exited with code $code (0: the launcher was started again)"
say "the old launcher (process $old_pid) ended with exit code $old_code"

if ! wait_for 20 has_records 2; then
  echo "  no new launcher was started"; exit 1
fi
new_record=$(ls "$demo/records"/*.txt | grep -vxF "$old_record")
new_pid=$(field pid "$new_record")
say "a new launcher is running: process $new_pid"
say "  its command line:      [$(field cmdline "$new_record")]"
say "  its current directory: $(field cwd "$new_record")"
say "  (the quoted path of the launcher beside Respawner, one space, then the arguments Respawner did not know)"

# End the restarted launcher the same way, without starting another.
( cd "$demo/work" && exec "$wine_run" "$win_demo\\Respawner.exe" /force 0 /norestart ) >/dev/null 2>&1 || true
if wait_for 10 launcher_gone; then
  say "the restarted launcher was ended again with: Respawner.exe /force 0 /norestart"
else
  say "the restarted launcher is still running"
fi
[ "$code" = 0 ] && [ "$(records)" = 2 ]
