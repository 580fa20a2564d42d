#!/usr/bin/env bash
# The plug-in benchmark: Update at 10 Hz under Wine against thcsim silent
# (rate 0) and sending 10, 50 and 200 telemetry lines per second, then
# enumPorts; then silent and at 200 lines per second again with the plug-in's
# cut log on (ArcLog), for the two side by side; then, with AutoConectar on,
# the port removed for --outage seconds (0: no such run) and brought back.
# Prints a table. Not part of ./test.sh: it runs about five minutes.
# With --soak, instead: the soak (1000 connects from the window, 100 000
# Updates against a device at line speed with noisy and overlong lines, 20
# device hang-ups), which checks that handles and memory end where they began.
#
#   bench/run.sh [--no-build] [--seconds S] [--rates "0 10 50 200"]
#                [--log-rates "0 200"] [--outage S] [--soak [--soak-counts "CYCLES UPDATES HANGUPS"]]
#   THC_BUILD / THC_DIST as for ./test.sh (use your own folders).
set -euo pipefail
cd "$(dirname "$0")/.."
. cmake/kit.sh

build=1
seconds=30
rates="0 10 50 200"
log_rates="0 200"
soak=0
soak_counts="1000 100000 20"
outage=10
while [ $# -gt 0 ]; do
    case "$1" in
        --no-build) build=0 ;;
        --seconds) seconds=$2; shift ;;
        --rates) rates=$2; shift ;;
        --log-rates) log_rates=$2; shift ;;
        --outage) outage=$2; shift ;;
        --soak) soak=1 ;;
        --soak-counts) soak_counts=$2; shift ;;
        *) kit_die "usage: bench/run.sh [--no-build] [--seconds S] [--rates \"0 10 50 200\"] [--log-rates \"0 200\"] [--outage S] [--soak [--soak-counts \"C U H\"]]" ;;
    esac
    shift
done

# A Wine session of its own, so a test run in the same build folder is not disturbed.
THC_WINE_DIR="$THC_BUILD/bench-wine"
export THC_WINE_DIR
. cmake/wine-env.sh

if [ "$build" = 1 ]; then
    kit_install_deps
    kit_build
fi
bench_exe="$THC_BUILD/win32/bench/thc_bench.exe"
kit_payload_names
dll="$THC_DIST/$THC_PLUGIN_NAME"
thcsim="$THC_DIST/tools/thcsim"
for f in "$bench_exe" "$dll" "$thcsim"; do
    [ -f "$f" ] || kit_die "missing $f (build first, or drop --no-build)"
done

sim_pid=""
stop_sim() {
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
        sim_pid=""
    fi
}
cleanup() { stop_sim; wine_session_stop; }
trap cleanup EXIT

kit_say "starting a scratch Wine prefix in $THC_WINE_DIR"
wine_session_start
# The benchmark host is 32-bit, like the CNC host: it runs in the 32-bit prefix.
wine32_env_load
port=COM7
link="$WINEPREFIX/dosdevices/com7"
logs="$THC_BUILD/bench-logs"
mkdir -p "$logs"

start_sim() { # rate (0: silent)
    rm -f "$link"
    "$thcsim" --link "$link" --rate "$1" --stamp --changes-only >"$logs/thcsim-$1.out" 2>"$logs/thcsim-$1.err" &
    sim_pid=$!
    local i
    for i in $(seq 100); do
        [ -L "$link" ] && return 0
        sleep 0.05
    done
    kit_die "thcsim did not create $link (see $logs/thcsim-$1.err)"
}

value() { sed -n "s/^$1=//p" "$2" | tr -d '\r'; }

# The soak's device: thcsim at about line speed, lines of about 24 bytes
# (every 5th malformed, every 20th 300 bytes long) as many a second as the
# line carries (thc_bench tells its bytes a second from the line settings),
# hanging up after 4 s each time and back 0.3 s later, until the soak ends.
run_soak() {
    local done="$logs/soak.done" pidfile="$logs/soak-thcsim.pid" loop rc=0 line_bytes
    line_bytes=$(cmake/wine32-run.sh "$bench_exe" line | tr -d '\r' | sed -n 's/^line_bytes_per_s=//p')
    [ -n "$line_bytes" ] || kit_die "thc_bench did not tell the line's bytes a second"
    rm -f "$done" "$pidfile" "$logs"/soak-thcsim.*
    (
        while [ ! -e "$done" ]; do
            rm -f "$link"
            "$thcsim" --link "$link" --rate $((line_bytes / 24)) --noise 2 --malformed-every 5 --overlong-every 20 \
                --hangup-after 4 --changes-only >>"$logs/soak-thcsim.out" 2>>"$logs/soak-thcsim.err" &
            echo $! >"$pidfile"
            wait $! || true
            sleep 0.3
        done
    ) &
    loop=$!
    read -r cycles updates hangups <<<"$soak_counts"
    kit_say "soak: $cycles connects, $updates Updates, $hangups hang-ups (several minutes at full size)"
    cmake/wine32-run.sh "$bench_exe" soak "$dll" "$port" "$cycles" "$updates" "$hangups" >"$logs/soak.txt" || rc=$?
    touch "$done"
    [ -s "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null || true
    wait "$loop" 2>/dev/null || true
    f="$logs/soak.txt"
    echo
    echo "THC plug-in soak under Wine, thcsim on $port at about line speed, hanging up every 4 s"
    printf '%s connect/disconnect cycles from the window in %s s\n' "$(value soak_cycles "$f")" "$(value soak_cycles_s "$f")"
    printf '%s Updates in %s s, %s device hang-ups and returns, %s lines reached DRO 1000, %s connect attempts found the device away\n' \
        "$(value soak_updates "$f")" "$(value soak_updates_s "$f")" "$(value soak_hangups "$f")" \
        "$(value soak_lines "$f")" "$(value soak_failed_connects "$f")"
    printf 'Update holds the host, ms: median %s, p99 %s, worst %s at %s s (limit 30); worst Update that met a hang-up %s\n' \
        "$(value soak_hold_median_ms "$f")" "$(value soak_hold_p99_ms "$f")" "$(value soak_hold_worst_ms "$f")" \
        "$(value soak_hold_worst_at_s "$f")" "$(value soak_hangup_hold_worst_ms "$f")"
    echo "the slowest Updates, part by part:"
    sed -n 's/^soak_slow_[0-9]*=/  /p' "$f" | tr -d '\r'
    printf '%-6s | %8s | %12s | %12s | %s\n' "" "handles" "heap in use" "private" "windows"
    for w in start cycles end; do
        printf '%-6s | %8s | %9s KB | %9s KB | %s\n' "$w" "$(value ${w}_handles "$f")" "$(value ${w}_heap_kb "$f")" \
            "$(value ${w}_private_kb "$f")" "$(value ${w}_windows "$f")"
    done
    echo "result: $(value soak_result "$f")"
    return $rc
}

if [ "$soak" = 1 ]; then
    run_soak
    exit $?
fi

bench_rate() { # rate out [arclog=FILE]
    local rate=$1 out=$2 silent=""
    shift 2
    [ "$rate" = 0 ] && silent=silent
    start_sim "$rate"
    cmake/wine32-run.sh "$bench_exe" run "$dll" "$port" "$seconds" $silent "$@" >"$out" \
        || kit_die "the bench failed at $rate lines/s (see $out, $logs/thcsim-$rate.*)"
    stop_sim
}

declare -A res res_log
for rate in $rates; do
    kit_say "rate $rate lines/s: $seconds s of Update calls at 10 Hz"
    bench_rate "$rate" "$logs/bench-$rate.txt"
    res[$rate]="$logs/bench-$rate.txt"
done
for rate in $log_rates; do
    kit_say "rate $rate lines/s with the cut log on: $seconds s of Update calls at 10 Hz"
    rm -f "$logs/arclog-$rate.csv"
    bench_rate "$rate" "$logs/bench-log-$rate.txt" "arclog=$(winpath "$logs/arclog-$rate.csv")"
    res_log[$rate]="$logs/bench-log-$rate.txt"
done

# The port goes 3 s into the run (thcsim ended, its link removed: what an
# adapter reset looks like) and comes back under the same name after
# $outage s; the run goes on 10 s after that.
if [ "$outage" != 0 ]; then
    kit_say "AutoConectar on: $port removed for $outage s and brought back, Update at 10 Hz"
    start_sim 50
    out="$logs/outage.txt"
    rm -f "$out"
    cmake/wine32-run.sh "$bench_exe" outage "$dll" "$port" $((outage + 13)) >"$out" &
    bench_pid=$!
    for i in $(seq 1200); do # a minute: only a guard
        grep -q '^ready' "$out" 2>/dev/null && break
        [ "$i" = 1200 ] && kit_die "the outage run never connected (see $out)"
        sleep 0.05
    done
    sleep 3
    stop_sim
    rm -f "$link"
    sleep "$outage"
    start_sim 50
    wait "$bench_pid" || kit_die "the outage run failed (see $out)"
    stop_sim
fi

kit_say "enumPorts: 5 runs over COM1..COM256 (thcsim on $port)"
start_sim 10
cmake/wine32-run.sh "$bench_exe" enum 5 >"$logs/enum.txt" || kit_die "the enum run failed (see $logs/enum.txt)"
stop_sim

# One byte per Update, computed: the host takes 10 bytes/s while the device
# sends rate x L bytes/s (L = bytes per line, 9 for "V:1234.5\n" as sent here
# and for a real "V:140.0\n" within one byte). Faster than 10 bytes/s, the
# queue grows and the line shown after T seconds left the device at
# 10*T/(rate*L) seconds: its age is T*(1 - 10/(rate*L)).
line_len=9
echo
echo "THC plug-in benchmark: Update at 10 Hz for $seconds s per rate, thcsim --stamp on $port under Wine"
echo "hold = time one Update call holds the host (QueryPerformanceCounter around the call)"
echo "age  = how old the line is whose voltage DRO 1000 shows, sampled right after each Update"
echo
printf '%-10s %-7s | %-27s | %-28s | %s\n' "telemetry" "lines" "hold (ms)" "age of DRO 1000 (ms)" "one byte per Update"
printf '%-10s %-7s | %8s %8s %9s | %9s %8s %9s | %s\n' "lines/s" "shown" "median" "p99" "worst" "after ${seconds}s" "median" "worst" "age after ${seconds}s (computed)"
for rate in $rates; do
    f=${res[$rate]}
    if [ "$rate" = 0 ]; then
        # Nothing sent, nothing shown: only the hold time means something.
        printf '%-10s %-7s | %8s %8s %9s | %9s %8s %9s | %s\n' "silent" "$(value lines "$f")" \
            "$(value hold_median_ms "$f")" "$(value hold_p99_ms "$f")" "$(value hold_worst_ms "$f")" - - - -
        continue
    fi
    one=$(awk -v r="$rate" -v l="$line_len" -v t="$seconds" 'BEGIN {
        b = r * l; if (b <= 10) printf "%.0f ms", 1000 * l / 10; else printf "%.1f s", t * (1 - 10 / b) }')
    printf '%-10s %-7s | %8s %8s %9s | %9s %8s %9s | %s\n' "$rate" "$(value lines "$f")" \
        "$(value hold_median_ms "$f")" "$(value hold_p99_ms "$f")" "$(value hold_worst_ms "$f")" \
        "$(value age_final_ms "$f")" "$(value age_median_ms "$f")" "$(value age_worst_ms "$f")" "$one"
done
if [ -n "$log_rates" ]; then
    echo
    echo "the same with the cut log on (ArcLog), beside the run with it off:"
    printf '%-10s | %-27s | %-27s | %s\n' "lines/s" "hold, log off (ms)" "hold, log on (ms)" "rows logged"
    printf '%-10s | %8s %8s %9s | %8s %8s %9s |\n' "" "median" "p99" "worst" "median" "p99" "worst"
    for rate in $log_rates; do
        off=${res[$rate]:-} on=${res_log[$rate]}
        name=$rate
        [ "$rate" = 0 ] && name=silent
        printf '%-10s | %8s %8s %9s | %8s %8s %9s | %s\n' "$name" \
            "$( [ -n "$off" ] && value hold_median_ms "$off" || echo -)" \
            "$( [ -n "$off" ] && value hold_p99_ms "$off" || echo -)" \
            "$( [ -n "$off" ] && value hold_worst_ms "$off" || echo -)" \
            "$(value hold_median_ms "$on")" "$(value hold_p99_ms "$on")" "$(value hold_worst_ms "$on")" \
            "$(grep -c '^[0-9]*,[^,]*,[0-9]' "$logs/arclog-$rate.csv" 2>/dev/null || true)"
    done
fi
if [ "$outage" != 0 ]; then
    f="$logs/outage.txt"
    echo
    echo "AutoConectar on, $port removed for $outage s and brought back (thcsim at 50 lines/s):"
    echo "the outage runs from the Update in which the plug-in closed its link to the one that"
    echo "sent the CFG lines on the next (as the host's spy on its serial calls sees them)"
    printf '%-22s | %8s %9s | %s\n' "hold (ms)" "median" "worst" "Updates"
    printf '%-22s | %8s %9s | %s\n' "whole run" "$(value hold_median_ms "$f")" \
        "$(value hold_worst_ms "$f")" "$(value updates "$f")"
    for part in before outage after; do
        printf '%-22s | %8s %9s | %s\n' "$part" "$(value ${part}_median_ms "$f")" \
            "$(value ${part}_worst_ms "$f")" "$(value ${part}_updates "$f")"
    done
    printf 'drops %s, the first at %s s; reconnections %s, the first at %s s; status at the end "%s"\n' \
        "$(value drops "$f")" "$(value drop_at_s "$f")" "$(value reconnects "$f")" \
        "$(value back_at_s "$f")" "$(value status_end "$f")"
    printf '%s lines reached DRO 1000 in the 20 Updates after\n' "$(value lines_after "$f")"
    echo "the slowest Updates (seconds from the start; the port went at about 3 s):"
    sed -n 's/^slow_[0-9]*=/  /p' "$f" | tr -d '\r'
fi
echo
printf 'enumPorts (COM1..COM256, %s runs): median %s ms, worst %s ms; listed: %s\n' \
    "$(value enum_runs "$logs/enum.txt")" "$(value enum_median_ms "$logs/enum.txt")" \
    "$(value enum_worst_ms "$logs/enum.txt")" "$(value enum_ports "$logs/enum.txt")"
if [ -n "$rates" ]; then
    printf 'opening the link window (creation and enumPorts): %s ms at the %s lines/s run\n' \
        "$(value window_ms "${res[${rates%% *}]}")" "${rates%% *}"
fi
