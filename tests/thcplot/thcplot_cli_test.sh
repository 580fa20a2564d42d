#!/usr/bin/env bash
# thcplot as a program, native and the Windows .exe under Wine, on the logs
# in fixtures/ and a few made here: every picture must be well-formed XML
# (checked by Python's XML parser), the two programs must write the same
# bytes, a bad row is left out with file:line, a log of which no row can be
# read stops thcplot and leaves no picture, a picture that is a log under
# any name is refused, a failed write leaves the old picture, and with -o -
# standard output is the picture alone (messages on stderr).
#   thcplot_cli_test.sh THCPLOT THCPLOT_EXE WINE_RUN FIXTURES
set -u
plot=${1:?THCPLOT}
exe=${2:?THCPLOT_EXE}
wine_run=${3:?WINE_RUN}
fixtures=${4:?FIXTURES}
work=$(mktemp -d /tmp/thcplot-test-XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$fixtures"/*.csv "$work"/
cp "$exe" "$work"/thcplot.exe
cd "$work" || exit 1
failed=0
fail() { echo "FAIL: $*"; failed=1; }

well_formed() { # svg
    /usr/bin/python3 -c 'import sys, xml.dom.minidom as m; m.parse(sys.argv[1])' "$1" 2>&1 \
        || fail "$1 is not well-formed XML"
}

# run NAME STATUS [ARGS...]: thcplot with ARGS must end with STATUS;
# its output is left in NAME.out and NAME.err.
run() {
    local name=$1 want=$2; shift 2
    "$plot" "$@" >"$name.out" 2>"$name.err"
    local got=$?
    [ "$got" = "$want" ] || fail "$name: exit $got, expected $want: $(cat "$name.err")"
}
expect_in() { # file text
    grep -qF -- "$2" "$1" || fail "$1 lacks \"$2\": $(cat "$1")"
}

# What the plug-in received beside what thcsim sent, on one time axis.
run both 0 arclog.csv sent.csv -o both.svg
expect_in both.err "thcplot: wrote both.svg"
[ ! -s both.out ] || fail "thcplot wrote to stdout: $(cat both.out)"
well_formed both.svg
expect_in both.svg ">connect COM7</text>"
expect_in both.svg ">hangup</text>"
expect_in both.svg "<title>cut 1: void</title>"

# The picture to standard output through a pipe, as -o - and as -o /dev/stdout:
# the pipe carries exactly the picture, the messages go to stderr, and no
# file is written. A log that standard output is appended to is refused.
for out in - /dev/stdout; do
    "$plot" -o "$out" arclog.csv sent.csv 2>piped.err | cat >piped.svg
    status=${PIPESTATUS[0]}
    [ "$status" = 0 ] || fail "-o $out: exit $status: $(cat piped.err)"
    well_formed piped.svg
    cmp -s piped.svg both.svg || fail "-o $out into a pipe is not the picture alone"
    expect_in piped.err "thcplot: wrote "
done
[ ! -e ./- ] || fail "-o - wrote a file named -"
cp arclog.csv appended.csv
"$plot" -o - appended.csv >>appended.csv 2>appended.err
status=$?
[ "$status" = 2 ] || fail "-o - >>log: exit $status: $(cat appended.err)"
expect_in appended.err "thcplot: the picture standard output is the log appended.csv: not written over"
cmp -s appended.csv arclog.csv || fail "-o - >>log changed the log"

# Huge values are marked off the axis, non-numbers are gaps and noted; the
# picture is named after the log.
run huge 0 huge.csv
well_formed huge.svg
expect_in huge.err "huge.csv:6: 2 value(s) that are no number, the first \"nan\"; drawn as gaps"
expect_in huge.svg "2 value(s) above the axis, 0 below"

# A connect mark whose port name holds markup and bytes that are no UTF-8.
printf 'ms,time,volts,setpoint\n0,2026-12-17T11:42:03.000,#connect <COM"7"> & \377\001\n' >odd.csv
printf '5,2026-12-17T11:42:03.005,140,140\n' >>odd.csv
run odd 0 odd.csv -o odd.svg --title 'a <title> & "quotes"'
well_formed odd.svg

# A torn row is left out with file:line and the picture drawn; so are the
# NUL bytes a power cut leaves at the end of a log.
run malformed 0 malformed.csv -o torn.svg
expect_in malformed.err "thcplot: note: malformed.csv:6: 13 fields where the header has 12; left out"
well_formed torn.svg
{ cat arclog.csv; head -c 2000 /dev/zero; } >power.csv
run power 0 power.csv
expect_in power.err "power.csv:$(($(wc -l <arclog.csv) + 1)): 2000 NUL bytes (a power cut leaves them); left out"
well_formed power.svg

# The clock set back an hour within a connection: noted, and the rows are
# placed by their ms, so the picture spans the connection's 2 s, not an hour.
{ head -1 arclog.csv
  printf '0,2026-10-25T02:59:59.000,#connect COM7\n'
  printf '900,2026-10-25T02:59:59.900,140,140,90,70,10,1,1,1,1,1\n'
  printf '1500,2026-10-25T02:00:00.500,141,140,90,70,10,1,1,1,1,1\n'
  printf '2000,2026-10-25T02:00:01.000,#disconnect\n'; } >clock.csv
run clock 0 clock.csv
expect_in clock.err "clock.csv:4: the clock jumps back 1 h 0 min here"
last_tick=$(grep -o 'text-anchor="middle">[0-9.]*</text>' clock.svg | grep -o '>[0-9.]*' \
    | tr -d '>' | sort -n | tail -1)
[ "$last_tick" = 2 ] || fail "clock.svg's time axis ends at $last_tick s, not at 2 s"

# Logs that cannot be read: an error naming file and line, and no picture;
# a picture already there stays as it was.
echo "keep me" >kept.svg
printf '1,2,3\n4,5,6\n' >noise.csv
run noise 1 noise.csv -o kept.svg
expect_in noise.err "thcplot: noise.csv:1: a data row before any header row (a cut log starts ms,time,...); not one of its 2 rows can be read"
[ "$(cat kept.svg)" = "keep me" ] || fail "a failed run changed the picture already there"
run empty 1 arclog.csv empty.csv
expect_in empty.err "thcplot: empty.csv: empty, not a cut log"
[ ! -e arclog.svg ] || fail "a picture was written though a log had an error"
run missing 1 nosuch.csv
expect_in missing.err "thcplot: cannot read nosuch.csv: "
run args 2 --width 5 arclog.csv
expect_in args.err "--width wants a number from 300 to 100000"

# A picture that would be a log, under any name, is refused and the log
# keeps its bytes: ./a.csv, a link, a hard link, the full path, and the
# default name (s.csv draws s.svg) when that is a log too.
cp arclog.csv a.csv && ln -s a.csv a-link.csv && ln a.csv a-hard.csv
for out in ./a.csv a-link.csv a-hard.csv "$PWD/a.csv"; do
    run same 2 -o "$out" sent.csv a.csv
    expect_in same.err "thcplot: the picture $out is the log a.csv: not written over"
done
cp arclog.csv s.csv && cp sent.csv s.svg
run default 2 s.csv s.svg
expect_in default.err "thcplot: the picture s.svg is the log s.svg: not written over"
cmp -s a.csv arclog.csv && cmp -s s.svg sent.csv && [ -L a-link.csv ] \
    || fail "a refused run changed a log"

# A write that fails (here: past the file size limit, as on a full disk)
# leaves the old picture as it was and no file beside it.
echo "old picture" >old.svg
( ulimit -f 1; trap '' XFSZ; exec "$plot" arclog.csv sent.csv -o old.svg ) >full.out 2>full.err
status=$?
[ $status = 1 ] || fail "a failed write: exit $status: $(cat full.err)"
expect_in full.err "thcplot: cannot write old.svg: "
[ "$(cat old.svg)" = "old picture" ] || fail "a failed write changed the old picture"
[ -z "$(ls | grep '^old\.svg.')" ] || fail "a failed write left a file: $(ls)"

# The Windows program draws the same pictures, byte for byte, and stops on
# the same errors.
for args in "arclog.csv sent.csv -o win.svg" "huge.csv -o win.svg --from 0.2 --ymax 300" \
    "malformed.csv power.csv -o win.svg"; do
    # shellcheck disable=SC2086
    "$wine_run" ./thcplot.exe $args >win.out 2>win.err || fail "thcplot.exe $args: $(cat win.err)"
    # shellcheck disable=SC2086
    "$plot" ${args/win.svg/native.svg} >/dev/null 2>&1
    cmp -s win.svg native.svg || fail "thcplot.exe $args wrote another picture than thcplot"
done
expect_in win.err "malformed.csv:6: 13 fields where the header has 12; left out"
# thcplot.exe -o - gives the same bytes through a pipe: no LF became CR LF.
"$wine_run" ./thcplot.exe -o - arclog.csv sent.csv 2>win.err | cat >win-piped.svg
status=${PIPESTATUS[0]}
[ "$status" = 0 ] || fail "thcplot.exe -o -: exit $status: $(cat win.err)"
cmp -s win-piped.svg both.svg || fail "thcplot.exe -o - into a pipe is not the picture alone"
"$wine_run" ./thcplot.exe noise.csv -o win-bad.svg >win.out 2>win.err
status=$?
[ $status = 1 ] || fail "thcplot.exe on a log with no readable row: exit $status"
expect_in win.err "noise.csv:1: a data row before any header row"
[ ! -e win-bad.svg ] || fail "thcplot.exe wrote a picture for a log with no readable row"

# thcplot.exe refuses a picture that is a log under Windows' names: another
# letter case, .\, a hard link; the log keeps its bytes.
cp arclog.csv keep2.csv && ln keep2.csv keep2-hard.csv
for out in KEEP2.CSV '.\keep2.csv' keep2-hard.csv; do
    "$wine_run" ./thcplot.exe -o "$out" keep2.csv >win.out 2>win.err
    status=$?
    [ $status = 2 ] || fail "thcplot.exe -o $out keep2.csv: exit $status: $(cat win.err)"
    expect_in win.err "thcplot: the picture $out is the log keep2.csv: not written over"
done
cmp -s keep2.csv arclog.csv || fail "thcplot.exe wrote over its log"
# A failed write leaves the old picture there too.
( ulimit -f 1; trap '' XFSZ; exec "$wine_run" ./thcplot.exe arclog.csv -o old.svg ) \
    >win.out 2>win.err
status=$?
[ $status = 1 ] || fail "thcplot.exe, a failed write: exit $status: $(cat win.err)"
expect_in win.err "thcplot: cannot write old.svg: "
[ "$(cat old.svg)" = "old picture" ] || fail "thcplot.exe's failed write changed the old picture"
[ -z "$(ls | grep '^old\.svg.')" ] || fail "thcplot.exe's failed write left a file: $(ls)"

[ $failed = 0 ] && echo "ok: thcplot and thcplot.exe"
exit $failed
