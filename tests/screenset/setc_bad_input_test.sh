#!/usr/bin/env bash
# setc on input that is not a screen set or a source: truncated, corrupted,
# oversized, binary, missing. Every command must fail with exit 1 and one
# short message naming the offset or line, write no output file and leave an
# existing one untouched; none may crash.
# Usage: setc_bad_input_test.sh SETC SET WORKDIR
set -u
export LC_ALL=C # messages quote raw bytes; match them byte by byte
setc=$1 set=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run NAME MESSAGE COMMAND ARGS... : exit 1, MESSAGE (a grep pattern) on one
# short stderr line, nothing on stdout, no output or temporary file made, and
# the existing output "kept.out" (or the folder "kept.dir") as it was.
run() {
    local name=$1 pattern=$2; shift 2
    echo keep >kept.out
    rm -rf kept.dir && mkdir kept.dir && echo keep >kept.dir/page0.png
    "$@" >out.txt 2>err.txt
    local rc=$?
    [ "$rc" = 1 ] || fail "$name: exit $rc (want 1): $(head -c 300 err.txt)"
    grep -q -- "$pattern" err.txt || fail "$name: message '$(head -c 300 err.txt)' lacks '$pattern'"
    [ "$(wc -l <err.txt)" = 1 ] && [ "$(wc -c <err.txt)" -lt 300 ] \
        || fail "$name: message is not one short line ($(wc -c <err.txt) bytes)"
    [ ! -s out.txt ] || fail "$name: wrote to stdout"
    [ "$(cat kept.out)" = keep ] || fail "$name: replaced the existing output file"
    [ "$(ls kept.dir)" = page0.png ] && [ "$(cat kept.dir/page0.png)" = keep ] \
        || fail "$name: changed the existing output folder"
    local stray
    stray=$(ls | grep -v -x -e kept.out -e kept.dir -e out.txt -e err.txt -e 'in.*')
    [ -z "$stray" ] || fail "$name: left files behind: $stray"
}

# Every command that reads a binary set, on one input file.
binary_cases() { # NAME PATTERN
    run "$1 (decompile)" "$2" "$setc" decompile in.set kept.out
    run "$1 (check)" "$2" "$setc" check in.set
    run "$1 (render)" "$2" "$setc" render in.set kept.dir
    run "$1 (render, new folder)" "$2" "$setc" render in.set new.dir
    run "$1 (view)" "$2" "$setc" view in.set kept.out
}

# 100 MB of noise behind a record count of 0xFFFFFFFF: refused at offset 0
# before any memory is reserved for the records.
{ printf '\377\377\377\377'; head -c 100000000 /dev/urandom; } >in.set
binary_cases "100 MB of noise" "in.set: offset 0: record count 4294967295 cannot fit in the 100000004-byte file"

# A count that fits the size but records that are noise: the first string
# length runs past the end.
{ printf '\001\000\000\000'; head -c 12 /dev/zero; printf '\310'; head -c 100 /dev/zero; } >in.set
binary_cases "string length past the end" "in.set: offset 16: record 1 of 1: truncated altText (length 200"

# The shipped set cut inside its colour table, and inside its first record.
size=$(wc -c <"$set")
head -c $((size - 2)) "$set" >in.set
binary_cases "cut in the colour table" "in.set: offset $((size - 4)): truncated colour table"
# A record count one too high: the colour table is read as a record.
more=$(($(od -An -tu4 -N4 "$set") + 1))
{ printf "$(printf '\\%03o' $((more & 255)) $((more >> 8 & 255)) $((more >> 16 & 255)) $((more >> 24)))"
  tail -c +5 "$set"; } >in.set
binary_cases "count one too high" "in.set: offset [0-9]*: record $more of $more: truncated"

: >in.set
binary_cases "empty file" "in.set: offset 0: truncated record count (needs 4 bytes, 0 left)"

# Parses, but is no screen set: no records, or mostly bytes after the colour
# table. check and render refuse it (decompile keeps it byte for byte).
{ printf '\000\000\000\000'; head -c 40 /dev/zero; } >in.set
run "no records (check)" "in.set: no control records: not a screen set" "$setc" check in.set
run "no records (render)" "in.set: no control records: not a screen set" "$setc" render in.set kept.dir
run "no records (view)" "in.set: no control records: not a screen set" "$setc" view in.set kept.out
{ head -c $((size - 0)) "$set"; head -c $((size + 1000)) /dev/urandom; } >in.set
run "mostly trailing bytes (check)" "in.set: $((size + 1000)) of its $((2 * size + 1000)) bytes come after the colour table: not a screen set" "$setc" check in.set
run "mostly trailing bytes (render)" "not a screen set" "$setc" render in.set new.dir

# Not a readable file at all: a folder, a missing path.
rm -f in.set && mkdir in.set
binary_cases "a folder" "in.set: cannot read the file"
rmdir in.set
binary_cases "no such file" "in.set: cannot read the file"

# Sources. The shipped set's own text form, broken in different ways.
"$setc" decompile "$set" in.good.txt || fail "decompile of the shipped set"
lines=$(wc -l <in.good.txt)
compile_case() { # NAME PATTERN
    run "$1" "$2" "$setc" compile in.txt kept.out
    run "$1 (new file)" "$2" "$setc" compile in.txt new.set
}

# Cut in the middle of the first quoted string, and cut before the colours.
quoted=$(grep -n -m1 '^  .*"' in.good.txt | cut -d: -f1)
{ head -n $((quoted - 1)) in.good.txt; sed -n "${quoted}p" in.good.txt | cut -d'"' -f1-2; } >in.txt
compile_case "source cut in a string" "in.txt: line $quoted: unterminated string"
head -n $((lines - 2)) in.good.txt >in.txt
compile_case "source cut before the colours" "in.txt: line $((lines - 2)): no colours line"

# A 70000-byte caption: refused with its line; the format cannot hold it.
{ head -n 6 in.good.txt
  printf '  label function=0 rect=0,0,10,10 caption="%s"\n' "$(head -c 70000 /dev/zero | tr '\0' x)"
  tail -n +7 in.good.txt; } >in.txt
compile_case "70000-byte string" "in.txt: line 7: caption is longer than 65535 bytes"

# Binary noise and one endless word: the message quotes only its start.
{ printf x; head -c 2000 /dev/urandom | tr -d ' \t=\n'; echo; } >in.txt
compile_case "binary noise" "in.txt: line 1: unknown record kind or keyword '.*\.\.\.'"
{ echo "page 0"; printf '  button rect=0,0,1,1 oemCode=%s\n' "$(head -c 1000000 /dev/zero | tr '\0' 9)"; } >in.txt
compile_case "a million-digit number" "in.txt: line 2: number out of range: 9999999999.*\.\.\.$"

: >in.txt
compile_case "empty source" "in.txt: line 0: no colours line"

rm -f in.set in.txt
[ "$failures" = 0 ] && echo "all setc bad-input checks passed"
exit $((failures > 0))
