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
grep -q "setc view \[--images DIR\] IN.set OUT.html" err.txt || fail "usage lacks view: $(cat err.txt)"
expect_exit 0 "$setc" --help
grep -q "setc view \[--images DIR\] IN.set OUT.html" out.txt || fail "--help lacks view: $(cat out.txt)"

# The shipped set: decompile and compile give the same bytes back; check passes.
expect_exit 0 "$setc" decompile "$set" set.txt
expect_exit 0 "$setc" compile set.txt again.set
cmp -s "$set" again.set || fail "compile of the decompiled set differs"
# The record count, as the set's first four bytes (little-endian) say.
count=$(od -An -tu4 -N4 "$set" | tr -d ' ')
expect_exit 0 "$setc" check "$set"
[ "$(cat out.txt)" = "$set: $count records, ok" ] || fail "check output: $(cat out.txt)"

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
grep -q "cut.set: offset [0-9]*: record [0-9]* of $count: truncated" err.txt || fail "decompile message: $(cat err.txt)"
[ ! -e cut.txt ] || fail "decompile wrote a file despite the error"
expect_exit 1 "$setc" check cut.set

# check fails only on what would break the host, lists it and the notes.
printf 'page 1\n  button function=32 rect=5,0,1,1\n  dro function=12 rect=0,0,1,1 format="%%s"\n  dro function=12 rect=0,0,1,1 format="%%8X"\ncolours 0 0 0 0 0 0 0 0 0 0\n' >rules.txt
expect_exit 0 "$setc" compile rules.txt rules.set
expect_exit 1 "$setc" check rules.set
grep -q "rules.set: note: record 1 (page 1, button): rectangle is inverted" err.txt || fail "check reasons: $(cat err.txt)"
grep -q "rules.set: note: record 1 (page 1, button): function 32 without an OEM code" err.txt || fail "check reasons: $(cat err.txt)"
grep -q "rules.set: error: record 2 (page 1, dro): format \"%s\" would break the host" err.txt || fail "check reasons: $(cat err.txt)"
grep -q "record 3" err.txt && fail "check complains about %8X: $(cat err.txt)"
grep -q "rules.set: 1 error(s)" err.txt || fail "check count: $(cat err.txt)"

# What the host's designer writes passes: integer formats, bare CR line ends,
# a kind 4 text button, a late background.
printf 'page 1\n  dro function=12 rect=0,0,90,20 format="%%X"\n  button function=34 rect=0,30,90,60 script="Code \\"G92.2\\"\\rCall SetDRO(0, 0)\\r"\n  4 function=32 oemCode=216 rect=0,70,90,100 altText="Load G-Code"\n  bitmap function=0 rect=0,0,1020,722 image="Bitmaps\\\\Back.png"\ncolours 0 0 0 0 0 0 0 0 0 0\n' >designer.txt
expect_exit 0 "$setc" compile designer.txt designer.set
expect_exit 0 "$setc" check designer.set
grep -q "designer.set: 4 records, ok" out.txt || fail "check of a designer set: $(cat out.txt err.txt)"
[ ! -s err.txt ] || fail "check of a designer set has notes: $(cat err.txt)"

# No records: not a screen set, for check and render.
printf 'page 1\ncolours 0 0 0 0 0 0 0 0 0 0\n' >empty.txt
expect_exit 0 "$setc" compile empty.txt empty.set
expect_exit 1 "$setc" check empty.set
grep -q "empty.set: no control records: not a screen set" err.txt || fail "check of an empty set: $(cat err.txt)"
expect_exit 1 "$setc" render empty.set empty-screens
[ ! -e empty-screens ] || fail "render of an empty set made a folder"

# render --images: the host's folder must exist; an empty one gives placeholders.
expect_exit 1 "$setc" render --images no-such-folder designer.set designer-screens
grep -q "no-such-folder: no such folder" err.txt || fail "render --images message: $(cat err.txt)"
mkdir -p host
expect_exit 0 "$setc" render --images host designer.set designer-screens
[ "$(ls designer-screens)" = page1.png ] || fail "designer previews: $(ls designer-screens)"
[ -z "$(ls -a . designer-screens | grep setc-)" ] || fail "temporary files left: $(ls -a . designer-screens)"

# render: one 1366 x 768 PNG per page.
expect_exit 0 "$setc" render "$set" screens
for page in 0 1 2 3 4 5 6 7 50; do
    png=screens/page$page.png
    [ -f "$png" ] || { fail "no $png"; continue; }
    size=$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ')
    [ "$size" = " 0 0 5 86 0 0 3 0" ] || fail "$png is not 1366 x 768: $size"
done
[ "$(ls screens | wc -l)" = 9 ] || fail "unexpected previews: $(ls screens)"
# A second render replaces the pages; a page this set lacks (an earlier
# set's, or the user's) stays, and is noted.
cp screens/page0.png screens/page99.png
echo earlier >screens/page1.png
expect_exit 0 "$setc" render "$set" screens
[ "$(ls screens | wc -l)" = 10 ] && cmp -s screens/page0.png screens/page99.png \
    || fail "a page this set lacks was not left: $(ls screens)"
grep -qF "setc: note: screens/page99.png: no page of $set: left as it is" err.txt \
    || fail "no note of the page left: $(cat err.txt)"
[ "$(head -c 4 screens/page1.png | od -An -c | tr -d ' ')" = '211PNG' ] \
    || fail "page 1 not replaced: $(head -c 8 screens/page1.png)"

# OUTDIR is a link to a folder: the link stays a link, the user's file in
# the folder stays with its bytes, the pages land in the linked folder.
mkdir linked && printf 'mis notas\n' >linked/notas.txt && ln -s linked link-screens
expect_exit 0 "$setc" render designer.set link-screens
[ -L link-screens ] || fail "render replaced the link OUTDIR: $(ls -ld link-screens)"
[ "$(cat linked/notas.txt)" = "mis notas" ] || fail "notas.txt lost: $(ls -la linked)"
[ "$(ls -a linked | tr '\n' ' ')" = ". .. notas.txt page1.png " ] \
    || fail "linked folder: $(ls -a linked)"

# A folder on another file system, through a link (skipped when /dev/shm is
# no other file system), and a mount point (skipped where no tmpfs can be
# mounted in a mount namespace of its own): the pages are written into them,
# the user's file stays.
if [ -d /dev/shm ] && [ "$(stat -c %d /dev/shm)" != "$(stat -c %d .)" ]; then
    shm=$(mktemp -d /dev/shm/setc-test-XXXXXX)
    printf 'mis notas\n' >"$shm/notas.txt" && ln -s "$shm" shm-screens
    expect_exit 0 "$setc" render designer.set shm-screens
    [ "$(ls -a "$shm" | tr '\n' ' ')" = ". .. notas.txt page1.png " ] \
        || fail "folder on another file system: $(cat err.txt) $(ls -a "$shm")"
    rm -rf "$shm"
else
    echo "skipped: /dev/shm is no other file system"
fi
mkdir mounted
if unshare -m mount -t tmpfs none mounted 2>/dev/null; then
    # shellcheck disable=SC2016
    unshare -m bash -c 'mount -t tmpfs none mounted && echo mine >mounted/notas.txt &&
        "$1" render "$2" mounted && ls -a mounted | tr "\n" " "' - "$setc" designer.set \
        >out.txt 2>err.txt
    [ "$(cat out.txt)" = ". .. notas.txt page1.png " ] \
        || fail "render into a mount point: $(cat out.txt err.txt)"
else
    echo "skipped: no tmpfs can be mounted for a mount point"
fi

# A writable OUTDIR under a parent that the user may not write: setc writes
# beside the pages, in OUTDIR, so the parent is never touched. Root may
# write anywhere, so as root setc runs as nobody with OUTDIR its own.
ro=$(mktemp -d /tmp/setc-ro-XXXXXX)
mkdir "$ro/parent" "$ro/parent/screens" && cp "$setc" designer.set "$ro/"
chmod 755 "$ro" && chmod 644 "$ro/designer.set"
as_user=()
if [ "$(id -u)" = 0 ]; then
    chown nobody "$ro/parent/screens"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
chmod 555 "$ro/parent"
expect_exit 0 "${as_user[@]}" "$ro/setc" render "$ro/designer.set" "$ro/parent/screens"
[ "$(ls -a "$ro/parent/screens" | tr '\n' ' ')" = ". .. page1.png " ] \
    || fail "OUTDIR under a parent not writable: $(cat err.txt) $(ls -a "$ro/parent/screens")"
chmod 755 "$ro/parent" && rm -rf "$ro"

# A render that fails while writing (past the file size limit, as on a full
# disk) leaves the pages there as they were and nothing beside them, and
# takes away the folders it made.
cp -r screens kept-screens
( ulimit -f 1; trap '' XFSZ; exec "$setc" render "$set" screens ) >out.txt 2>err.txt
status=$?
[ $status = 1 ] || fail "a failed render: exit $status: $(cat err.txt)"
grep -q "screens/page[0-9]*.png: File too large" err.txt || fail "a failed render: $(cat err.txt)"
diff -r screens kept-screens >/dev/null || fail "a failed render changed the pages: $(ls -a screens)"
( ulimit -f 1; trap '' XFSZ; exec "$setc" render "$set" new-folder/screens ) >out.txt 2>err.txt
[ ! -e new-folder ] || fail "a failed render left the folder it made: $(ls -R new-folder)"

# view: one HTML file, written whole; refused input leaves an existing one as it was.
expect_exit 0 "$setc" view "$set" view.html
head -c 15 view.html | grep -q "<!DOCTYPE html>" || fail "view.html is no HTML page"
[ -z "$(ls | grep 'view.html.')" ] || fail "temporary files left: $(ls)"
expect_exit 1 "$setc" view --images no-such-folder "$set" view.html
grep -q "no-such-folder: no such folder" err.txt || fail "view --images message: $(cat err.txt)"
expect_exit 1 "$setc" view empty.set view.html
head -c 15 view.html | grep -q "<!DOCTYPE html>" || fail "a refused view replaced the page"

# Outputs that are not plain files: a link is followed and stays a link; a
# pipe is written into, not replaced.
echo old >real.txt && ln -s real.txt link.txt
expect_exit 0 "$setc" decompile "$set" link.txt
[ -L link.txt ] && cmp -s real.txt set.txt || fail "decompile through a link: $(ls -l link.txt real.txt)"
mkfifo pipe && { cat pipe >piped.txt & }
expect_exit 0 "$setc" decompile "$set" pipe
wait
[ -p pipe ] && cmp -s piped.txt set.txt || fail "decompile into a pipe: $(ls -l pipe piped.txt)"

# An output that is the input file, under any name, is refused and the input
# keeps its bytes: the same name, ./X, a link, a hard link; for render, a page
# file in OUTDIR that is the input.
cp "$set" X.set && cp set.txt X.txt
ln -s X.set X-link.set && ln X.set X-hard.set && ln -s X.txt X-link.txt
mkdir -p pages && ln X.set pages/page1.png
refused() { # output input command...
    local out=$1 in=$2; shift 2
    expect_exit 2 "$@"
    grep -qF "setc: $out: is the input file $in: not written over" err.txt \
        || fail "$* : message: $(cat err.txt)"
}
for out in X.set ./X.set X-link.set X-hard.set "$PWD/X.set"; do
    refused "$out" X.set "$setc" view X.set "$out"
    refused "$out" X.set "$setc" decompile X.set "$out"
    refused "$out" X.set "$setc" view --images host X.set "$out"
done
for out in X.txt ./X.txt X-link.txt; do
    refused "$out" X.txt "$setc" compile X.txt "$out"
done
refused pages/page1.png X.set "$setc" render X.set pages
cmp -s X.set "$set" && cmp -s X.txt set.txt || fail "a refused run changed its input"
[ -L X-link.set ] && [ -L X-link.txt ] || fail "a refused run replaced a link"
[ -z "$(ls -a . pages | grep -E '^X[^ ]*\.(set|txt)\.|setc-')" ] || fail "files left: $(ls -a . pages)"
# Other names are not the input: a copy is written over as ever.
cp X.set copy.set
expect_exit 0 "$setc" view X.set copy.set
head -c 15 copy.set | grep -q "<!DOCTYPE html>" || fail "view over a copy of the input"

[ "$failures" = 0 ] && echo "all setc command-line checks passed"
exit $((failures > 0))
