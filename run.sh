#!/usr/bin/env bash
# ./run.sh         install the toolchain, build dist/, run the demo job
# ./run.sh build   install the toolchain and build dist/ only
set -euo pipefail
cd "$(dirname "$0")"
. cmake/kit.sh
. cmake/demo.sh

case "${1:-}" in
    ""|build) ;;
    *) kit_die "usage: ./run.sh [build]" ;;
esac
kit_install_deps
[ "${1:-}" = build ] || { . cmake/wine-env.sh; testbed_prepare; }
kit_build
[ "${1:-}" = build ] && { kit_say "dist/ is ready: $THC_DIST"; exit 0; }
kit_demo
