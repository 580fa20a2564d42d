#!/usr/bin/env bash
# Checks the shipped installer as a file: a 64-bit console PE program with no
# link time stamp that imports only Windows' own DLLs (runtime linked in).
set -u
exe=${1:?usage: check_exe_file.sh THCInstaller.exe}
objdump=x86_64-w64-mingw32-objdump
fail=0
bad() { echo "FAIL: $*"; fail=1; }

[ -f "$exe" ] || { echo "FAIL: $exe missing"; exit 1; }
header=$($objdump -f "$exe") || exit 1
private=$($objdump -p "$exe") || exit 1

grep -q 'file format pei-x86-64' <<<"$header" || bad "not a PE32+ x86-64 file"
grep -q '^Magic[[:space:]]*020b' <<<"$private" || bad "optional header is not PE32+"
grep -q '^Subsystem[[:space:]]*00000003' <<<"$private" || bad "not a console program"
grep -q '^Time/Date[[:space:]]*Thu Jan  1 00:00:00 1970' <<<"$private" || bad "the header carries a time stamp"
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$private" | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
[ "$imports" = "kernel32.dll msvcrt.dll " ] || bad "imports: $imports"

[ $fail = 0 ] && echo "ok: $exe is a 64-bit console program; imports: $imports"
exit $fail
