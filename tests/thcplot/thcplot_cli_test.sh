#!/usr/bin/env bash
# thcplot as a program, native and the Windows .exe under Wine, on the logs
# in fixtures/: every picture must be well-formed XML (checked by Python's
# XML parser), the two programs must write the same bytes, and a log that
# cannot be read must stop thcplot with file:line and leave no picture.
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
expect_in both.out "thcplot: wrote both.svg"
well_formed both.svg
expect_in both.svg ">connect COM7</text>"
expect_in both.svg ">hangup</text>"
expect_in both.svg "<title>cut 1: void</title>"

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

# Logs that cannot be read: an error naming file and line, and no picture;
# a picture already there stays as it was.
echo "keep me" >kept.svg
run malformed 1 malformed.csv -o kept.svg
expect_in malformed.err "thcplot: malformed.csv:6: 13 fields where the header has 12"
[ "$(cat kept.svg)" = "keep me" ] || fail "a failed run changed the picture already there"
run empty 1 arclog.csv empty.csv
expect_in empty.err "thcplot: empty.csv: empty, not a cut log"
[ ! -e arclog.svg ] || fail "a picture was written though a log had an error"
run missing 1 nosuch.csv
expect_in missing.err "thcplot: cannot read nosuch.csv: "
run args 2 --width 5 arclog.csv
expect_in args.err "--width wants a number from 300 to 100000"

# The Windows program draws the same pictures, byte for byte, and stops on
# the same errors.
for args in "arclog.csv sent.csv -o win.svg" "huge.csv -o win.svg --from 0.2 --ymax 300"; do
    # shellcheck disable=SC2086
    "$wine_run" ./thcplot.exe $args >win.out 2>win.err || fail "thcplot.exe $args: $(cat win.err)"
    # shellcheck disable=SC2086
    "$plot" ${args/win.svg/native.svg} >/dev/null 2>&1
    cmp -s win.svg native.svg || fail "thcplot.exe $args wrote another picture than thcplot"
done
"$wine_run" ./thcplot.exe malformed.csv -o win-bad.svg >win.out 2>win.err
status=$?
[ $status = 1 ] || fail "thcplot.exe on a malformed log: exit $status"
expect_in win.err "malformed.csv:6: 13 fields where the header has 12"
[ ! -e win-bad.svg ] || fail "thcplot.exe wrote a picture for a malformed log"

[ $failed = 0 ] && echo "ok: thcplot and thcplot.exe"
exit $failed
