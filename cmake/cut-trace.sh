# The two pictures of one cut that ./run.sh draws and the README shows
# (docs/cut-trace.png, docs/cut-trace-pierce.png): thcplot of what the device
# sent (thcsim's --cut-log, thcsim-cut.csv) under what DRO $droArcVoltage
# showed (the plug-in's cut log, plugin-cut.csv); the whole cut, and the
# pierce drawn large. Needs the interface numbers (interface-numbers.sh)
# loaded.

# The pictures' names, without .svg or .png.
cut_trace_names="cut-trace cut-trace-pierce"

# cut_trace_svgs THCPLOT LOGS OUTDIR: draws OUTDIR/<name>.svg from the two
# logs in the folder LOGS. thcplot runs in LOGS, so the legend names the two
# files plainly.
cut_trace_svgs() {
    local plot logs=$2 out
    # thcplot runs in another folder: both paths made absolute first.
    plot=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") || return
    out=$(cd "$3" && pwd) || return
    (cd "$logs" &&
        "$plot" -o "$out/cut-trace.svg" \
            --title "One cut: the device (thcsim --cut) and DRO $droArcVoltage (the plug-in's cut log)" \
            thcsim-cut.csv plugin-cut.csv &&
        "$plot" -o "$out/cut-trace-pierce.svg" --from 0.6 --to 3.1 --height 420 \
            --title "The pierce and the settle: DRO $droArcVoltage follows the device one Update (100 ms) or less behind" \
            thcsim-cut.csv plugin-cut.csv)
}
