#!/bin/sh
# check-binary.sh FILE gui|console|dll
# Fails unless FILE is a PE32 image for x86 of the given kind that imports
# system DLLs only (no mingw runtime DLL has to travel with it).
set -eu
file=$1 kind=$2
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
headers=$($objdump -p "$file")

echo "$headers" | grep -q 'file format pei-i386' || { echo "$file: not a PE32 x86 image"; exit 1; }
case $kind in
  gui)     want='Subsystem[[:space:]]+00000002' ;;
  console) want='Subsystem[[:space:]]+00000003' ;;
  dll)     want='Characteristics.*' ;;
esac
echo "$headers" | grep -Eq "$want" || { echo "$file: not of the $kind subsystem"; exit 1; }
if [ "$kind" = dll ]; then
  echo "$headers" | grep -q 'DLL' || { echo "$file: not a DLL"; exit 1; }
fi

status=0
for dll in $(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z'); do
  case $dll in
    kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|shell32.dll|comctl32.dll|ole32.dll|oleaut32.dll|\
    shlwapi.dll|urlmon.dll|ws2_32.dll|psapi.dll|version.dll|msvcrt.dll|ucrtbase.dll|api-ms-win-*.dll|\
    shcore.dll|comdlg32.dll|uxtheme.dll|dwmapi.dll|crypt32.dll|bcrypt.dll|ntdll.dll|userenv.dll|\
    wininet.dll|iphlpapi.dll|mpr.dll|netapi32.dll)
      echo "imports $dll" ;;
    *)
      echo "$file imports $dll, which is not a system DLL"; status=1 ;;
  esac
done
exit $status
