#!/usr/bin/env bash
# Draws the README's pictures of one cut (docs/cut-trace.png and
# docs/cut-trace-pierce.png) from the logs of a demo run kept in
# docs/cut-trace-logs/, with this build's thcplot and interface numbers and the
# demo's own thcplot runs (cmake/cut-trace.sh), each SVG taken as a PNG by
# headless Chromium at its own size. The same logs and build draw the same
# bytes on this machine; a picture replaces the committed one only when it
# differs, and then says so.
#   cut_trace_pictures.sh THCPLOT INTERFACE_NUMBERS BROWSER_PYTHON BROWSER_HARNESS DOCS WORKDIR
# To draw them from a newer cut: ./run.sh, then copy build/demo-logs/thcsim-cut.csv
# and plugin-cut.csv into docs/cut-trace-logs/ and run this test.
set -euo pipefail
plot=$1 numbers=$2 python=$3 harness=$4 docs=$5 work=$6
here=$(cd "$(dirname "$0")" && pwd)
. "$numbers"
. "$here/../../cmake/cut-trace.sh"

rm -rf "$work"
mkdir -p "$work"
cut_trace_svgs "$plot" "$docs/cut-trace-logs" "$work"
for name in $cut_trace_names; do
    svg=$work/$name.svg png=$work/$name.png
    # The window is the picture's own size, as the SVG's root names it.
    size=$(sed -n 's/^<svg .* width="\([0-9]*\)" height="\([0-9]*\)".*/\1x\2/p' "$svg")
    [ -n "$size" ] || { echo "$svg: no width and height on its root"; exit 1; }
    "$python" "$harness" "$svg" --screenshot "$png" --size "$size"
    if cmp -s "$png" "$docs/$name.png"; then
        echo "$docs/$name.png: as drawn"
    else
        cp "$png" "$docs/$name.png.tmp"
        mv "$docs/$name.png.tmp" "$docs/$name.png"
        echo "$docs/$name.png: drawn anew, the picture has changed (commit it)"
    fi
done
