#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/, checks that clang's build of the quick
# PNG reader decodes exactly as libpng does, and runs a short seeded session of every target.
# Fails on any crash, leak, sanitizer report or hang. Usage:
#   scripts/fuzz.sh            # FUZZ_SECONDS (default 45) per target
#   FUZZ_SECONDS=600 scripts/fuzz.sh
# The corpus grows in build-fuzz/corpus/<target> from run to run; crashes land in
# build-fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_PER_TARGET=${FUZZ_SECONDS:-45}
DIR=${FUZZ_BUILD_DIR:-build-fuzz}
command -v clang++ >/dev/null || { echo "fuzz: clang++ is missing (scripts/setup.sh installs it)"; exit 1; }

CC=clang CXX=clang++ cmake -S . -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVIRON_FUZZ=ON -DTAVIRON_BUILD_GUI=OFF -DTAVIRON_BUILD_BENCH=OFF -DTAVIRON_BUILD_TESTS=OFF >/dev/null
targets=(fuzz_image_readers fuzz_text_readers fuzz_server_lines)
cmake --build "$DIR" --parallel "$(nproc)" --target "${targets[@]}" fuzz_make_seeds fuzz_png_identity

# clang's build of the quick PNG road against libpng, byte for byte: the sample images of the
# program folder (when the main build laid them out) and a table of PNGs.
shopt -s nullglob
"$DIR"/bin/fuzz_png_identity build/bin/Images/*.TVN build/bin/Images/*.NBR build/bin/Images/*.PNG

seeds="$DIR/seeds"
rm -rf "$seeds"
"$DIR"/bin/fuzz_make_seeds "$seeds"
for f in data/LANGUAGE/*.txt; do
  { printf '\x01'; cat "$f"; } > "$seeds/text/lang_$(basename "$f" .txt)"
done

declare -A seed_dir=([fuzz_image_readers]=images [fuzz_text_readers]=text [fuzz_server_lines]=lines)
declare -A extra=([fuzz_image_readers]="-dict=fuzz/image_readers.dict")
mkdir -p "$DIR/crashes"
total=0
for t in "${targets[@]}"; do
  corpus="$DIR/corpus/$t"
  mkdir -p "$corpus"
  log="$DIR/$t.log"
  echo "fuzz: $t for ${SECONDS_PER_TARGET}s"
  if ! "$DIR/bin/$t" ${extra[$t]:-} -max_total_time="$SECONDS_PER_TARGET" -timeout=20 \
      -rss_limit_mb=3072 -print_final_stats=1 -artifact_prefix="$DIR/crashes/$t-" \
      "$corpus" "$seeds/${seed_dir[$t]}" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz: $t FAILED (input in $DIR/crashes/)"
    exit 1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  total=$((total + runs))
  echo "fuzz: $t ok, $runs executions"
done
echo "fuzz: all targets ok, $total executions"
