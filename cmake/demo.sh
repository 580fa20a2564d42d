# The main job of ./run.sh: the road of one cutting job on this machine,
# without hardware. In a scratch Wine prefix with a demo C:\Mach3:
#   1. THCInstaller.exe installs the kit and prints its report;
#   2. thcsim plays the THC device on a pty linked as COM7, and thcdemo.exe
#      plays the CNC host, a 32-bit program like it: it loads the plug-in the
#      installer wrote, with the installed profile's saved user DROs and LEDs,
#      adds the menu entry,
#      opens the link window, connects to COM7 and calls Update at 10 Hz;
#   3. once a second one line: what the device received, and DRO 1000; the
#      device plays one whole cut (thcsim --cut) and the plug-in keeps its cut
#      log (ArcLog in its settings file);
#   4. thcplot draws what DRO 1000 showed over what the device sent.
# Everything it starts is stopped on exit, Ctrl-C or error.

. "$THC_ROOT/cmake/cut-trace.sh" # step 4's thcplot runs, shared with the README's pictures

demo_port=7
demo_seconds=12 # one cut of thcsim --cut takes about 8 s, after 1 s of idle

# Files the demo runs, relative to dist/.
demo_dist_files="THCInstaller.exe tools/thcsim tools/thcdemo.exe tools/thcplot"

demo_sim_pid=""
demo_host_pid=""
demo_wine_started=""
demo_logs=""

demo_stop() {
    if [ -n "$demo_host_pid" ]; then
        kill "$demo_host_pid" 2>/dev/null || true
        wait "$demo_host_pid" 2>/dev/null || true
        demo_host_pid=""
    fi
    if [ -n "$demo_sim_pid" ]; then
        kill "$demo_sim_pid" 2>/dev/null || true
        wait "$demo_sim_pid" 2>/dev/null || true
        demo_sim_pid=""
    fi
    if [ -n "$demo_wine_started" ]; then
        wine_session_stop >>"$demo_logs/wine.log" 2>&1
        demo_wine_started=""
    fi
}

demo_check_tools() {
    local cmd
    for cmd in wine wineserver wineboot Xvfb unshare flock; do
        command -v "$cmd" >/dev/null 2>&1 \
            || kit_die "$cmd is not installed; ./run.sh installs the toolchain when run as root"
    done
    local f
    for f in $demo_dist_files; do
        [ -f "$THC_DIST/$f" ] || kit_die "$THC_DIST/$f is missing; build first: ./run.sh build"
    done
}

# Waits up to $2 seconds for a line matching the regex $1 in file $3, while
# process $4 lives. Returns 1 on time-out or when the process ended first.
demo_wait_line() {
    local pattern=$1 seconds=$2 file=$3 pid=$4 i
    for i in $(seq $((seconds * 10))); do
        grep -Eq "$pattern" "$file" 2>/dev/null && return 0
        kill -0 "$pid" 2>/dev/null || { grep -Eq "$pattern" "$file" 2>/dev/null; return; }
        sleep 0.1
    done
    return 1
}

# Host lines that tell what happened (not the once-a-second values), indented.
demo_show_host() { # file first-line
    sed -n "$2,\$p" "$1" | grep -Ev '^t=[0-9]+ ' | tr -d '\r' | sed 's/^/    host: /' || true
}

# One readable line from thcsim's last frame line and the host's line for
# second $1: what the device received, decoded, and user DRO 1000.
demo_line() { # t sim-log host-log
    local t=$1 frame host dro got
    frame=$(grep '^frame [0-9]*: ' "$2" | tail -1 || true)
    host=$(grep "^t=$t " "$3" | tail -1 | tr -d '\r' || true)
    dro=$(printf '%s' "$host" | sed -n 's/.*dro[0-9]*=\([-0-9.]*\).*/\1/p')
    got=$(printf '%s\n' "$frame" | awk '
        function num(s, key,   i, rest) {
            i = index(s, key)
            if (!i) return "?"
            rest = substr(s, i + length(key))
            if (!match(rest, /^-?[0-9.]+/)) return "?"
            return substr(rest, 1, RLENGTH)
        }
        {
            s = $0
            p = substr(s, index(s, "step periods "))
            e = substr(s, index(s, "enable "))
            frames = num(s, "frame ")
            printf "setpoint %s V, delay %s ms, IHS %s steps, periods %s/%s/%s, ", \
                num(s, "setpoint "), num(s, "start delay "), num(s, "IHS "), \
                num(p, "thc "), num(p, "probe "), num(p, "min ")
            printf "enables P%s A%s T%s R%s THC%s [frame %s]\n", num(e, "probe "), num(e, "arranca "), \
                num(e, "transfer "), num(e, "return "), num(e, "thc "), frames
        }')
    [ -n "$frame" ] || got="(no frame yet)"
    # The link window's status line, shown only when the link is down.
    local link
    link=$(printf '%s' "$host" | sed -n 's/.*status="\(.*\)"$/\1/p')
    case "$link" in OK*) link="" ;; *) link=" (link window: ${link:-?})" ;; esac
    printf 't=%-3s device got: %s | DRO %s = %s V%s\n' "${t}s" "$got" "$droArcVoltage" "${dro:-?}" "$link"
}

# Step 4: the cut as the device sent it and as DRO 1000 showed it, in one
# picture, and the pierce drawn large, where the lag of DRO 1000 shows.
demo_plot() { # plug-in's cut log, logs folder
    local cutlog=$1 logs=$2 plot="$THC_DIST/tools/thcplot"
    kit_say "4/4 the trace: what DRO $droArcVoltage showed (the plug-in's cut log) over what the device sent"
    [ -s "$cutlog" ] || kit_die "the plug-in wrote no cut log ($cutlog)"
    cp "$cutlog" "$logs/plugin-cut.csv"
    echo "    the plug-in's cut log: $(grep -c '^[0-9]*,[^,]*,[0-9]' "$cutlog" || true) readings, $(grep -c ',#' "$cutlog" || true) events"
    cut_trace_svgs "$plot" "$logs" "$logs" >"$logs/thcplot.log" 2>&1 \
        || kit_die "thcplot failed: $(cat "$logs/thcplot.log")"
    echo "    the whole cut:    $logs/cut-trace.svg"
    echo "    the pierce, large: $logs/cut-trace-pierce.svg"
    echo "    (open them in any browser)"
}

kit_demo() {
    demo_check_tools
    . "$THC_ROOT/cmake/wine-env.sh"
    THC_WINE_DIR="$THC_BUILD/demo-wine"
    export THC_WINE_DIR
    trap demo_stop EXIT
    trap 'echo; kit_say "interrupted, stopping"; exit 130' INT
    trap 'exit 143' TERM

    local logs="$THC_BUILD/demo-logs"
    demo_logs=$logs
    mkdir -p "$logs"
    rm -f "$logs"/*.log
    kit_say "preparing scratch Wine prefixes and an X display in $THC_WINE_DIR (about a minute)"
    demo_wine_started=1
    # Wine's own chatter (the persistent wineserver keeps these outputs) goes to
    # a log; the first run also makes the 32-bit test bed, with its progress.
    wine_session_start 2>&1 >"$logs/wine.log" | grep -E '^(==>|    test bed:)' >&2 || true
    [ -f "$THC_WINE_DIR/wine32" ] || kit_die "the Wine session did not start (log: $logs/wine.log)"
    wine_env_load
    local mach3="$WINEPREFIX/drive_c/Mach3"
    mkdir -p "$mach3"
    # A stand-in Mach3.exe: the installer looks for the folder that holds one.
    : >"$mach3/Mach3.exe"

    kit_payload_names
    kit_interface_numbers
    kit_say "1/3 running THCInstaller.exe against the demo Mach3 folder C:\\Mach3 (Enter answered)"
    local status=0
    echo | wine "$THC_DIST/THCInstaller.exe" >"$logs/installer.log" 2>&1 || status=$?
    tr -d '\r' <"$logs/installer.log" | sed 's/^/    /'
    echo
    [ "$status" = 0 ] || kit_die "THCInstaller.exe ended with status $status"
    [ -f "$mach3/PlugIns/$THC_PLUGIN_NAME" ] && [ -f "$mach3/$THC_PROFILE_NAME" ] \
        || kit_die "the installer did not write PlugIns/$THC_PLUGIN_NAME and $THC_PROFILE_NAME into C:\\Mach3"
    kit_say "C:\\Mach3 now holds:"
    (cd "$mach3" && find . -type f | sort | sed 's|^\./|    |')

    # The installer is a 64-bit program and the host a 32-bit one, each in its
    # own prefix: the 32-bit one sees the same folder as its C:\Mach3.
    wine32_env_load
    if [ "$WINEPREFIX/drive_c/Mach3" != "$mach3" ]; then
        rm -rf "$WINEPREFIX/drive_c/Mach3"
        ln -s "$mach3" "$WINEPREFIX/drive_c/Mach3"
    fi
    # The plug-in's cut log, named in the settings file that goes with the
    # profile (the plug-in reads the key and never writes it). The host names
    # the profile "Plasma", so Windows keeps that file in its own folder.
    local ini="$WINEPREFIX/drive_c/windows/${THC_PROFILE_NAME%.*}.ini" cutlog="$mach3/cuts.csv"
    rm -f "$cutlog" "$logs/thcsim-cut.csv"
    printf '[THC-Config]\r\nArcLog=C:\\Mach3\\cuts.csv\r\n' >"$ini"

    kit_say "2/3 the device (thcsim) and the host (thcdemo.exe, playing Mach3's part)"
    printf '%s\n' "    The host is a 32-bit program, as Mach3 is: it loads the 32-bit plug-in that the installer" \
        "    wrote to C:\\Mach3\\PlugIns\\$THC_PLUGIN_NAME and calls its exports with the C convention."

    # One scripted cut at twenty voltage lines a second, from the moment the
    # plug-in opens the port; the plug-in takes what waits in the receive
    # queue on each Update, so DRO 1000 stays current.
    "$THC_DIST/tools/thcsim" --link "$WINEPREFIX/dosdevices/com$demo_port" --rate 20 \
        --cut --cuts 1 --seed 7 --cut-log "$logs/thcsim-cut.csv" \
        >"$logs/thcsim.log" 2>"$logs/thcsim-err.log" &
    demo_sim_pid=$!
    demo_wait_line '^ready:' 60 "$logs/thcsim.log" "$demo_sim_pid" \
        || kit_die "thcsim did not start: $(cat "$logs/thcsim-err.log")"
    echo "    device: thcsim on a pty linked as COM$demo_port, one cut at twenty voltage lines a second"
    echo "    host: the plug-in's settings file ${ini##*/} names its cut log: ArcLog=C:\Mach3\cuts.csv"

    (cd "$mach3" && exec "$THC_ROOT/cmake/wine32-run.sh" "$THC_DIST/tools/thcdemo.exe" \
        --plugin "C:\\Mach3\\PlugIns\\$THC_PLUGIN_NAME" --profile "C:\\Mach3\\$THC_PROFILE_NAME" \
        --port "COM$demo_port" --seconds "$demo_seconds") >"$logs/host.log" 2>&1 &
    demo_host_pid=$!
    demo_wait_line '^(connected|error):' 300 "$logs/host.log" "$demo_host_pid" || true
    demo_show_host "$logs/host.log" 1
    grep -q '^connected:' "$logs/host.log" \
        || kit_die "the demo host did not connect (log: $logs/host.log, device: $logs/thcsim.log)"
    local shown
    shown=$(wc -l <"$logs/host.log")

    echo
    kit_say "3/4 the link at work for $demo_seconds s: the device's view of the last frame, and DRO $droArcVoltage"
    cat <<EOF
    setpoint = DRO $droVSetpoint in whole volts; delay = DRO $droStartDelay x 1000; IHS = DRO $droIhs x the plug-in's
    steps/mm (500 unless its INI says otherwise); periods = step periods for the THC, probe and
    minimum THC speeds (DROs $droVelThc, $droVelProbe, $droVelMinThc, in %); enables = LEDs $ledProbe probe, $ledArranca arranca,
    $ledTransfer transfer, $ledReturn return, $ledThc THC. DRO $droArcVoltage = the arc voltage the plug-in hands the host.
    The values come from the profile's saved user DROs: the plug-in's own defaults (0.5 s, 7 mm,
    90 %, 70 %, 10 %) and the profile's setpoint, as a fresh install's first frame carries them.
EOF
    local t
    for t in $(seq "$demo_seconds"); do
        demo_wait_line "^t=$t " 5 "$logs/host.log" "$demo_host_pid" || break
        demo_line "$t" "$logs/thcsim.log" "$logs/host.log"
    done

    demo_wait_line '^stopped:' 10 "$logs/host.log" "$demo_host_pid" || true
    wait "$demo_host_pid" && status=0 || status=$?
    demo_host_pid=""
    demo_show_host "$logs/host.log" "$((shown + 1))"
    kill "$demo_sim_pid" 2>/dev/null || true
    wait "$demo_sim_pid" 2>/dev/null || true
    demo_sim_pid=""
    grep -E '^(cfg 12/12|exit):' "$logs/thcsim.log" | sed 's/^/    device: /' || true
    if [ -s "$logs/thcsim-err.log" ]; then
        sed 's/^/    device: /' "$logs/thcsim-err.log" | head -5
    fi
    [ "$status" = 0 ] || kit_die "the demo host ended with status $status (log: $logs/host.log)"
    demo_stop
    echo
    demo_plot "$cutlog" "$logs"
    echo
    kit_say "done; logs in $logs"
    kit_say "dist/ is ready: $THC_DIST"
    cat <<EOF
    For the shop's Windows PC copy only $THC_DIST/THCInstaller.exe: it carries
    the plug-in, the screen set and the Plasma profile. Run it there once (it finds Mach3 and
    installs everything), start Mach3 with the Plasma profile, choose "THC Doranix V5" in the
    "PlugIn Control" menu, pick the THC's COM port and press "Conectar".
EOF
}
