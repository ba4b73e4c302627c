#!/usr/bin/env bash
# Rigsight demonstration: a full diagnostic run under Wine.
#   rigsight-demo.sh DIST BUILD
# Seeds a sample launcher installation in the prefix that RIG_WINEPREFIX
# names, starts DIST/Rigsight.exe on a virtual desktop, presses "Run Tests"
# (BUILD/bin/RigsightDriver.exe), waits for the completion box, saves a
# screenshot of the dialog with the box, closes it and tells where the report
# and the screenshot are.
set -euo pipefail
dist=$1 build=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
wine_run="$root/cmake/wine-run"
prefix=${RIG_WINEPREFIX:?RIG_WINEPREFIX names the Wine prefix}
shot=${RIGSIGHT_DEMO_SHOT:-$dist/rigsight-run.png}
log() { printf '==> %s\n' "$*" >&2; }

[ -f "$dist/Rigsight.exe" ] || { log "no $dist/Rigsight.exe"; exit 1; }
[ -f "$build/bin/RigsightDriver.exe" ] || { log "no $build/bin/RigsightDriver.exe (built with the tests)"; exit 1; }

# A sample launcher installation: the registry value the diagnostics look up
# and the two files they copy into the report. The prefix is the one the
# tests use too, so what the demonstration seeds goes again when it ends.
install_win='C:\Games\Vaelmoor Online'
install_unix="$prefix/drive_c/Games/Vaelmoor Online"
launcher_key='HKLM\SOFTWARE\Quillon_Online'
key_existed=0
"$wine_run" reg query "$launcher_key" /reg:32 >/dev/null 2>&1 && key_existed=1
folder_existed=0
[ -e "$install_unix" ] && folder_existed=1
cleanup() {
  [ $key_existed = 1 ] || "$wine_run" reg delete "$launcher_key" /f /reg:32 >/dev/null 2>&1 || true
  [ $folder_existed = 1 ] || rm -rf "$install_unix"
}
trap cleanup EXIT
mkdir -p "$install_unix/Launcher"
printf '%s\r\n' '<?xml version="1.0" encoding="utf-8"?>' '<launcherSettings>' \
  '  <server>127.0.0.1</server>' '  <defaultLanguage>en</defaultLanguage>' '  <ptsClient>false</ptsClient>' \
  '</launcherSettings>' > "$install_unix/Launcher/launcher.settings"
printf '%s\r\n' "$(date -u '+%Y-%m-%d %H:%M:%S') launcher started" \
  "$(date -u '+%Y-%m-%d %H:%M:%S') patch check against 127.0.0.1: up to date" \
  "$(date -u '+%Y-%m-%d %H:%M:%S') launcher closed" > "$install_unix/Launcher/host.developer.log"
log "sample launcher installation in $install_unix"
"$wine_run" reg add 'HKLM\SOFTWARE\Quillon_Online\Launcher' /v InstallPath /t REG_SZ /d "$install_win" \
  /f /reg:32 >/dev/null

# Rigsight works in a folder of its own, where it writes report.txt.
work_unix="$prefix/drive_c/RigsightDemo"
rm -rf "$work_unix"
mkdir -p "$work_unix"
cp "$dist/Rigsight.exe" "$work_unix/"
driver_win=$(WINEPREFIX="$prefix" winepath -w "$build/bin/RigsightDriver.exe" 2>/dev/null)

log "Rigsight on a virtual desktop; pressing \"Run Tests\" (a whole run takes a few minutes)"
"$wine_run" explorer /desktop=RigsightDemo,1024x768 "$driver_win" 'C:\RigsightDemo\Rigsight.exe' \
  'C:\RigsightDemo' 'C:\RigsightDemo\ready.txt' 'C:\RigsightDemo\go.txt' >/dev/null 2>&1 &
desktop=$!

for _ in $(seq 1800); do
  [ -f "$work_unix/ready.txt" ] && break
  kill -0 "$desktop" 2>/dev/null || break
  sleep 1
done
if [ ! -f "$work_unix/ready.txt" ]; then
  log "the completion box did not appear"
  exit 1
fi
sleep 1  # let the box paint
mkdir -p "$(dirname "$shot")"
import -window root -crop 1024x768+0+0 +repage "$shot"
log "completion box: $(tr '\n' ' ' < "$work_unix/ready.txt")"
touch "$work_unix/go.txt"
for _ in $(seq 60); do kill -0 "$desktop" 2>/dev/null || break; sleep 1; done

docs_unix=$(ls -d "$prefix"/drive_c/users/*/Documents 2>/dev/null | grep -v /Public/ | head -1)
echo "Rigsight report:      $work_unix/report.txt ($(wc -c < "$work_unix/report.txt") bytes)"
echo "Documents copy:       $docs_unix/report.txt"
echo "Screenshot:           $shot"
