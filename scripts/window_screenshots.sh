#!/usr/bin/env bash
# Pictures of every window at 1920 x 1080 and 1366 x 768 under a virtual X server, in a scratch
# copy of the build's program folder (with a stored measurement and a written report).
# Usage: scripts/window_screenshots.sh [OUTDIR]   (BUILD_DIR selects the build tree)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=$(realpath "${BUILD_DIR:-build}")
OUT=$(realpath -m "${1:-out/windows}")
tool="$BUILD_DIR/tools/taviron-window-shots"
[ -x "$tool" ] || { echo "window_screenshots: $tool is missing: build first" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "window_screenshots: xvfb-run is missing: run scripts/setup.sh" >&2; exit 1; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cp -r "$BUILD_DIR/bin/LANGUAGE" "$BUILD_DIR/bin/Images" "$home/"
sample="$home/Images/LAMS_60Lcm_20pct.TVN"
cli="$BUILD_DIR/bin/taviron-cli"
QT_QPA_PLATFORM=offscreen "$cli" --home "$home" measure --run AnalyzeMaskbtn --store --job J1 "$sample" >/dev/null
QT_QPA_PLATFORM=offscreen "$cli" --home "$home" report --run AnalyzeMaskbtn --job J1 "$sample" >/dev/null
for size in 1920x1080 1366x768; do
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 ${size}x24" "$tool" "$home" "$OUT/$size"
done
echo "$OUT"
