#!/usr/bin/env bash
# The conformance tests must notice single changes to the set's source: each
# case below changes one thing that the Parts fix (a format, a caption, the
# order of two LEDs), compiles it and expects the conformance test to fail.
# Usage: conformance_mutation_test.sh SETC CONFORMANCE_TEST SOURCE WORKDIR
set -u
setc=$1 conformance=$2 source=$3 work=$4
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# mutate NAME SED-SCRIPT: the source changed by SED-SCRIPT must fail the test.
mutate() {
    local name=$1 script=$2
    sed -e "$script" "$source" >"$name.txt"
    if cmp -s "$source" "$name.txt"; then fail "$name: the change matched nothing"; return; fi
    "$setc" compile "$name.txt" "$name.set" || { fail "$name: does not compile"; return; }
    if "$conformance" "$name.set" "$name.txt" >"$name.log" 2>&1; then
        fail "$name: the conformance tests pass the changed set"
    else
        echo "caught $name: $(grep -o '^\[  FAILED  \] Conformance\.[A-Za-z]*$' "$name.log" | sed 's/.*\.//' | sort -u | tr '\n' ' ')"
    fi
}

# swap_leds NAME A B: user or OEM LEDs A and B of function 56 change places.
swap_leds() {
    mutate "$1" "s/^\(  led function=56 oemCode=\)$2 /\1@@ /; s/^\(  led function=56 oemCode=\)$3 /\1$2 /; s/^\(  led function=56 oemCode=\)@@ /\1$3 /"
}

mutate worst-case 's/\(oemCode=40 .*format="\)%+\.6f"/\1%.6f"/'
mutate queue-depth 's/format="%+3\.f"/format="%3.0f"/'
mutate slow-jog-rate 's/\(oemCode=3 .*format="\)%3\.1f"/\1%3.2f"/'
mutate ejog-label 's/altText="EJogX++" caption="EJogX++"/altText="EJogX+" caption="EJogX+"/'
mutate torch-up-label 's/altText="Torch UP" caption="Torch UP"/altText="Torch Up" caption="Torch Up"/'
mutate mpg-axis-label 's/altText="MPG Axis" caption="MPG Axis"/altText="MPG Axes" caption="MPG Axes"/'
swap_leds torch-leds 36 37
swap_leds port-pins 137 148
swap_leds mpg-leds 117 118
mutate time-scale-format 's/\(oemCode=23 .*\)flagB=1$/\1flagB=1 format="%+.3f"/'
mutate output-6-label 's/altText="Output 6" caption="Output 6"/altText="Output 7" caption="Output 7"/'
swap_leds mpg-axis-leds 59 60
swap_leds jog-mode-leds 14 15

[ "$failures" = 0 ] && echo "every change was caught"
exit $((failures > 0))
