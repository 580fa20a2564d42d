#!/usr/bin/env bash
# Installs the toolchain, builds everything and runs every test, native and
# under Wine, in a scratch Wine session. Ends with ctest's summary; a test
# that skipped fails the run, since everything here can run on this machine
# (the 32-bit test bed runs the 32-bit programs).
set -euo pipefail
cd "$(dirname "$0")"
. cmake/kit.sh
. cmake/wine-env.sh
# A warning in our code fails the test run.
export THC_WERROR=ON

kit_install_deps
testbed_prepare
kit_build
kit_say "starting scratch Wine prefixes and an X display in $THC_WINE_DIR"
trap wine_session_stop EXIT
wine_session_start
kit_say "running the tests"
log=$THC_BUILD/ctest.log
status=0
ctest --test-dir "$THC_BUILD/native" --output-on-failure "$@" 2>&1 | tee "$log" || status=$?
[ $status = 0 ] || exit $status
skipped=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$log")
[ -z "$skipped" ] || kit_die "these tests skipped, though this machine can run them:
$skipped"
