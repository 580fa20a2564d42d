#!/usr/bin/env bash
# Rebuilds the shipped Windows programs from a copy of the sources in another
# folder and compares them byte for byte with the ones in dist/: two builds of
# one commit must give identical files, wherever the checkout and the build
# folder lie (a build path leaking into a binary shows as a difference).
# Only the deliverable targets are built: the plug-in (win32 tree) and
# THCInstaller.exe (win64 tree), each put into a dist folder of the copy's own
# by its build rule.
#   repro_check.sh <source dir> <dist dir> <scratch dir> <plug-in name> <screen-set name> <profile name>
#
# The copy holds what the build of dist/ saw: in a git checkout, every file
# that git tracks or would track (the committed sources with any uncommitted
# changes and new files, but nothing that .gitignore leaves out, such as
# build/ and dist/); elsewhere the source tree without build and dist folders.
set -euo pipefail
src=$(cd "$1" && pwd -P) dist=$2 work=$3 plugin_name=$4 set_name=$5 profile_name=$6

rm -rf "$work"
mkdir -p "$work/src" "$work/dist"

if git -C "$src" rev-parse --show-toplevel >/dev/null 2>&1 &&
    [ "$(git -C "$src" rev-parse --show-toplevel)" = "$src" ]; then
    # Tracked files deleted in the working tree are left out, as the build
    # did not see them either.
    git -C "$src" ls-files -z --cached --others --exclude-standard |
        (cd "$src" && while IFS= read -r -d '' f; do
            [ -e "$f" ] || [ -L "$f" ] && printf '%s\0' "$f"
        done) |
        tar -C "$src" --null -T - -cf - | tar -C "$work/src" -xf -
    how="git files of $src"
else
    tar -C "$src" --exclude=./build --exclude='./build*' --exclude=./dist --exclude='./dist*' \
        --exclude=./.git -cf - . | tar -C "$work/src" -xf -
    how="$src without build and dist folders"
fi
echo "sources: $how, copied to $work/src"
[ "$(cd "$work/src" && pwd)" != "$src" ] || { echo "the copy is the checkout itself"; exit 1; }

# The data payloads come from the native tree; the installer's store is
# generated from them, so it gets the very same files.
cp "$dist/$set_name" "$dist/$profile_name" "$work/dist/"

build() { # tree toolchain targets...
    local tree=$1 toolchain=$2; shift 2
    cmake -S "$work/src" -B "$work/$tree" -G Ninja -DTHC_DIST_DIR="$work/dist" \
        -DCMAKE_TOOLCHAIN_FILE="$work/src/cmake/$toolchain" >"$work/$tree.log" 2>&1 &&
    cmake --build "$work/$tree" "$@" >>"$work/$tree.log" 2>&1 ||
        { cat "$work/$tree.log"; echo "rebuild of $tree failed"; exit 1; }
}
# The plug-in first: the installer's payload store carries it.
build win32 toolchain-mingw-i686.cmake --target dist_THCPlugin
build win64 toolchain-mingw-x86_64.cmake --target dist_THCInstaller

status=0
for f in "$plugin_name" THCInstaller.exe; do
    rebuilt=$work/dist/$f
    if cmp -s "$dist/$f" "$rebuilt"; then
        echo "identical: $f"
    else
        echo "DIFFERENT: $f (dist: $dist/$f, rebuilt from $work/src: $rebuilt)"
        status=1
    fi
done
[ $status = 0 ] && rm -rf "$work"
exit $status
