#!/usr/bin/env bash
# Rebuilds the Windows deliverables from the same sources in a scratch folder
# and compares them byte for byte with the ones in dist/: two builds of one
# commit must give identical files. Only the deliverable targets are built.
#   repro_check.sh <source dir> <dist dir> <scratch dir>
set -euo pipefail
src=$1 dist=$2 work=$3
set_name="PLASMA tubos y perfiles thc.set"

rm -rf "$work"
mkdir -p "$work/dist/x64"
# The data payloads come from the native tree; the installer's store is
# generated from them, so it gets the very same files.
cp "$dist/$set_name" "$dist/Plasma.xml" "$work/dist/"

build() { # tree toolchain targets...
    local tree=$1 toolchain=$2; shift 2
    cmake -S "$src" -B "$work/$tree" -G Ninja -DTHC_DIST_DIR="$work/dist" \
        -DCMAKE_TOOLCHAIN_FILE="$src/cmake/$toolchain" >"$work/$tree.log" 2>&1 &&
    cmake --build "$work/$tree" "$@" >>"$work/$tree.log" 2>&1 ||
        { cat "$work/$tree.log"; echo "rebuild of $tree failed"; exit 1; }
}
build win32 toolchain-mingw-i686.cmake --target THCPlugin
build win64 toolchain-mingw-x86_64.cmake --target THCInstaller THCPlugin

status=0
for f in THCPlugin.dll x64/THCPlugin.dll THCInstaller.exe; do
    if cmp -s "$dist/$f" "$work/dist/$f"; then
        echo "identical: $f"
    else
        echo "DIFFERENT: $f (dist: $dist/$f, rebuilt: $work/dist/$f)"
        status=1
    fi
done
[ $status = 0 ] && rm -rf "$work"
exit $status
