#!/usr/bin/env bash
# Makes the 32-bit test bed in DIR: a Debian i386 root with Wine's 32-bit
# build, run on this 64-bit machine through qemu's user-mode emulation of
# 32-bit x86. The kernel here offers no 32-bit code segment, so neither
# 32-bit Linux programs nor Wine's WoW64 mode can run natively; emulating the
# 32-bit user space is what lets the shipped 32-bit plug-in run at all.
# About a minute and a half and 1 GB.
# A change to this file makes cmake/testbed.sh build the test bed anew.
#   testbed-recipe.sh DIR MIRROR
set -euo pipefail
dir=$1 mirror=$2
here=$(cd "$(dirname "$0")" && pwd)
suite=trixie
# Wine's 32-bit build and what its X11 driver loads at run time.
packages=wine,wine32,libwine,fonts-wine,libxrender1,libxrandr2,libxi6,libxcursor1,libxcomposite1,libxinerama1,libxfixes3,libxxf86vm1

say() { printf '    test bed: %s\n' "$*" >&2; }
mkdir -p "$dir"

# qemu from the same suite: older ones spend about a minute of CPU on every
# Wine process start. Fetched with a private apt setup, so the machine's own
# sources stay as they are; only the static emulator is kept.
say "fetching qemu's i386 emulator ($suite)"
apt_dir=$dir/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
echo "deb $mirror $suite main" >"$apt_dir/sources.list"
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/nonexistent
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
          -o "APT::Architectures::=amd64" -o APT::Sandbox::User=root)
apt-get "${apt_opts[@]}" update -qq >/dev/null
(cd "$apt_dir" && apt-get "${apt_opts[@]}" download -qq qemu-user >/dev/null)
dpkg-deb -x "$apt_dir"/qemu-user_*.deb "$apt_dir/x"
install -m 755 "$apt_dir/x/usr/bin/qemu-i386" "$dir/qemu-i386"
rm -rf "$apt_dir"

say "downloading the i386 root ($suite, Wine)"
debootstrap --arch=i386 --variant=minbase --foreign --include="$packages" \
    "$suite" "$dir/root" "$mirror" >"$dir/debootstrap.log" 2>&1 ||
    { tail -20 "$dir/debootstrap.log" >&2; exit 1; }

# The root only ever runs Wine, so the packages are unpacked natively instead
# of being installed one by one under emulation (minutes of emulated CPU).
# What their install scripts would do that Wine needs is done by hand: the
# user database, the library cache, and the zlib DLL that libwine's script
# puts beside Wine's own.
say "unpacking it"
root=$dir/root
for deb in "$root"/var/cache/apt/archives/*.deb; do
    dpkg-deb -x "$deb" "$root"
done
cp "$root/usr/share/base-passwd/passwd.master" "$root/etc/passwd"
cp "$root/usr/share/base-passwd/group.master" "$root/etc/group"
dpkg-deb -e "$root"/var/cache/apt/archives/libwine_*_i386.deb "$root/var/tmp/libwine"
THC_TESTBED=$dir "$here/testbed-run.sh" /sbin/ldconfig
THC_TESTBED=$dir "$here/testbed-run.sh" /bin/sh /var/tmp/libwine/postinst configure
rm -rf "$root/var/tmp/libwine" "$root"/var/cache/apt/archives/*.deb "$root/debootstrap"
