# The main job of ./run.sh: the kit at work on this machine, without hardware.
# For now: the installer under Wine against a demo Mach3 folder.

kit_demo() {
    . "$THC_ROOT/cmake/wine-env.sh"
    THC_WINE_DIR="$THC_BUILD/demo-wine"
    export THC_WINE_DIR
    kit_say "preparing a scratch Wine prefix with a demo Mach3 folder (C:\\Mach3)"
    trap wine_session_stop EXIT
    wine_session_start
    local mach3="$WINEPREFIX/drive_c/Mach3"
    mkdir -p "$mach3"
    : >"$mach3/Mach3.exe"
    kit_say "running THCInstaller.exe"
    echo | wine "$THC_DIST/THCInstaller.exe" || true
    echo
    kit_say "installed into $mach3:"
    (cd "$mach3" && find . -type f | sort | sed 's/^/    /')
    kit_say "dist/ is ready: $THC_DIST (copy THCInstaller.exe to the shop's Windows PC and run it)"
}
