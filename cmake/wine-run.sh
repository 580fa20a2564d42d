#!/usr/bin/env bash
# Runs a Windows program under 64-bit Wine in the test run's scratch prefix.
# ctest uses this as CMAKE_CROSSCOMPILING_EMULATOR; the prefix and the X
# display come from cmake/wine-env.sh (started by the test fixture).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
wine_env_load
exec wine "$@"
