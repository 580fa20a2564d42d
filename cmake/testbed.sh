# Sourced by cmake/wine-env.sh: the 32-bit test bed, where the shipped 32-bit
# plug-in and the 32-bit test programs run (see testbed-recipe.sh).
#   THC_TESTBED   its folder; outside the checkout, so every clone shares one
#                 (default ~/.cache/thc-kit/testbed32)
#   testbed_ensure   make it, or make it anew when the recipe changed
#   testbed_mirror   the Debian mirror this machine's apt uses

: "${THC_TESTBED:=${XDG_CACHE_HOME:-$HOME/.cache}/thc-kit/testbed32}"
export THC_TESTBED
testbed_cmake=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# The first Debian mirror of apt's own sources (one-line or deb822 form);
# THC_TESTBED_MIRROR chooses another.
testbed_mirror() {
    if [ -n "${THC_TESTBED_MIRROR:-}" ]; then echo "$THC_TESTBED_MIRROR"; return; fi
    {
        sed -n 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]\+\).*/\2/p' \
            /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null
        sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/*.sources 2>/dev/null | tr ' ' '\n'
    } | grep -E '^https?://' | grep -v -- '-security' | grep -E '/debian/?$' | head -n 1
}

testbed_recipe_id() { sha256sum "$testbed_cmake/testbed-recipe.sh" | cut -d' ' -f1; }

testbed_ensure() {
    local id; id=$(testbed_recipe_id)
    mkdir -p "$(dirname "$THC_TESTBED")"
    # One maker at a time; a second run waits and then finds it made.
    exec 8>"$THC_TESTBED.lock"
    flock 8
    if [ "$(cat "$THC_TESTBED/recipe" 2>/dev/null)" != "$id" ]; then
        local mirror; mirror=$(testbed_mirror)
        [ -n "$mirror" ] || { flock -u 8; kit_die "no Debian mirror found in apt's sources; set THC_TESTBED_MIRROR"; }
        kit_say "making the 32-bit test bed in $THC_TESTBED (once; about 2 minutes and 1 GB)"
        rm -rf "$THC_TESTBED.new"
        if ! "$testbed_cmake/testbed-recipe.sh" "$THC_TESTBED.new" "$mirror"; then
            flock -u 8
            kit_die "making the test bed failed (left for a look in $THC_TESTBED.new)"
        fi
        echo "$id" >"$THC_TESTBED.new/recipe"
        rm -rf "$THC_TESTBED"
        mv "$THC_TESTBED.new" "$THC_TESTBED"
    fi
    flock -u 8
    exec 8>&-
}

# Starts making the test bed in the background when it will surely be needed
# (no 32-bit Wine on the machine itself), so that it overlaps the build.
# testbed_ensure later waits for it through the lock.
testbed_prepare() {
    [ -x /usr/lib/wine/wine ] && return 0
    [ "$(cat "$THC_TESTBED/recipe" 2>/dev/null)" = "$(testbed_recipe_id)" ] && return 0
    (testbed_ensure) &
}
