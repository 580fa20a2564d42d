#!/usr/bin/env bash
# Checks the shipped plug-in as a file: a 32-bit i386 PE DLL that exports
# exactly the host's 21 entry points by plain name and imports only Windows'
# own DLLs (the C++ runtime is linked in statically).
set -u
dll=${1:?usage: check_dll_file.sh THCPlugin.dll}
objdump=i686-w64-mingw32-objdump
fail=0
bad() { echo "FAIL: $*"; fail=1; }

[ -f "$dll" ] || { echo "FAIL: $dll missing"; exit 1; }
header=$($objdump -f "$dll") || exit 1
private=$($objdump -p "$dll") || exit 1

grep -q 'file format pei-i386' <<<"$header" || bad "not a PE32 i386 file"
grep -q 'architecture: i386' <<<"$header" || bad "machine is not i386"
grep -q '^Magic[[:space:]]*010b' <<<"$private" || bad "optional header is not PE32"
chars=$(awk '/^Characteristics/ {print $2; exit}' <<<"$private")
(( chars & 0x2000 )) || bad "characteristics $chars: not a DLL"

expected="Config DoDwell Home InitControl JogOff JogOn Notify PostInitControl Probe Purge
Reset SetCode SetDoButton SetGetDRO SetGetLED SetGetMenuRange SetProName SetSetDRO
SetSetLED StopPlug Update"
want=$(tr ' ' '\n' <<<"$expected" | tr -s '\n' | sort)
# Name table lines look like "	[   3] InitControl".
got=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$private" |
      sed -n 's/^[[:space:]]*\[ *[0-9]*\] \([^ ]*\)$/\1/p' | sort)
[ "$got" = "$want" ] || bad "exports differ:
$(diff <(echo "$want") <(echo "$got"))"

imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$private" | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
[ "$imports" = "gdi32.dll kernel32.dll msvcrt.dll user32.dll " ] || bad "imports: $imports"

[ $fail = 0 ] && echo "ok: $dll is a PE32 i386 DLL with the 21 exports; imports: $imports"
exit $fail
