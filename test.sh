#!/usr/bin/env bash
# Installs the toolchain, builds everything and runs every test, native and
# under Wine, in a scratch Wine prefix. Ends with ctest's summary line.
set -euo pipefail
cd "$(dirname "$0")"
. cmake/kit.sh
. cmake/wine-env.sh

kit_install_deps
kit_build
kit_say "starting a scratch Wine prefix and X display in $THC_WINE_DIR"
trap wine_session_stop EXIT
wine_session_start
kit_say "running the tests"
ctest --test-dir "$THC_BUILD/native" --output-on-failure "$@"
