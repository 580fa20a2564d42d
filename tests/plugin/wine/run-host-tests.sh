#!/usr/bin/env bash
# Runs the plug-in's Wine tests with two COM port pairs made of ptys:
#   COM21 (plug-in) <-> COM22 (device played by the test)
#   COM23 (plug-in) <-> COM24, ended on request to show a device hanging up
#   COM25, a name that leads to /dev/null: opens, but takes no line settings
#   COM256, the highest port number there is, also to /dev/null
#   COM26, made on request, as an adapter plugged in while the host runs
#   COM27 (plug-in) <-> COM28, removed and made again on request under the
#     same names, as a USB adapter that resets
# usage: run-host-tests.sh TEST_EXE PLUGIN_DLL [DOCS] [gtest args...]
# With DOCS, a folder, the pictures the tests draw of the link window are
# saved there as <name>.png.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../../cmake/wine-env.sh"
wine32_env_load
exe=$1 dll=$2 docs=${3:-}
shift $(( $# < 3 ? $# : 3 ))

scratch=$(mktemp -d "$THC_WINE_DIR/plugin-host.XXXXXX")
dev=$WINEPREFIX/dosdevices
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    [ -s "$scratch/reset.pid" ] && kill "$(cat "$scratch/reset.pid")" 2>/dev/null || true
    rm -f "$dev/com21" "$dev/com22" "$dev/com23" "$dev/com24" "$dev/com25" "$dev/com26" "$dev/com256"
    rm -f "$dev/com27" "$dev/com28"
    chattr -i "$scratch/locked.ini" "$scratch/fixed.csv.1" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

pair() { # linkA linkB
    socat "pty,raw,echo=0,link=$dev/$1" "pty,raw,echo=0,link=$dev/$2" &
    pids+=($!)
}
pair com21 com22
pair com23 com24
hangup_pid=${pids[1]}
# The adapter reset pair's socat is replaced on request: its pid is kept in
# a file, so that the clean-up ends the one that runs last.
socat "pty,raw,echo=0,link=$dev/com27" "pty,raw,echo=0,link=$dev/com28" &
echo $! >"$scratch/reset.pid"
# socat makes the links when it runs; a minute is only a guard.
for i in $(seq 1200); do
    [ -e "$dev/com22" ] && [ -e "$dev/com24" ] && [ -e "$dev/com28" ] && break
    [ "$i" = 1200 ] && { echo "socat made no COM port links in a minute: $(ls "$dev")" >&2; exit 1; }
    sleep 0.05
done

# The hang-up test asks for its pair to end by creating this file.
( while kill -0 "$hangup_pid" 2>/dev/null; do
      [ -e "$scratch/hangup" ] && kill "$hangup_pid"
      sleep 0.05
  done ) &
pids+=($!)

# The link care tests remove the COM27 pair by creating "unplug" and make it
# again under the same names by creating "replug"; the file goes once done.
( while :; do
      if [ -e "$scratch/unplug" ]; then
          kill "$(cat "$scratch/reset.pid")" 2>/dev/null || true
          while [ -e "$dev/com27" ] || [ -e "$dev/com28" ]; do
              rm -f "$dev/com27" "$dev/com28"
              sleep 0.05
          done
          rm -f "$scratch/unplug"
      fi
      if [ -e "$scratch/replug" ]; then
          socat "pty,raw,echo=0,link=$dev/com27" "pty,raw,echo=0,link=$dev/com28" &
          echo $! >"$scratch/reset.pid"
          until [ -e "$dev/com27" ] && [ -e "$dev/com28" ]; do sleep 0.05; done
          rm -f "$scratch/replug"
      fi
      sleep 0.05
  done ) &
pids+=($!)

ln -sfn /dev/null "$dev/com25"
ln -sfn /dev/null "$dev/com256"

# The port list test plugs in COM26 by creating this file.
( while [ ! -e "$scratch/plug-in-com26" ]; do sleep 0.05; done
  ln -sfn /dev/null "$dev/com26" ) &
pids+=($!)

# The line settings test asks for the Linux side's view of the plug-in's
# port, "stty -a" of the pty behind COM21, by creating this file.
( while :; do
      if [ -e "$scratch/stty-request" ]; then
          stty -F "$(readlink -f "$dev/com21")" -a >"$scratch/stty.tmp" 2>&1 || true
          rm -f "$scratch/stty-request"
          mv "$scratch/stty.tmp" "$scratch/stty.txt"
      fi
      sleep 0.05
  done ) &
pids+=($!)

# A settings file that cannot be written: Wine, run as root, ignores the
# read-only attribute, so the Linux file is made immutable instead.
printf '[THC-Config]\r\nVSetpoint=120\r\n' >"$scratch/locked.ini"
if chattr +i "$scratch/locked.ini" 2>/dev/null; then
    export THC_LOCKED_INI=$(winpath "$scratch/locked.ini")
fi
# A cut log whose older file, "<log>.1", cannot be renamed over, the same way.
printf 'yesterday\r\n' >"$scratch/fixed.csv.1"
if chattr +i "$scratch/fixed.csv.1" 2>/dev/null; then
    export THC_LOCKED_ROTATION=$(winpath "$scratch/fixed.csv")
fi

export THC_PLUGIN_DLL=$(winpath "$dll")
export THC_TEST_DIR=$(winpath "$scratch")
export THC_HANGUP_TRIGGER=$(winpath "$scratch/hangup")
export THC_PORT_PLUGIN=COM21 THC_PORT_DEVICE=COM22
export THC_PORT_HANGUP=COM23 THC_PORT_HANGUP_DEVICE=COM24
export THC_PORT_NOT_SERIAL=COM25 THC_PORT_LATE=COM26
export THC_PORT_RESET=COM27 THC_PORT_RESET_DEVICE=COM28
export THC_UNPLUG_TRIGGER=$(winpath "$scratch/unplug") THC_REPLUG_TRIGGER=$(winpath "$scratch/replug")
export THC_PORT_LATE_TRIGGER=$(winpath "$scratch/plug-in-com26")
export THC_STTY_REQUEST=$(winpath "$scratch/stty-request") THC_STTY_ANSWER=$(winpath "$scratch/stty.txt")
if [ -n "$docs" ]; then
    mkdir -p "$scratch/pictures"
    export THC_SCREENSHOT_DIR=$(winpath "$scratch/pictures")
fi

rc=0
"$here/../../../cmake/wine32-run.sh" "$exe" "$@" || rc=$?
if [ -n "$docs" ]; then
    for bmp in "$scratch"/pictures/*.bmp; do
        [ -s "$bmp" ] || continue
        png=$docs/$(basename "$bmp" .bmp).png
        convert "$bmp" -strip "$png" # no dates: the same picture, the same bytes
        echo "link window picture: $png"
    done
fi
exit $rc
