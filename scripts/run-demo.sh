#!/usr/bin/env bash
# The run command: installs dependencies, builds, lays out a demo installation with the
# setup program's unattended mode and starts Marqelo in it.
#   MARQELO_DEMO_DIR       where the demo installation goes (default: <repo>/demo)
#   MARQELO_DEMO_PASSWORD  MASTER's password for a new demo (default: a generated one)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh"

demo="${MARQELO_DEMO_DIR:-$root/demo}"
mkdir -p "$demo"
fresh=1
[ -f "$demo/DataBase/SUS.db" ] && fresh=0

password="${MARQELO_DEMO_PASSWORD:-}"
if [ -z "$password" ] && [ "$fresh" = 1 ]; then
  password="$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 12)"
fi

pwfile="$(mktemp)"
trap 'rm -f "$pwfile"' EXIT
chmod 600 "$pwfile"
printf '%s\n' "${password:-unused}" > "$pwfile"
"$root/build/bin/marqelo-setup" --unattended --medium "$root/build/medium" --target "$demo" \
  --start-date "$(date +%-d/%-m/%Y)" --admin-password-file "$pwfile"
rm -f "$pwfile"

# Setup never replaces a file it installed before, so a demo folder made by an earlier build
# would keep its old programs: put the programs just built in their place. Each is copied
# beside its target and renamed over it, which also works while an old copy is running.
bin="$root/build/bin"
movrel2=movrel2
[ -x "$bin/movrel2" ] || movrel2=movrel
for pair in marqelo:marqelo marqelo-decode:marqelo-decode wrindo:wrindo COM/movrel:movrel "COM/movrel2:$movrel2" COM/textpad:textpad \
    marqelo-browser.so:marqelo-browser.so marqelo-ocr-engine.so:marqelo-ocr-engine.so; do
  target="$demo/${pair%%:*}"
  built="$bin/${pair#*:}"
  cp "$built" "$target.new"
  chmod 755 "$target.new"
  mv -f "$target.new" "$target"
done

# A basket of sample pages, the first source of the workspace bar («تغذية المعلومات»), so
# that there is something to archive; a source set up in the demo before is left alone.
"$root/build/bin/marqelo-demo-basket" --home "$demo" || echo "(the demo starts without its sample basket)"

echo "Demo installation: $demo"
if [ "$fresh" = 1 ]; then
  echo "Demo login: MASTER, password: $password"
else
  echo "Demo login: MASTER, with the password printed when $demo was first set up"
  echo "(remove $demo to start afresh with a new password)"
fi

if [ "$(id -u)" = 0 ]; then
  echo "Running as root: the browser window (and the help page in it) stays closed, because the"
  echo "web engine's sandbox does not run as root. Start the demo as an ordinary user to use it."
fi

cd "$demo"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Marqelo on a virtual X display (xvfb-run)."
  exec xvfb-run -a -s '-screen 0 1280x800x24' "$demo/marqelo"
fi
exec "$demo/marqelo"
