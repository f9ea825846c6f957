#!/usr/bin/env bash
# Makes the Debian package of a finished build: taviron_<version>_<arch>.deb.
# Usage: scripts/package.sh [OUTDIR]   (BUILD_DIR selects the build tree, default build/)
# Run scripts/setup.sh first; this script builds nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=$(realpath -m "${BUILD_DIR:-build}")
OUT_DIR=$(realpath -m "${1:-out}")

fail() { echo "package: $*" >&2; exit 1; }

[ -f "$BUILD_DIR/CMakeCache.txt" ] || fail "no build in $BUILD_DIR: run scripts/setup.sh first"
for exe in taviron taviron-cli taviron-synth; do
  [ -x "$BUILD_DIR/bin/$exe" ] || fail "$BUILD_DIR/bin/$exe is missing: build first (scripts/setup.sh)"
done
[ -d "$BUILD_DIR/bin/Images" ] || fail "the sample images are missing in $BUILD_DIR/bin: build first"
for tool in dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup.sh"
done

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_DIR/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $BUILD_DIR/CMakeCache.txt"
arch=$(dpkg --print-architecture)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/root"

DESTDIR="$root" cmake --install "$BUILD_DIR" --prefix /usr >/dev/null
strip --strip-unneeded "$root"/usr/bin/*
find "$root/usr/share/man" -type f -name '*.1' -exec gzip -9n {} +

desktop-file-validate "$root/usr/share/applications/org.taviron.Taviron.desktop"
appstreamcli validate --no-net --pedantic --explain "$root/usr/share/metainfo/org.taviron.Taviron.metainfo.xml" \
  >"$work/appstream.log" 2>&1 || { cat "$work/appstream.log" >&2; fail "AppStream metadata invalid"; }

# Shared-library dependencies of the programs, plus what they load at run time: the Qt platform
# plugins, the SQLite driver and the report fonts.
mkdir -p "$work/shlibs/debian"
printf 'Source: taviron\n\nPackage: taviron\nArchitecture: any\n' >"$work/shlibs/debian/control"
shlibs=$(cd "$work/shlibs" && dpkg-shlibdeps -O "$root"/usr/bin/* 2>/dev/null |
         sed -n 's/^shlibs:Depends=//p')
[ -n "$shlibs" ] || fail "dpkg-shlibdeps found no dependencies"
depends="$shlibs, qt6-qpa-plugins, libqt6sql6-sqlite, fonts-liberation2, fonts-dejavu-core"

size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
mkdir -p "$root/DEBIAN"
cat >"$root/DEBIAN/control" <<CONTROL
Package: taviron
Version: $version
Architecture: $arch
Maintainer: TAVIRON developers <developers@taviron.invalid>
Installed-Size: $size
Depends: $depends
Section: graphics
Priority: optional
Description: measures the halftone of flexographic printing forms
 TAVIRON measures LAMS masks, flexographic plates and films with a USB
 microscope camera: dot area, screen ruling and angle, edge factor, dot sizes
 and diameters, line widths, pattern frequencies, surface cells and multibeam
 stripes. Results go to statistics, PDF reports, a measurement database and a
 TCP server. taviron-cli measures image files from the command line.
CONTROL

mkdir -p "$OUT_DIR"
deb="$OUT_DIR/taviron_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
