#!/usr/bin/env bash
# profilegen --check on files that are not the profile: truncated, garbage,
# oversized, empty, a folder, missing. Each gets exit 1 and one short message
# naming the file (and the first differing line when it could be read).
# Usage: profilegen_bad_input_test.sh PROFILEGEN PLASMA_XML WORKDIR
set -u
export LC_ALL=C
gen=$1 xml=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

check() { # NAME PATTERN
    "$gen" --check in.xml >out.txt 2>err.txt
    local rc=$?
    [ "$rc" = 1 ] || fail "$1: exit $rc (want 1): $(head -c 300 err.txt)"
    grep -q -- "$2" err.txt || fail "$1: message '$(head -c 300 err.txt)' lacks '$2'"
    [ "$(wc -l <err.txt)" = 1 ] && [ "$(wc -c <err.txt)" -lt 300 ] \
        || fail "$1: message is not one short line"
    [ ! -s out.txt ] || fail "$1: wrote to stdout"
}

size=$(wc -c <"$xml")
lines=$(wc -l <"$xml")
head -n $((lines / 2)) "$xml" >in.xml
check "cut in half" "in.xml differs from the generated profile from line $((lines / 2 + 1)) on ($(wc -c <in.xml) bytes there, $size generated)"
head -c $((size - 1)) "$xml" >in.xml
check "last byte missing" "in.xml differs from the generated profile from line $lines on"
# One byte changed in line 3, and the line endings turned into LF only.
sed '3s/./#/' "$xml" >in.xml
check "corrupted byte" "in.xml differs from the generated profile from line 3 on ($size bytes there"
tr -d '\r' <"$xml" >in.xml
check "LF line ends" "in.xml differs from the generated profile from line 1 on"
{ cat "$xml"; head -c 100000000 /dev/urandom; } >in.xml
check "100 MB appended" "in.xml differs from the generated profile from line $((lines + 1)) on ($((size + 100000000)) bytes there"
head -c 1000 /dev/urandom >in.xml
check "garbage" "in.xml differs from the generated profile from line [0-9]* on (1000 bytes there"
: >in.xml
check "empty" "in.xml differs from the generated profile from line 1 on (0 bytes there"
rm -f in.xml && mkdir in.xml
check "a folder" "profilegen: cannot read in.xml"
rmdir in.xml
check "no such file" "profilegen: cannot read in.xml"

# Writing on a full disk (a file size limit of 8 KiB stands in for it): exit 1,
# the existing profile as it was, no temporary file left.
echo keep >out.xml
( ulimit -f 8; trap '' XFSZ; exec "$gen" out.xml ) >out.txt 2>err.txt
rc=$?
[ "$rc" = 1 ] || fail "full disk: exit $rc (want 1): $(head -c 300 err.txt)"
grep -q "profilegen: cannot write out.xml" err.txt || fail "full disk: message '$(head -c 300 err.txt)'"
[ "$(cat out.xml)" = keep ] || fail "full disk: the existing profile was changed"
[ ! -e out.xml.tmp ] || fail "full disk: left out.xml.tmp behind"
"$gen" out.xml && cmp -s out.xml "$xml" || fail "profilegen out.xml differs from the committed profile"
[ ! -e out.xml.tmp ] || fail "left out.xml.tmp behind"

rm -rf in.xml out.xml
[ "$failures" = 0 ] && echo "all profilegen bad-input checks passed"
exit $((failures > 0))
