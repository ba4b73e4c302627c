#!/bin/sh
# The loop detector of ./dev on stand-ins named wineserver64: one spins
# without a system call, one sleeps. Only the spinning one may be named; and
# the watchdog ends a spinning one that works in a prefix's server folder,
# with the Wine programs of that prefix and no others.
set -eu
watch=$1
dir=$(mktemp -d)
# The watcher writes its figures into the folder as it stops: it is waited
# for before the folder goes, and the clean-up never decides the result.
trap 'kill $busy $idle ${spin:-} ${client:-} ${bystander:-} ${watcher:-} 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$dir" || true' EXIT
# The real interpreter, not a wrapper script (pyenv): comm follows the link.
ln -s "$(python3 -c 'import os, sys; print(os.path.realpath(sys.executable))')" "$dir/wineserver64"
"$dir/wineserver64" -c 'while True: pass' & busy=$!
"$dir/wineserver64" -c 'import time; time.sleep(60)' & idle=$!
named=$(python3 "$watch" check 3 $busy $idle)
[ "$(cat /proc/$busy/comm)" = wineserver64 ] || { echo "the stand-in is not named wineserver64"; exit 1; }
if [ "$named" != "$busy" ]; then
  echo "expected the spinning pid $busy alone (sleeping: $idle), the detector named: '$named'"
  exit 1
fi
echo "named the spinning stand-in $busy, not the sleeping $idle"
# The first stand-ins go before the second part: a spinner beside it would
# halve its share of a core on a machine of one or two.
kill $busy $idle 2>/dev/null || true
wait $busy $idle 2>/dev/null || true

# Wine's server works in /tmp/wine-XXXXXX/server-DEV-INODE of the prefix folder.
mkdir "$dir/prefix"
server=$dir/$(python3 -c 'import os, sys; s = os.stat(sys.argv[1]); print(f"server-{s.st_dev:x}-{s.st_ino:x}")' "$dir/prefix")
mkdir "$server"
(cd "$server" && exec "$dir/wineserver64" -c 'while True: pass') & spin=$!
# Wine programs run by a loader named wine: one of this prefix, one of another.
cp "$(readlink "$dir/wineserver64")" "$dir/wine"
WINEPREFIX=$dir/prefix "$dir/wine" -c 'import time; time.sleep(60)' & client=$!
mkdir "$dir/other"
WINEPREFIX=$dir/other "$dir/wine" -c 'import time; time.sleep(60)' & bystander=$!
python3 "$watch" watch 3 "$dir" "$dir/prefix" 2>"$dir/said" & watcher=$!
for _ in $(seq 40); do
  [ -f "$dir/prefix.looped" ] && break
  sleep 0.25
done
sleep 0.5
ended() { case $(cut -d" " -f3 "/proc/$1/stat" 2>/dev/null || echo gone) in Z|gone) ;; *) return 1 ;; esac; }  # a zombie is ended too
if ! ended $spin || [ ! -f "$dir/prefix.looped" ] || ! grep -q "wineserver of $dir/prefix looped" "$dir/said"; then
  echo "the watchdog did not end the spinning server $spin with its notice and mark; it said:"
  cat "$dir/said"
  exit 1
fi
ended $client || { echo "the program $client of the looped prefix still runs"; exit 1; }
! ended $bystander || { echo "the watchdog ended $bystander, a program of another prefix"; exit 1; }
cat "$dir/said"
