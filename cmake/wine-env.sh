# Sourced by the scripts that run Windows programs: one scratch Wine prefix and
# one Xvfb display per test run, kept in $THC_WINE_DIR (never ~/.wine).
#   wine_session_start  fresh prefix, X display, a persistent wineserver
#   wine_env_load       export what `wine` needs to use that session
#   wine_session_stop   stop the wineserver and the display

: "${THC_WINE_DIR:=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/wine}"
export THC_WINE_DIR

wine_env_load() {
    export WINEPREFIX="$THC_WINE_DIR/prefix"
    export WINEDEBUG=-all
    # No Mono/Gecko install dialogs in a scratch prefix.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    if [ -f "$THC_WINE_DIR/display" ]; then
        DISPLAY=":$(cat "$THC_WINE_DIR/display")"
        export DISPLAY
    fi
}

wine_session_start() {
    wine_session_stop
    mkdir -p "$THC_WINE_DIR"
    rm -rf "$THC_WINE_DIR/prefix" "$THC_WINE_DIR/display"
    # The display must exist before the prefix is made, or windows fail later.
    Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp \
        3>"$THC_WINE_DIR/display.tmp" >/dev/null 2>&1 &
    echo $! >"$THC_WINE_DIR/xvfb.pid"
    local i
    for i in $(seq 100); do
        [ -s "$THC_WINE_DIR/display.tmp" ] && break
        sleep 0.1
    done
    tr -d '\n' <"$THC_WINE_DIR/display.tmp" >"$THC_WINE_DIR/display"
    rm -f "$THC_WINE_DIR/display.tmp"
    wine_env_load
    mkdir -p "$WINEPREFIX"
    # A wineserver that stays up makes each later Wine start ~0.1 s. Its own
    # diagnostics (object dumps when a device goes away) go to a log file,
    # not into the test output.
    wineserver -p >"$THC_WINE_DIR/wineserver.log" 2>&1
    wineboot -i >/dev/null 2>&1 || true
}

wine_session_stop() {
    if [ -d "$THC_WINE_DIR/prefix" ]; then
        WINEPREFIX="$THC_WINE_DIR/prefix" wineserver -k 2>/dev/null || true
    fi
    if [ -f "$THC_WINE_DIR/xvfb.pid" ]; then
        kill "$(cat "$THC_WINE_DIR/xvfb.pid")" 2>/dev/null || true
        rm -f "$THC_WINE_DIR/xvfb.pid"
    fi
}
