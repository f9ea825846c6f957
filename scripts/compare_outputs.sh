#!/bin/bash
# Runs every page's measuring runs over the sample images with two command-line tools (or one
# tool under two environments) and requires byte-identical output: result line, JSON, overlay
# PNG, error text and exit status. Each run is its own process, as a user's script calls it.
#
#   scripts/compare_outputs.sh CLI_A CLI_B [IMAGES_DIR]
#
# ENV_A and ENV_B (optional) hold "NAME=VALUE ..." set for the runs of CLI_A and CLI_B, e.g.
# ENV_A=TAVIRON_POISON_PLANES=00 ENV_B=TAVIRON_POISON_PLANES=A5 to run one tool with two fills
# of new plane storage. Prints one line per difference; exit status 1 when anything differs.
set -euo pipefail

cli_a=$1
cli_b=$2
images=${3:-$(dirname "$cli_b")/Images}
for t in "$cli_a" "$cli_b"; do
    [ -x "$t" ] || { echo "compare_outputs.sh: $t is not an executable" >&2; exit 2; }
done
[ -d "$images" ] || { echo "compare_outputs.sh: no image folder $images" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Both tools read the same, freshly copied program folder, so neither sees the other's settings.
home_a=$work/home-a
home_b=$work/home-b
for h in "$home_a" "$home_b"; do
    mkdir -p "$h"
    cp -r "$(dirname "$cli_b")/LANGUAGE" "$h/"
done

# file | run and options (one line per process)
runs() {
    cat <<'TABLE'
LAMS_60Lcm_20pct.TVN|AnalyzeMaskbtn
LAMS_60Lcm_20pct.TVN|AnalyzeMaskbtn --units 1 --digits 3
LAMS_60Lcm_20pct.TVN|AnalyzeMaskStruct
LAMS_60Lcm_20pct.TVN|AnalyzeMaskStruct --annotation area
LAMS_60Lcm_20pct.TVN|AutoLine
LAMS_60Lcm_20pct.TVN|LineBtn --line 300,500,900,520
LAMS_60Lcm_20pct.NBR|AnalyzeMaskbtn
LAMS_Lines_100um_30um.TVN|AutoLine
LAMS_Lines_100um_30um.TVN|LineBtn --line 200,512,1000,512
Plate_54Lcm_40pct.TVN|AnalyzePlateBtn
Plate_54Lcm_40pct.TVN|AnalyzePlateBtn --alternative 2
Plate_54Lcm_40pct.TVN|DotAnalyze2TH
Plate_54Lcm_40pct.TVN|DotNXPixel
Plate_54Lcm_40pct.TVN|FLinebtn --line 300,400,900,420
Plate_54Lcm_40pct.TVN|KodakDotbtn
Plate_54Lcm_40pct.TVN|KodakDotbtn --size-limit 40 --contrast 10
Structure_Cells_18um_45deg.TVN|AnalyzeStructurebtn
Structure_Cells_18um_45deg.TVN|StructAutoLine
Structure_Multibeam_60um.TVN|StructureStreifen
Structure_Multibeam_60um.TVN|StructAutoLine
Film_70Lcm_50pct.TVN|AnalyzeFilmbtn
Film_70Lcm_50pct.TVN|AnalyseKFilmbtn
Film_70Lcm_50pct.TVN|KFilmClusterbtn
Film_70Lcm_50pct.TVN|FilmLinebtn --line 300,500,900,520
Film_70Lcm_50pct.PNG|AnalyzeFilmbtn --page Film
Calibration_50Lcm_9.5pct.TVN|CalTargetbtn --page Calibration
Calibration_50Lcm_9.5pct.TVN|Calibbtn --screen 50 --page Calibration
Calibration_50Lcm_9.5pct.TVN|CalEdgebtn --page Calibration
TABLE
}

# run SIDE CLI HOME ENV N FILE ARGS...: output of one process in $work/SIDE/N.*
run_one() {
    local side=$1 cli=$2 home=$3 envs=$4 n=$5 file=$6
    shift 6
    local out=$work/$side/$n
    mkdir -p "$work/$side"
    local status=0
    # shellcheck disable=SC2086
    env $envs "$cli" --home "$home" measure "$@" --overlay "$out.png" "$images/$file" \
        >"$out.line" 2>"$out.err" || status=$?
    echo "$status" >>"$out.line"
    # shellcheck disable=SC2086
    env $envs "$cli" --home "$home" measure "$@" --json "$images/$file" >"$out.json" \
        2>>"$out.err" || echo "exit $?" >>"$out.json"
    # The run-time folder warning of QStandardPaths depends on the environment, not the tool.
    sed -i '/^QStandardPaths:/d' "$out.err"
}

differences=0
n=0
while IFS='|' read -r file args; do
    n=$((n + 1))
    # shellcheck disable=SC2086
    run_one a "$cli_a" "$home_a" "${ENV_A:-}" "$n" "$file" --run $args
    # shellcheck disable=SC2086
    run_one b "$cli_b" "$home_b" "${ENV_B:-}" "$n" "$file" --run $args
    for kind in line json err png; do
        fa=$work/a/$n.$kind
        fb=$work/b/$n.$kind
        if [ -e "$fa" ] || [ -e "$fb" ]; then
            if ! cmp -s "$fa" "$fb"; then
                echo "differs: $file --run $args ($kind)"
                differences=$((differences + 1))
            fi
        fi
    done
done < <(runs)
# The JSON names the file; both sides name the same one, so a difference there is real.
echo "$n runs compared, $differences differences"
[ "$differences" -eq 0 ]
