#!/usr/bin/env bash
# Runs one command inside the 32-bit test bed (see testbed-recipe.sh), in a
# mount namespace of its own: binfmt_misc hands i386 programs to qemu, and
# /proc, /dev, /sys, /tmp and the project's folders are bound in at their own
# paths. Every mount ends with the namespace, however the command ends.
#   testbed-run.sh CMD [ARGS...]      (THC_TESTBED: the test bed's folder)
set -eu
: "${THC_TESTBED:?THC_TESTBED is not set}"
root=$THC_TESTBED/root
[ -d "$root" ] || { echo "testbed-run: no test bed in $THC_TESTBED" >&2; exit 1; }

# Folders that must look the same inside: the checkout, the build and dist
# folders, the Wine session, and whatever THC_TESTBED_BINDS adds.
here=$(cd "$(dirname "$0")/.." && pwd)
binds=""
for d in "$here" ${THC_ROOT:-} ${THC_BUILD:-} ${THC_DIST:-} ${THC_WINE_DIR:-} ${THC_TESTBED_BINDS:-}; do
    [ -d "$d" ] && binds="$binds $(cd "$d" && pwd -P)"
done

exec unshare -m --propagation private /bin/bash -c '
set -e
root=$1 qemu=$2 binds=$3; shift 3
misc=/proc/sys/fs/binfmt_misc
mount -t binfmt_misc binfmt_misc $misc 2>/dev/null || true
# F: the emulator is opened now, so it need not exist inside the root.
entry=$misc/thc-qemu-i386
if [ ! -e $entry ] || ! grep -qx "interpreter $qemu" $entry; then
    [ -e $entry ] && echo -1 >$entry
    printf "%s" ":thc-qemu-i386:M::\\x7fELF\\x01\\x01\\x01\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x02\\x00\\x03\\x00:\\xff\\xff\\xff\\xff\\xff\\xfe\\xfe\\x00\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xfe\\xff\\xff\\xff:$qemu:F" >$misc/register
fi
mount -t proc proc $root/proc
mount --rbind /dev $root/dev
mount --rbind /sys $root/sys
mount --bind /tmp $root/tmp
for d in $binds; do
    mkdir -p "$root$d"
    mount --bind "$d" "$root$d"
done
cwd=$(pwd -P)
[ -d "$root$cwd" ] || cwd=/
exec unshare --root="$root" --wd="$cwd" "$@"
' testbed-run "$root" "$THC_TESTBED/qemu-i386" "$binds" "$@"
