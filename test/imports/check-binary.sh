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
  dll)     want='Subsystem[[:space:]]+0000000[23]' ;;
  *)       echo "unknown kind $kind"; exit 2 ;;
esac
echo "$headers" | grep -Eq "$want" || { echo "$file: not of the $kind subsystem"; exit 1; }

# The file header's Characteristics word: IMAGE_FILE_DLL (0x2000) is set in a
# library and clear in a program (a program linked as a DLL would not start).
flags=$(echo "$headers" | sed -n 's/^Characteristics[[:space:]]*0x\([0-9a-fA-F]*\)$/\1/p')
[ -n "$flags" ] || { echo "$file: no Characteristics line in the file header"; exit 1; }
is_dll=$(( (0x$flags & 0x2000) != 0 ))
case $kind in
  dll) [ $is_dll = 1 ] || { echo "$file: Characteristics 0x$flags lacks the DLL flag 0x2000"; exit 1; } ;;
  *)   [ $is_dll = 0 ] || { echo "$file: Characteristics 0x$flags has the DLL flag 0x2000, but it is a program"; exit 1; } ;;
esac
echo "Characteristics 0x$flags"

status=0 kernel32=0
for dll in $(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z'); do
  case $dll in
    kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|shell32.dll|comctl32.dll|ole32.dll|oleaut32.dll|\
    shlwapi.dll|urlmon.dll|ws2_32.dll|psapi.dll|version.dll|msvcrt.dll|ucrtbase.dll|api-ms-win-*.dll|\
    shcore.dll|comdlg32.dll|uxtheme.dll|dwmapi.dll|crypt32.dll|bcrypt.dll|ntdll.dll|userenv.dll|\
    wininet.dll|iphlpapi.dll|mpr.dll|netapi32.dll)
      [ "$dll" = kernel32.dll ] && kernel32=1
      echo "imports $dll" ;;
    *)
      echo "$file imports $dll, which is not a system DLL"; status=1 ;;
  esac
done
# Every Windows image imports kernel32; none found means the listing was not read.
[ $kernel32 = 1 ] || { echo "$file: no import of kernel32.dll found in the import table"; status=1; }
exit $status
