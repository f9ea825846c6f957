#!/bin/sh
# Batch timing of "taviron-cli measure": renders COUNT LAMS containers of known truth (once; they
# are kept in DIR for the next run) and measures them all in one command, as a user measures a
# folder. Prints the files per second (wall clock) and the CPU time per file.
#
#   bench/batch_timing.sh [BUILD_DIR [COUNT [DIR]]]     (defaults: build, 40, BUILD_DIR/batch-timing)
set -eu

build=${1:-build}
count=${2:-40}
dir=${3:-$build/batch-timing}
cli=$build/bin/taviron-cli
synth=$build/bin/taviron-synth
for t in "$cli" "$synth"; do
    if [ ! -x "$t" ]; then
        echo "batch_timing.sh: $t is missing: build the targets taviron-cli and taviron-synth" >&2
        exit 1
    fi
done

mkdir -p "$dir"
i=0
while [ "$i" -lt "$count" ]; do
    f=$dir/lams_$i.TVN
    if [ ! -s "$f" ]; then
        # Rulings 50..89 L/cm, areas 10..49 %, angles 0..75 degrees: a mixed day's work.
        "$synth" render "$f" --kind screen --material lams --page lams \
            --ruling $((50 + i)) --area $((10 + i % 40)) --angle $((i * 15 % 90)) \
            --blur 1.2 --seed $((1000 + i)) >/dev/null
    fi
    i=$((i + 1))
done

files=$(i=0; while [ "$i" -lt "$count" ]; do echo "$dir/lams_$i.TVN"; i=$((i + 1)); done)
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# shellcheck disable=SC2086
/usr/bin/time -f "%e %U %S" -o "$out.time" "$cli" measure --run AnalyzeMaskbtn $files \
    >"$out" 2>/dev/null
lines=$(wc -l <"$out")
read -r wall user sys <"$out.time"
rm -f "$out.time"
if [ "$lines" -ne "$count" ]; then
    echo "batch_timing.sh: $lines result lines for $count files" >&2
    exit 1
fi
awk -v n="$count" -v w="$wall" -v u="$user" -v s="$sys" -v c="$(nproc)" 'BEGIN {
    printf "%d containers on %d cores: %.2f s wall, %.1f files/s; CPU %.1f ms per file (user %.2f s, system %.2f s)\n",
        n, c, w, n / w, 1000 * (u + s) / n, u, s
}'
