#!/usr/bin/env bash
# The demo's road once, short: thcsim plays the device on a pty linked as
# COM17, thcdemo.exe loads the plug-in with the Plasma profile's saved DROs and
# LEDs, connects and runs until the device's voltage shows in DRO 1000. Checks
# that the profile's values reach the device, the device's voltage reaches DRO
# 1000, and the stop saves settings.
# Runs in the Wine session that test.sh started (THC_WINE_DIR).
set -u
exe=$(realpath "$1") sim=$(realpath "$2") dll=$(realpath "$3") profile=$(realpath "$4")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../cmake/wine-env.sh"
wine32_env_load

die() { echo "FAIL: $*"; [ -n "${work:-}" ] && tail -n +1 "$work"/*.log 2>/dev/null; exit 1; }
for f in "$exe" "$sim" "$dll" "$profile"; do [ -f "$f" ] || die "missing $f"; done
[ -d "$WINEPREFIX/dosdevices" ] || die "no Wine prefix in $WINEPREFIX (run through ./test.sh)"

work=$(mktemp -d "$WINEPREFIX/drive_c/demo-smoke.XXXXXX")
# A profile name of its own: the plug-in's INI file lands in the shared
# prefix's Windows folder.
ini="$WINEPREFIX/drive_c/windows/DemoSmoke.ini"
simPid=
cleanup() {
    [ -n "$simPid" ] && kill "$simPid" 2>/dev/null && wait "$simPid" 2>/dev/null
    rm -rf "$work" "$ini"
}
trap cleanup EXIT

# Every wait ends on what it waits for; its limit is only a guard against a
# hang, far beyond the second or so that each takes on a loaded machine.
guard=60

# Waits for a line matching $1 in thcsim's log ($2 tells what it is); dies
# with the logs if thcsim ends first or the guard runs out.
wait_sim_line() {
    local end=$((SECONDS + guard))
    until grep -Eq "$1" "$work/sim.log"; do
        kill -0 "$simPid" 2>/dev/null || grep -Eq "$1" "$work/sim.log" || die "thcsim ended before $2"
        [ "$SECONDS" -lt "$end" ] || die "waited $guard s for $2"
        sleep 0.05
    done
}
cp "$profile" "$work/DemoSmoke.xml"
rm -f "$ini"

# Ten voltage lines a second; the plug-in drains the queue on each Update.
"$sim" --link "$WINEPREFIX/dosdevices/com17" --rate 10 >"$work/sim.log" 2>"$work/sim-err.log" &
simPid=$!
wait_sim_line '^ready:' "thcsim to start (\"ready:\")"

# Until DRO 1000 shows a voltage, the guard at most.
(cd "$work" && "$here/../cmake/wine32-run.sh" "$exe" --plugin "$(winpath "$dll")" --profile DemoSmoke.xml --port COM17 \
    --seconds "$guard" --until-voltage) >"$work/host.log" 2>&1
status=$?
[ $status = 0 ] || die "thcdemo exited with $status"
grep -q '^connected: COM17' "$work/host.log" || die "the link window did not connect"
wait_sim_line '^cfg 12/12: CFG:SAVE' "the device to get a complete configuration"
# The profile's saved DROs as a fresh install's first frame carries them: its
# setpoint (DRO 1006, 191.89189), and the plug-in's own defaults for the
# rest, so that no value the operator never chose reaches the THC: a start
# delay of 0.5 s and an IHS of 7 mm at 500 steps/mm, the default speeds'
# step periods.
wait_sim_line '^frame 1: ' "the device to get a frame"
grep -q '^frame 1: setpoint 191 V, start delay 500 ms, IHS 3500 steps, step periods thc 111 probe 142 min 942,' "$work/sim.log" \
    || die "the first frame does not carry the profile's setpoint and the plug-in's defaults: $(grep '^frame 1: ' "$work/sim.log")"
last=$(grep '^t=[0-9]* ' "$work/host.log" | tail -1 | sed -n 's/.*dro[0-9]*=\([0-9.]*\).*/\1/p')
[ -n "$last" ] && awk -v v="$last" 'BEGIN { exit !(v > 0) }' \
    || die "DRO 1000 never got the device's voltage in $guard s (last: ${last:-none})"
grep -q '^VSetpoint=191.892' "$ini" 2>/dev/null \
    || die "StopPlug did not save the last setpoint to $ini"
echo "ok: frames with the profile's values reached the device, DRO 1000 = $last V"
