#!/usr/bin/env bash
# check-release.sh: ./dev release as a studio uses it, checked from outside.
#  - a build with loopback hosts, a host list too long for the command
#    interpreter or an unknown setting is refused;
#    --allow-test-settings builds it and the manifest says so;
#  - unsigned: twice, the same archive; the manifest says nothing is signed
#    and the binaries carry no signature;
#  - signed with a throwaway self-signed certificate made here: twice, the
#    same archive; every binary's signature verifies against that certificate
#    and breaks when a byte changes; sums and manifest match the files;
#  - the signed Hostlink.dll loads and answers in the shipped HostlinkHost.exe
#    under Wine;
#  - the password appears in no output and no file, and no secret is left in
#    the temporary folder.
# Prints one line per check and "N passed, N failed" at the end.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dev=$root/dev
passed=0 failed=0
pass() { echo "ok      $*"; passed=$((passed + 1)); }
fail() { echo "FAILED  $*"; failed=$((failed + 1)); }
check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

scratch=$(umask 077 && mktemp -d "${TMPDIR:-/tmp}/gatewright-release-check.XXXXXX")
version=$(sed -n 's/^project(GatewrightTools VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
zip=$root/dist/gatewright-tools-$version.zip
# An archive signed with the throwaway certificate must not stay in dist/ as
# if it were a release: the one there before comes back at the end.
[ -f "$zip" ] && mv "$zip" "$scratch/kept.zip"
finish() {
  rm -f "$zip"
  [ -f "$scratch/kept.zip" ] && mv "$scratch/kept.zip" "$zip"
  rm -rf "$scratch"
}
trap finish EXIT
mkdir -p "$scratch/tmp" "$scratch/out"
output=$scratch/out/all-output.txt
: > "$output"

release() {  # release LOGNAME [ARGS]: ./dev release with a private TMPDIR; output kept
  local name=$1; shift
  TMPDIR=$scratch/tmp "$dev" release "$@" > "$scratch/out/$name.log" 2>&1
  local status=$?
  cat "$scratch/out/$name.log" >> "$output"
  return $status
}

top=gatewright-tools-$version
digest() { sha256sum "$1" | cut -d' ' -f1; }
unpack() { rm -rf "$2" && mkdir -p "$2" && python3 -m zipfile -e "$1" "$2"; }
manifest() {  # manifest DIR PYTHON-EXPRESSION: true when it holds for release.json as m
  python3 - "$1/$top/release.json" "$2" <<'PY'
import json, sys
m = json.load(open(sys.argv[1], encoding="utf-8"))
sys.exit(0 if eval("(" + sys.argv[2] + "\n)") else 1)
PY
}
binaries="Rigsight.exe Respawner.exe Hostlink.dll HostlinkHost.exe"

# --- settings --------------------------------------------------------------
release refused-loopback -D "RIGSIGHT_HOST_LIST=127.0.0.1 b.example c.example d.example e.example f.example"
check "loopback host refused" [ $? -ne 0 ]
check "refusal says why" grep -q 'RIGSIGHT_HOST_LIST names the loopback host 127.0.0.1' "$scratch/out/refused-loopback.log"
long_hosts=$(python3 -c 'print(" ".join("host%03d.patch.vaelmoor.example" % i for i in range(120)))')
release refused-long -D "RIGSIGHT_HOST_LIST=$long_hosts"
check "host list too long for the interpreter refused" [ $? -ne 0 ]
check "refusal names the length and the limit" \
  grep -qE 'Pathping command line of [0-9]+ characters; the command interpreter takes at most 8191' \
  "$scratch/out/refused-long.log"
release refused-unknown -D NO_SUCH_SETTING=1
check "unknown setting refused" [ $? -ne 0 ]
check "refusal names the setting" grep -q 'not a deployment setting: NO_SUCH_SETTING' "$scratch/out/refused-unknown.log"
release test-settings --allow-test-settings
check "--allow-test-settings builds the loopback settings" [ $? -eq 0 ]
unpack "$zip" "$scratch/test-settings"
check "manifest marks the test settings" \
  manifest "$scratch/test-settings" 'm["testSettings"] is True and m["settings"]["RIGSIGHT_HOST_LIST"].startswith("127.0.0.1")'

# --- unsigned --------------------------------------------------------------
release unsigned-1 -D LAUNCHER_EXE_NAME=Gatewright_Launcher.exe
check "unsigned release" [ $? -eq 0 ]
first=$(digest "$zip")
release unsigned-2 -D LAUNCHER_EXE_NAME=Gatewright_Launcher.exe
check "unsigned release again" [ $? -eq 0 ]
check "unsigned archive is the same twice" [ "$first" = "$(digest "$zip")" ]
unsigned_zip=$first
unpack "$zip" "$scratch/unsigned"
check "archive holds the binaries, docs, manifest and sums in order" python3 - "$zip" "$top" <<'PY'
import sys, zipfile
names = [i.filename for i in zipfile.ZipFile(sys.argv[1]).infolist()]
top = sys.argv[2] + "/"
want = [top + n for n in ("Rigsight.exe", "Respawner.exe", "Hostlink.dll", "HostlinkHost.exe", "README.md")]
ok = names[:5] == want and names[-2:] == [top + "release.json", top + "SHA256SUMS"] \
    and any(n.startswith(top + "docs/") for n in names)
sys.exit(0 if ok else 1)
PY
check "unsigned: sums match" sh -c "cd '$scratch/unsigned/$top' && sha256sum -c --quiet SHA256SUMS"
check "unsigned: manifest says not signed, names commit, versions and every setting" manifest "$scratch/unsigned" '
m["signing"] == {"signed": False} and m["testSettings"] is False
and len(m["commit"]) == 40 and m["version"] == "'"$version"'"
and sorted(m["settings"]) == sorted(["LAUNCHER_EXE_NAME", "RIGSIGHT_HOST_LIST", "RIGSIGHT_VERSION_URL",
                                     "RIGSIGHT_SITE_URL", "HOSTLINK_LOG_SHARE_ROOT"])
and {f["name"]: f["fileVersion"] for f in m["files"] if f["kind"] == "binary"} == {
    "Rigsight.exe": "1.5.0.0", "Respawner.exe": "1.0.0.2",
    "Hostlink.dll": m["version"], "HostlinkHost.exe": m["version"]}'
check "unsigned: manifest digests are the files'" python3 - "$scratch/unsigned/$top" <<'PY'
import hashlib, json, os, sys
d = sys.argv[1]
m = json.load(open(os.path.join(d, "release.json")))
sys.exit(0 if all(hashlib.sha256(open(os.path.join(d, f["name"]), "rb").read()).hexdigest() == f["sha256"]
                  for f in m["files"]) else 1)
PY
for f in $binaries; do
  check "unsigned: $f carries no signature" sh -c "! osslsigncode verify -in '$scratch/unsigned/$top/$f' >/dev/null 2>&1"
done

# --- signed ----------------------------------------------------------------
keys=$scratch/keys
mkdir -p "$keys"
(umask 077; head -c 24 /dev/urandom | base64 | tr -d '\n/+=' > "$keys/password")
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$keys/key.pem" -out "$keys/cert.pem" -days 2 \
  -subj "/CN=Gatewright throwaway test signer" -addext extendedKeyUsage=codeSigning >/dev/null 2>&1
openssl pkcs12 -export -inkey "$keys/key.pem" -in "$keys/cert.pem" -out "$keys/signer.pfx" \
  -passout "file:$keys/password" >/dev/null 2>&1
check "throwaway certificate made" [ -s "$keys/signer.pfx" ]
password=$(cat "$keys/password")
fingerprint=$(openssl x509 -in "$keys/cert.pem" -noout -fingerprint -sha256 | sed 's/^.*=//; s/://g' | tr 'A-F' 'a-f')

# A cmake in front of the real one notes whether the password reached the
# build's environment (compilers and all run below cmake).
probe=$scratch/probe
mkdir -p "$probe"
cat > "$probe/cmake" <<PROBE
#!/bin/sh
[ -z "\${RELEASE_SIGN_PASSWORD+set}" ] || echo "cmake saw the password" >> "$probe/seen"
exec $(command -v cmake) "\$@"
PROBE
chmod +x "$probe/cmake"
PATH=$probe:$PATH RELEASE_SIGN_PFX=$keys/signer.pfx RELEASE_SIGN_PASSWORD=$password release signed-1
check "signed release" [ $? -eq 0 ]
check "the build's environment holds no password" [ ! -e "$probe/seen" ]
signed_zip=$(digest "$zip")
RELEASE_SIGN_PFX=$keys/signer.pfx RELEASE_SIGN_PASSWORD=$password release signed-2
check "signed release again" [ $? -eq 0 ]
check "signed archive is the same twice" [ "$signed_zip" = "$(digest "$zip")" ]
check "signed archive differs from the unsigned one" [ "$signed_zip" != "$unsigned_zip" ]
RELEASE_SIGN_PFX=$keys/signer.pfx RELEASE_SIGN_PASSWORD=wrong-password release signed-wrong-password
check "a wrong password stops the release" [ $? -ne 0 ]
check "...and no archive is left half-signed" [ "$signed_zip" = "$(digest "$zip")" ]
unpack "$zip" "$scratch/signed"
check "signed: sums match" sh -c "cd '$scratch/signed/$top' && sha256sum -c --quiet SHA256SUMS"
check "signed: manifest names the signer" manifest "$scratch/signed" '
m["signing"]["signed"] is True and m["signing"]["digest"] == "sha256"
and m["signing"]["certificateSha256"] == "'"$fingerprint"'"
and all(f["signed"] for f in m["files"] if f["kind"] == "binary")'
for f in $binaries; do
  check "signed: $f verifies (SHA-256 Authenticode)" sh -c \
    "osslsigncode verify -in '$scratch/signed/$top/$f' -CAfile '$keys/cert.pem' 2>&1 |
     grep -q '^Signature verification: ok' &&
     osslsigncode verify -in '$scratch/signed/$top/$f' -CAfile '$keys/cert.pem' 2>&1 | grep -q 'Message digest algorithm  : SHA256'"
done
cp "$scratch/signed/$top/Rigsight.exe" "$scratch/tampered.exe"
printf 'X' | dd of="$scratch/tampered.exe" bs=1 seek=4096 conv=notrunc 2>/dev/null
check "a changed byte breaks the signature" sh -c "! osslsigncode verify -in '$scratch/tampered.exe' -CAfile '$keys/cert.pem' >/dev/null 2>&1"

# The shipped host with the signed plug-in beside it, under Wine.
printf 'signed plug-in check\n' > "$scratch/hashme.txt"
want=$(digest "$scratch/hashme.txt" | tr 'a-f' 'A-F')
win_file="Z:$(echo "$scratch/hashme.txt" | tr '/' '\\')"
answer=$("$dev" wine "$scratch/signed/$top/HostlinkHost.exe" getFileSHA256Hash "$win_file" 2>&1)
check "signed Hostlink.dll loads and answers in HostlinkHost.exe" \
  grep -q "\"hash\":\"$want\",\"bSuccess\":true" <<<"$answer"
[ $failed = 0 ] || echo "$answer"

# --- secrets ---------------------------------------------------------------
check "the password is in no output" sh -c "! grep -qF -- '$password' '$output'"
check "the password is in no file of the checkout" sh -c \
  "! grep -rqF --exclude-dir=.work --exclude-dir=.git -- '$password' '$root'"
check "no secret left in the temporary folder" [ -z "$(ls -A "$scratch/tmp")" ]

echo "release: $passed passed, $failed failed"
[ $failed = 0 ]
