# Sourced by the scripts that run Windows programs: one scratch Wine session
# per test run, kept in $THC_WINE_DIR (never ~/.wine): an Xvfb display and
#   prefix     64-bit programs (the installer), the machine's own Wine
#   prefix32   32-bit programs (the plug-in and its hosts): the machine's own
#              Wine when it runs 32-bit programs, else the 32-bit test bed
#              (cmake/testbed.sh)
# Each prefix has a persistent wineserver, so a later Wine start is quick.
#   wine_session_start   fresh prefixes, X display, wineservers
#   wine_env_load        export what `wine` needs for 64-bit programs
#   wine32_env_load      the same for 32-bit ones; run them with wine32-run.sh
#   wine_session_stop    stop the wineservers and the display

wine_env_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
: "${THC_WINE_DIR:=$(cd "$wine_env_here/.." && pwd)/build/wine}"
export THC_WINE_DIR
. "$wine_env_here/testbed.sh"

wine_common_env() {
    export WINEDEBUG=-all
    # No Mono/Gecko install dialogs in a scratch prefix.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    if [ -f "$THC_WINE_DIR/display" ]; then
        DISPLAY=":$(cat "$THC_WINE_DIR/display")"
        export DISPLAY
    fi
}

wine_env_load() {
    export WINEPREFIX="$THC_WINE_DIR/prefix"
    wine_common_env
}

# A Linux path as Windows programs under Wine see it, through drive Z:.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# Where 32-bit programs run: "host" or "testbed", chosen at session start.
wine32_kind() { cat "$THC_WINE_DIR/wine32" 2>/dev/null || echo none; }

wine32_env_load() {
    if [ "$(wine32_kind)" = host ]; then
        export WINEPREFIX="$THC_WINE_DIR/prefix"
    else
        export WINEPREFIX="$THC_WINE_DIR/prefix32"
    fi
    wine_common_env
}

# wine32 PROGRAM [ARGS]: a Wine command (wine, wineserver, wineboot) for the
# 32-bit side, wherever it runs.
wine32() {
    local cmd=$1; shift
    if [ "$(wine32_kind)" = host ]; then
        "$cmd" "$@"
    else
        [ "$cmd" = wineboot ] && set -- /usr/lib/wine/wine wineboot "$@" || set -- "/usr/lib/wine/$cmd" "$@"
        "$wine_env_here/testbed-run.sh" "$@"
    fi
}

wine_session_start() {
    wine_session_stop
    mkdir -p "$THC_WINE_DIR"
    rm -rf "$THC_WINE_DIR/prefix" "$THC_WINE_DIR/prefix32" "$THC_WINE_DIR/display" "$THC_WINE_DIR/wine32"
    # The display must exist before a prefix is made, or windows fail later.
    Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp \
        3>"$THC_WINE_DIR/display.tmp" >/dev/null 2>&1 &
    echo $! >"$THC_WINE_DIR/xvfb.pid"
    # It names its display once it listens; a minute is only a guard.
    local i
    for i in $(seq 600); do
        [ -s "$THC_WINE_DIR/display.tmp" ] && break
        kill -0 "$(cat "$THC_WINE_DIR/xvfb.pid")" 2>/dev/null || kit_die "Xvfb ended before it named a display"
        [ "$i" = 600 ] && kit_die "Xvfb named no display in a minute"
        sleep 0.1
    done
    tr -d '\n' <"$THC_WINE_DIR/display.tmp" >"$THC_WINE_DIR/display"
    rm -f "$THC_WINE_DIR/display.tmp"
    (
        wine_env_load
        mkdir -p "$WINEPREFIX"
        # Its own diagnostics (object dumps when a device goes away) go to a
        # log file, not into the test output.
        wineserver -p >"$THC_WINE_DIR/wineserver.log" 2>&1
        wineboot -i >/dev/null 2>&1 || true
        wine_draw_frames wine
    )
    wine32_session_start
}

# No window manager runs on the display: Wine draws the windows' frames and
# captions itself, so a picture of a window shows them as the operator sees
# them (docs/link-window.png). Run inside the prefix's environment.
wine_draw_frames() { # wine command
    "$@" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1 || true
}

# 32-bit programs: the machine's own Wine if it passes the probe (a 32-bit
# program that makes a combo box and reads text metrics), else the test bed,
# which must pass the same probe.
wine32_session_start() {
    local probe=$THC_BUILD/win32/tests/testbed/wine_probe.exe out
    [ -f "$probe" ] || kit_die "$probe is missing: build first"
    if command -v wine >/dev/null &&
       out=$(wine_env_load; wine "$probe" 2>&1) && [ "${out#ok}" != "$out" ]; then
        echo host >"$THC_WINE_DIR/wine32"
        kit_say "32-bit programs run on this machine's Wine ($out)"
        return 0
    fi
    testbed_ensure
    echo testbed >"$THC_WINE_DIR/wine32"
    (
        wine32_env_load
        mkdir -p "$WINEPREFIX"
        wine32 wineserver -p >"$THC_WINE_DIR/wineserver32.log" 2>&1
        wine32 wineboot -i >/dev/null 2>&1 || true
        wine_draw_frames wine32 wine
    )
    out=$(wine32_env_load; wine32 wine "$probe" 2>&1) && [ "${out#ok}" != "$out" ] ||
        kit_die "the 32-bit test bed cannot run the probe: $out"
    kit_say "32-bit programs run in the test bed $THC_TESTBED ($out)"
}

wine_session_stop() {
    if [ -d "$THC_WINE_DIR/prefix32" ] && [ -d "$THC_TESTBED/root" ]; then
        (wine32_env_load; wine32 wineserver -k) >/dev/null 2>&1 || true
    fi
    if [ -d "$THC_WINE_DIR/prefix" ]; then
        WINEPREFIX="$THC_WINE_DIR/prefix" wineserver -k 2>/dev/null || true
    fi
    if [ -f "$THC_WINE_DIR/xvfb.pid" ]; then
        kill "$(cat "$THC_WINE_DIR/xvfb.pid")" 2>/dev/null || true
        rm -f "$THC_WINE_DIR/xvfb.pid"
    fi
}
