#!/usr/bin/env bash
# Runs a 32-bit Windows program in the test run's 32-bit Wine prefix (the
# machine's own Wine or the test bed, as wine_session_start chose). The win32
# tree uses it as CMAKE_CROSSCOMPILING_EMULATOR.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
wine32_env_load
if [ "$(wine32_kind)" = host ]; then
    exec wine "$@"
fi
exec "$here/testbed-run.sh" /usr/lib/wine/wine "$@"
