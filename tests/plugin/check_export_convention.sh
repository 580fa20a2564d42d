#!/usr/bin/env bash
# The host calls every export with the C convention: it removes the arguments
# itself. An export built callee-cleaned (__stdcall) keeps its plain name
# through the .def file and would pass every name check, yet it returns with
# "ret N" and shifts the host's stack by N bytes on each call. So the code of
# each export is read from its entry to its first return (or tail jump) and a
# "ret N" there fails the check.
#   check_export_convention.sh DLL
set -u
dll=${1:?usage: check_export_convention.sh DLL}
objdump=i686-w64-mingw32-objdump
[ -f "$dll" ] || { echo "FAIL: $dll missing"; exit 1; }
private=$($objdump -p "$dll") || exit 1
base=$(awk '/^ImageBase/ {print $2; exit}' <<<"$private")

# Export address table lines: "	[   3] +base[   4] 1a30 Export RVA".
# Name table lines: "	[   3] InitControl", ordinal index into the first.
declare -A rva
while read -r idx addr; do rva[$idx]=$addr; done < <(
    sed -n '/^Export Address Table/,/^$/p' <<<"$private" |
    sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] +base\[ *[0-9]*\] \([0-9a-f]*\) Export RVA$/\1 \2/p')
names=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$private" |
        sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] \([^ ]*\)$/\1 \2/p')
[ -n "$names" ] || { echo "FAIL: $dll exports no names"; exit 1; }

fail=0 checked=0
while read -r idx name; do
    addr=${rva[$idx]:-}
    [ -n "$addr" ] || { echo "FAIL: $name: no address"; fail=1; continue; }
    start=$(( 0x$base + 0x$addr ))
    # The first return or unconditional jump in address order ends the look.
    last=$($objdump -d --no-show-raw-insn --start-address=$start --stop-address=$(( start + 512 )) "$dll" |
           grep -E -m1 $'\t(ret|jmp) ?' ) || last=""
    case "$last" in
        *ret*'$'*) echo "FAIL: $name returns with '${last##*$'\t'}': it removes the host's arguments"; fail=1 ;;
        *ret*|*jmp*) checked=$((checked + 1)) ;;
        *) echo "FAIL: $name: no return found in its first 512 bytes"; fail=1 ;;
    esac
done <<<"$names"
[ $fail = 0 ] && echo "ok: $checked exports of $dll return with a plain ret (caller cleans up)"
exit $fail
