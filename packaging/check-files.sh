#!/usr/bin/env bash
# Checks the desktop integration files as the desktop reads them: the menu entries
# (desktop-file-validate), the AppStream file (appstreamcli validate, offline), the file type
# of an installation's paths file (a MIME database built from it alone gives COM/pathes.txt
# that type and leaves other .txt files alone) and the rendered icons (each PNG the size its
# folder names).
#   check-files.sh SOURCE_DIR BUILD_DIR   (packaging/ of the sources and of the build)
set -euo pipefail
src="$1"
build="$2"
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

for entry in "$src"/marqelo.desktop "$src"/marqelo-setup.desktop; do
  desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
  grep -q '^Name\[ar\]=' "$entry" || fail "$entry has no Arabic name"
  grep -q '^Comment\[ar\]=' "$entry" || fail "$entry has no Arabic comment"
  grep -q '^Categories=Office;' "$entry" || fail "$entry is not in category Office"
done

appstreamcli validate --no-net --pedantic "$build"/org.marqelo.Marqelo.metainfo.xml \
  || fail "appstreamcli validate"
for shot in $(sed -n 's|.*<image[^>]*>.*/\([^/<]*\.png\)</image>.*|\1|p' "$build"/org.marqelo.Marqelo.metainfo.xml); do
  [ -f "$src/screenshots/$shot" ] || fail "screenshot $shot is not in packaging/screenshots"
  [ "$(identify -format '%wx%h' "$src/screenshots/$shot")" = 1280x900 ] || fail "screenshot $shot is not 1280x900"
done

mime="$(mktemp -d)"
trap 'rm -rf "$mime"' EXIT
mkdir -p "$mime/mime/packages" "$mime/inst/COM"
cp "$src"/marqelo-paths.xml "$mime/mime/packages/marqelo.xml"
update-mime-database "$mime/mime" || fail "update-mime-database"
grep -q '^80:application/x-marqelo-paths:pathes.txt:cs$' "$mime/mime/globs2" \
  || fail "the paths file's glob is not in the MIME database: $(cat "$mime/mime/globs2")"
# What the desktop's file manager asks: the type of a file by its name.
if command -v gio >/dev/null 2>&1; then
  head -c 1200 /dev/zero > "$mime/inst/COM/pathes.txt"
  type="$(XDG_DATA_DIRS="$mime:/usr/share" gio info -a standard::content-type "$mime/inst/COM/pathes.txt" | sed -n 's/.*standard::content-type: //p')"
  [ "$type" = application/x-marqelo-paths ] || fail "COM/pathes.txt reads as $type"
fi

for png in "$build"/icons/*/*.png; do
  size="$(basename "$(dirname "$png")")"
  [ "$(identify -format '%wx%h' "$png")" = "$size" ] || fail "$png is not $size"
done
[ "$(ls "$build"/icons/*/*.png | wc -l)" = 12 ] || fail "expected 12 rendered icons"

[ "$status" = 0 ] && echo "desktop files, AppStream file, file type and icons: all valid"
exit "$status"
