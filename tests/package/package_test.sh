#!/usr/bin/env bash
# Builds the Debian package of the build tree, unpacks it into a scratch root and runs the
# installed command-line tool there on a shipped sample image, as a user would after installing.
# Usage: package_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Without a build the script says so and makes nothing.
if BUILD_DIR="$work/no-build" "$src/scripts/package.sh" "$work/none" 2>"$work/err"; then
  fail "package.sh succeeded without a build"
fi
grep -q "no build in" "$work/err" || fail "no clear message without a build: $(cat "$work/err")"
[ ! -e "$work/none" ] || fail "package.sh wrote output without a build"

deb=$(BUILD_DIR="$build" "$src/scripts/package.sh" "$work/out")
[ -f "$deb" ] || fail "no package at '$deb'"
case "$(basename "$deb")" in taviron_*_"$(dpkg --print-architecture)".deb) ;;
  *) fail "unexpected package name $(basename "$deb")" ;; esac

dpkg-deb -f "$deb" Depends | grep -q "libqt6core6" || fail "Depends lacks the Qt core library"
root="$work/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/taviron usr/bin/taviron-cli usr/bin/taviron-synth \
         usr/share/applications/org.taviron.Taviron.desktop \
         usr/share/metainfo/org.taviron.Taviron.metainfo.xml \
         usr/share/icons/hicolor/48x48/apps/taviron.png \
         usr/share/icons/hicolor/scalable/apps/taviron.svg \
         usr/share/man/man1/taviron-cli.1.gz usr/share/man/man1/taviron-synth.1.gz \
         usr/share/taviron/LANGUAGE/English.txt usr/share/taviron/LANGUAGE/German.txt \
         usr/share/doc/taviron/copyright; do
  [ -e "$root/$f" ] || fail "package lacks /$f"
done
sample="$root/usr/share/taviron/Images/LAMS_60Lcm_20pct.TVN"
[ -f "$sample" ] || fail "package lacks the LAMS sample image"
if ls "$root/usr/share/taviron/Images/"*.json >/dev/null 2>&1; then
  fail "the truth files of the sample images are shipped"
fi

# A fresh user: the per-user program folder is filled from /usr/share/taviron on first use.
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
unset TAVIRON_HOME
mkdir -p "$HOME"
"$root/usr/bin/taviron-cli" --help | grep -q "usage: taviron-cli" || fail "taviron-cli --help"
line=$("$root/usr/bin/taviron-cli" measure --run AnalyzeMaskbtn "$sample")
# The result line of a LAMS dot measurement: type letter D, then tab-separated values.
[[ "$line" == D$'\t'* ]] || fail "unexpected result line: $line"
area=$(cut -f2 <<<"$line")
awk -v a="$area" 'BEGIN { exit !(a > 15 && a < 25) }' || fail "dot area $area far from 20 %"
find "$XDG_DATA_HOME" -name English.txt | grep -q . || fail "per-user program folder not filled"
echo "package ok: $(basename "$deb")"
