#!/usr/bin/env bash
# setc's command line: exit codes, messages, nothing written on error,
# previews of the right size. Usage: setc_cli_test.sh SETC SET WORKDIR
set -u
setc=$1 set=$2 work=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_exit() { # code command...
    local want=$1; shift
    "$@" >out.txt 2>err.txt
    local got=$?
    [ "$got" = "$want" ] || fail "exit $got (want $want): $* : $(cat err.txt)"
}

expect_exit 2 "$setc"
expect_exit 2 "$setc" compile only-one-arg

# The shipped set: decompile and compile give the same bytes back; check passes.
expect_exit 0 "$setc" decompile "$set" set.txt
expect_exit 0 "$setc" compile set.txt again.set
cmp -s "$set" again.set || fail "compile of the decompiled set differs"
expect_exit 0 "$setc" check "$set"
grep -q "514 records, ok" out.txt || fail "check output: $(cat out.txt)"

# A source error: message with the line, no output, an existing output kept.
printf 'page 1\n  button function=32 rect=0,0,1,1\n  button rect=0,0,1\ncolours 0 0 0 0 0 0 0 0 0 0\n' >broken.txt
expect_exit 1 "$setc" compile broken.txt new.set
grep -q "broken.txt: line 3: rect needs four numbers" err.txt || fail "compile message: $(cat err.txt)"
[ ! -e new.set ] && [ ! -e new.set.tmp ] || fail "compile wrote a file despite the error"
echo keep >kept.set
expect_exit 1 "$setc" compile broken.txt kept.set
[ "$(cat kept.set)" = keep ] || fail "compile replaced an existing file despite the error"

# A truncated set: decompile names the offset and writes nothing.
head -c 40000 "$set" >cut.set
expect_exit 1 "$setc" decompile cut.set cut.txt
grep -q "cut.set: offset [0-9]*: record [0-9]* of 514: truncated" err.txt || fail "decompile message: $(cat err.txt)"
[ ! -e cut.txt ] || fail "decompile wrote a file despite the error"
expect_exit 1 "$setc" check cut.set

# check lists every reason and fails.
printf 'page 1\n  button function=32 rect=5,0,1,1\n  dro function=12 rect=0,0,1,1 format="%%d"\ncolours 0 0 0 0 0 0 0 0 0 0\n' >rules.txt
expect_exit 0 "$setc" compile rules.txt rules.set
expect_exit 1 "$setc" check rules.set
grep -q "record 1 (page 1, button): rectangle is inverted" err.txt || fail "check reasons: $(cat err.txt)"
grep -q "record 1 (page 1, button): function 32 without an OEM code" err.txt || fail "check reasons: $(cat err.txt)"
grep -q "record 2 (page 1, dro): format \"%d\" is not a number format" err.txt || fail "check reasons: $(cat err.txt)"

# render: one 1366 x 768 PNG per page.
expect_exit 0 "$setc" render "$set" screens
for page in 0 1 2 3 4 5 6 7 50; do
    png=screens/page$page.png
    [ -f "$png" ] || { fail "no $png"; continue; }
    size=$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ')
    [ "$size" = " 0 0 5 86 0 0 3 0" ] || fail "$png is not 1366 x 768: $size"
done
[ "$(ls screens | wc -l)" = 9 ] || fail "unexpected previews: $(ls screens)"

[ "$failures" = 0 ] && echo "all setc command-line checks passed"
exit $((failures > 0))
