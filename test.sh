#!/usr/bin/env bash
# Installs the toolchain, builds everything and runs every test, native and
# under Wine, in a scratch Wine session. Ends with ctest's summary; a test
# that skipped fails the run, since everything here can run on this machine
# (the 32-bit test bed runs the 32-bit programs), and so does a run of fewer
# tests than the tree defines.
#   ./test.sh [ctest options]     e.g. -j1 to run one test at a time
#   THC_TEST_BURNERS=N ./test.sh  after the build, runs the tests on one core
#                                 shared with N CPU-burning processes, as on a
#                                 busy machine
set -euo pipefail
cd "$(dirname "$0")"
. cmake/kit.sh
. cmake/wine-env.sh
# A warning in our code fails the test run.
export THC_WERROR=ON

burners=${THC_TEST_BURNERS:-0}
case "$burners" in
    '' | *[!0-9]*) kit_die "THC_TEST_BURNERS wants a number of processes, not \"$burners\"" ;;
esac
# Left over from a narrowed run, these would narrow or change this one too
# (a filter reaches even the build step that lists test cases).
kit_clear_test_env

kit_timed packages kit_install_deps
testbed_prepare
kit_timed build kit_build

burner_pids=()
stop_burners() {
    local p
    for p in "${burner_pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${burner_pids[@]}"; do wait "$p" 2>/dev/null || true; done
    burner_pids=()
}
trap 'stop_burners; wine_session_stop' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
if [ "$burners" -gt 0 ]; then
    # This shell and everything it starts from now on share core 0.
    taskset -cp 0 $$ >/dev/null || kit_die "taskset could not pin the run to core 0"
    kit_say "running the tests on core 0 beside $burners CPU-burning processes"
    for _ in $(seq "$burners"); do
        # Each also ends by itself once this script is gone, however it ended.
        (trap - EXIT INT TERM HUP; while kill -0 $$ 2>/dev/null; do :; done) &
        burner_pids+=($!)
    done
fi

kit_say "starting scratch Wine prefixes and an X display in $THC_WINE_DIR"
kit_timed "Wine session" wine_session_start
kit_say "running the tests"
log=$THC_BUILD/ctest.log
status=0
start=$SECONDS
# Two at a time by default: tests that share a Wine prefix's devices or
# drives hold a resource lock, so only independent ones overlap.
ctest --test-dir "$THC_BUILD/native" --output-on-failure -j2 "$@" 2>&1 | tee "$log" || status=$?
kit_say "tests took $((SECONDS - start)) s"
stop_burners
[ $status = 0 ] || exit $status
skipped=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$log")
[ -z "$skipped" ] || kit_die "these tests skipped, though this machine can run them:
$skipped"
ran=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$log" | tail -n 1)
defined=$(ctest --test-dir "$THC_BUILD/native" -N | sed -n 's/^Total Tests: \([0-9]*\)$/\1/p')
[ -n "$ran" ] && [ -n "$defined" ] || kit_die "could not tell how many tests ran (ran: '$ran', defined: '$defined')"
[ "$ran" = "$defined" ] || kit_die "$ran of the $defined tests the tree defines ran: not the whole suite"
kit_say "all $defined tests ran"
