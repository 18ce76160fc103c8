#!/usr/bin/env bash
# The manual's screenshots, taken of the program's real windows: builds what it needs, lays out
# a fresh demo installation (the setup program's unattended mode and the sample basket, as
# scripts/run-demo.sh does), and runs marqelo-manual-shots on an invisible screen
# (offscreen, 1280 x 900), which logs in, goes the daily path and opens the administrators'
# windows. The pictures go to docs/manual/images/ (or $1), shrunk losslessly when optipng is there.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MARQELO_BUILD_DIR:-$root/build}"
out="${1:-$root/docs/manual/images}"
if [ "${MARQELO_SHOTS_NO_BUILD:-}" != 1 ]; then
  cmake --build "$build" -j4 --target marqelo-run marqelo-manual-shots movrel wrindo textpad marqelo-decode
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
demo="$work/demo"
mkdir -p "$demo"
pwfile="$work/password"
( umask 077; head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 12 > "$pwfile" )
# Today's date as the archive's start, so that the windows show a plausible day.
"$build/bin/marqelo-setup" --unattended --medium "$build/medium" --target "$demo" \
  --start-date "$(date +%-d/%-m/%Y)" --admin-password-file "$pwfile" >/dev/null
# The programs the installation starts (the copy program above all) are the ones just built.
bin="$build/bin"
movrel2=movrel2
[ -x "$bin/movrel2" ] || movrel2=movrel
for pair in marqelo-decode:marqelo-decode wrindo:wrindo COM/movrel:movrel "COM/movrel2:$movrel2" COM/textpad:textpad; do
  cp "$bin/${pair#*:}" "$demo/${pair%%:*}"
  chmod 755 "$demo/${pair%%:*}"
done
"$bin/marqelo-demo-basket" --home "$demo" >/dev/null

mkdir -p "$out"
rm -f "$out"/*.png
cd "$demo"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  QT_QPA_PLATFORM="offscreen:configfile=$root/tests/data/screen-1280x900.json" LANG=ar_SA.UTF-8 \
  "$bin/marqelo-manual-shots" --home "$demo" --password-file "$pwfile" --out "$out"
if command -v optipng >/dev/null; then
  optipng -quiet -o2 -strip all "$out"/*.png
fi
ls -l "$out"
