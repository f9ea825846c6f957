#!/bin/bash
# Whole-process times as users meet them: one taviron-cli call per file (info, and measure with
# each page's main run over the sample images) and the window's start to its first painted frame
# (offscreen, or under Xvfb with XVFB=1; WINDOW=0 leaves the window out). Each is run RUNS
# times; prints the median wall time, CPU time (user + system) and peak memory (maximum resident
# set).
#
#   bench/process_times.sh [BUILD_DIR [RUNS]]      (defaults: build, 10)
set -euo pipefail

build=${1:-build}
runs=${2:-10}
bin=$build/bin
cli=$bin/taviron-cli
gui=$bin/taviron
images=$bin/Images
[ -x /usr/bin/time ] || { echo "process_times.sh: /usr/bin/time is missing (package time)" >&2; exit 1; }
[ -x "$cli" ] || { echo "process_times.sh: $cli is missing: build taviron-cli" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# A fresh program folder, so that no setting of an earlier run changes the next.
home=$tmp/home
mkdir -p "$home"
cp -r "$bin/LANGUAGE" "$home/"

# time_it NAME COMMAND...: RUNS runs, then one line of medians.
time_it() {
    local name=$1
    shift
    : >"$tmp/times"
    for _ in $(seq "$runs"); do
        if ! /usr/bin/time -f "%e %U %S %M" -a -o "$tmp/times" "$@" >/dev/null 2>"$tmp/err"; then
            echo "process_times.sh: $name failed:" >&2
            cat "$tmp/err" >&2
            return 1
        fi
    done
    awk -v name="$name" '
        { wall[NR] = $1 * 1000; cpu[NR] = ($2 + $3) * 1000; mem[NR] = $4 / 1024 }
        function median(a, n,   i, j, t) {
            for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) {
                t = a[j]; a[j] = a[j - 1]; a[j - 1] = t
            }
            return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
        }
        END { printf "%-40s %8.0f %8.0f %8.1f\n", name, median(wall, NR), median(cpu, NR), median(mem, NR) }
    ' "$tmp/times"
}

printf "%-40s %8s %8s %8s   (median of %d)\n" "process" "wall ms" "CPU ms" "peak MB" "$runs"
m=("$cli" --home "$home" measure --run)
time_it "info LAMS" "$cli" --home "$home" info "$images/LAMS_60Lcm_20pct.TVN"
time_it "measure LAMS AnalyzeMaskbtn" "${m[@]}" AnalyzeMaskbtn "$images/LAMS_60Lcm_20pct.TVN"
time_it "measure LAMS .NBR AnalyzeMaskbtn" "${m[@]}" AnalyzeMaskbtn "$images/LAMS_60Lcm_20pct.NBR"
time_it "measure Lines AutoLine" "${m[@]}" AutoLine "$images/LAMS_Lines_100um_30um.TVN"
time_it "measure Plate AnalyzePlateBtn" "${m[@]}" AnalyzePlateBtn "$images/Plate_54Lcm_40pct.TVN"
time_it "measure Structure AnalyzeStructurebtn" "${m[@]}" AnalyzeStructurebtn \
    "$images/Structure_Cells_18um_45deg.TVN"
time_it "measure Multibeam StructureStreifen" "${m[@]}" StructureStreifen \
    "$images/Structure_Multibeam_60um.TVN"
time_it "measure Film AnalyzeFilmbtn" "${m[@]}" AnalyzeFilmbtn "$images/Film_70Lcm_50pct.TVN"
time_it "measure Calibration CalTargetbtn" "${m[@]}" CalTargetbtn --page Calibration \
    "$images/Calibration_50Lcm_9.5pct.TVN"
time_it "capture --camera sim" "$cli" --home "$home" capture --camera sim --out "$tmp/cap.TVN"
time_it "report LAMS AnalyzeMaskbtn" "$cli" --home "$home" report --run AnalyzeMaskbtn \
    --out "$tmp/report.pdf" "$images/LAMS_60Lcm_20pct.TVN"

if [ -x "$gui" ] && [ "${WINDOW:-1}" = 1 ]; then
    export TAVIRON_EXIT_AFTER_FIRST_PAINT=1
    if [ "${XVFB:-0}" = 1 ]; then
        time_it "window start to first paint (Xvfb)" timeout 60 xvfb-run -a "$gui" --home "$home"
    else
        time_it "window start to first paint" timeout 60 env QT_QPA_PLATFORM=offscreen "$gui" --home "$home"
    fi
    unset TAVIRON_EXIT_AFTER_FIRST_PAINT
fi
