# Shared by run.sh and test.sh: install the toolchain, build the three trees,
# collect the deliverables in dist/.
#   THC_BUILD  build folder (default build/)   THC_DIST  deliverables (default dist/)
#   THC_WERROR=ON  warnings fail the build (./test.sh sets it)

THC_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
: "${THC_BUILD:=$THC_ROOT/build}"
: "${THC_DIST:=$THC_ROOT/dist}"
case "$THC_BUILD" in /*) ;; *) THC_BUILD=$THC_ROOT/$THC_BUILD ;; esac
case "$THC_DIST" in /*) ;; *) THC_DIST=$THC_ROOT/$THC_DIST ;; esac
: "${THC_WINE_DIR:=$THC_BUILD/wine}"
export THC_ROOT THC_BUILD THC_DIST THC_WINE_DIR

# Debian packages the kit needs. The machine's 64-bit Wine runs the installer;
# 32-bit programs run in the test bed that debootstrap makes (cmake/testbed.sh).
THC_PACKAGES="cmake ninja-build g++ clang libclang-rt-14-dev debootstrap
 g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
 wine wine64 xvfb x11-apps socat e2fsprogs googletest libgtest-dev libpng-dev libcairo2-dev
 imagemagick python3 libgdk-pixbuf-2.0-dev clang-format locales
 chromium chromium-driver python3-selenium"

kit_say() { printf '==> %s\n' "$*" >&2; }
kit_die() { printf 'error: %s\n' "$*" >&2; exit 1; }

# kit_timed LABEL COMMAND [ARGS...]: runs the command and says how long it took.
kit_timed() {
    local label=$1 start=$SECONDS; shift
    "$@"
    kit_say "$label: $((SECONDS - start)) s"
}

# Clears the variables that narrow or change what the test programs run
# (GoogleTest's GTEST_*, the plug-in's cut log limit), saying which.
kit_clear_test_env() {
    local v
    for v in $(compgen -e); do
        case "$v" in
            GTEST_* | THC_ARCLOG_MAX_BYTES)
                kit_say "ignoring $v=${!v} from the environment: the suite runs all of itself"
                unset "$v" ;;
        esac
    done
}

kit_install_deps() {
    local missing="" p
    for p in $THC_PACKAGES; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' \
            || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" != 0 ]; then
        kit_die "missing packages:$missing
run as root:  apt-get update && apt-get install -y --no-install-recommends$missing"
    fi
    kit_say "installing toolchain:$missing (takes a few minutes the first time)"
    mkdir -p "$THC_BUILD"
    local log=$THC_BUILD/apt.log
    apt-get update -qq >/dev/null || kit_die "apt-get update failed"
    # apt reports its progress on fd 3; the log keeps everything else.
    { DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        -o APT::Status-Fd=3 $missing 3>&1 >"$log" 2>&1 || echo "failed:$?"; } \
        | kit_apt_progress \
        || { tail -20 "$log" >&2; kit_die "apt-get install failed (log: $log)"; }
}

# One progress line, rewritten in place on a terminal, from apt's status
# lines ("dlstatus:pkg:percent:text" while downloading, "pmstatus:..." while
# installing). Fails when apt did ("failed:STATUS").
kit_apt_progress() {
    local kind pkg pct text phase status=0
    while IFS=: read -r kind pkg pct text; do
        case "$kind" in
            dlstatus) phase=downloading ;;
            pmstatus) phase=installing ;;
            failed) status=1; continue ;;
            *) continue ;;
        esac
        [ -t 2 ] && printf '\r    %s %3s%%  %-50.50s' "$phase" "${pct%%.*}" "$text" >&2
    done
    [ -t 2 ] && printf '\r%78s\r' '' >&2
    return $status
}

kit_cmake() { # tree [extra cmake args...]
    local tree=$1; shift
    cmake -S "$THC_ROOT" -B "$THC_BUILD/$tree" -G Ninja -DTHC_DIST_DIR="$THC_DIST" \
        -DTHC_WERROR="${THC_WERROR:-OFF}" "$@" >/dev/null \
        || kit_die "cmake configure of $tree failed"
    cmake --build "$THC_BUILD/$tree" || kit_die "build of $tree failed"
}

kit_build() {
    mkdir -p "$THC_BUILD" "$THC_DIST"
    kit_say "building native tools and tests"
    kit_timed "native tree" kit_cmake native -DTHC_WIN32_BUILD_DIR="$THC_BUILD/win32" -DTHC_WIN64_BUILD_DIR="$THC_BUILD/win64" \
        -DTHC_FUZZ_BUILD_DIR="$THC_BUILD/fuzz"
    kit_say "building the 32-bit plug-in, its test host, the demo and benchmark hosts"
    kit_timed "win32 tree" kit_cmake win32 -DCMAKE_TOOLCHAIN_FILE="$THC_ROOT/cmake/toolchain-mingw-i686.cmake"
    kit_say "building the installer and its Windows tests (and the plug-in for 64-bit, as a check)"
    kit_timed "win64 tree" kit_cmake win64 -DCMAKE_TOOLCHAIN_FILE="$THC_ROOT/cmake/toolchain-mingw-x86_64.cmake"
    kit_say "building the fuzz targets"
    kit_timed "fuzz tree" kit_cmake fuzz -DTHC_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    kit_check_dist
}

# The payload file names (THC_PLUGIN_NAME, THC_SCREENSET_NAME,
# THC_PROFILE_NAME) as the root CMakeLists.txt defines them; the native tree
# writes them out when it is configured.
kit_payload_names() {
    local names=$THC_BUILD/native/payload-names.sh
    [ -f "$names" ] || kit_die "$names missing: build first (./run.sh build)"
    . "$names"
}

# The interface map's user DRO and LED numbers under the map's names
# (droArcVoltage, ledProbe, ...), as the native tree's build writes them.
kit_interface_numbers() {
    local numbers=$THC_BUILD/native/interface-numbers.sh
    [ -f "$numbers" ] || kit_die "$numbers missing: build first (./run.sh build)"
    . "$numbers"
}

# Every tree lists the dist/ files it makes; all of them must be there.
kit_check_dist() {
    local tree f missing=""
    for tree in native win32 win64; do
        [ -f "$THC_BUILD/$tree/dist-files.txt" ] || kit_die "$THC_BUILD/$tree/dist-files.txt missing: the $tree tree was not configured"
        while IFS= read -r f; do
            [ -z "$f" ] || [ -f "$f" ] || missing="$missing
  $f"
        done <"$THC_BUILD/$tree/dist-files.txt"
    done
    [ -z "$missing" ] || kit_die "the build left deliverables missing:$missing"
}
