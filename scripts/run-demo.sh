#!/usr/bin/env bash
# The run command: installs dependencies, builds what running needs (the programs, the
# installation medium with the support programs, the demo basket; no tests, no benchmarks),
# lays out a demo installation with the setup program's unattended mode and starts Marqelo in
# it. Marqelo is a desktop program: without a display it is not started unless asked for.
#   MARQELO_DEMO_DIR       where the demo installation goes (default: <repo>/demo)
#   MARQELO_DEMO_PASSWORD  MASTER's password for a new demo (default: a generated one)
#   MARQELO_DEMO_HEADLESS  1: without a display, start Marqelo on an invisible screen (Xvfb)
#   MARQELO_DEMO_NO_BUILD  1: use the programs already built in build/ (no install, no build)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ "${MARQELO_DEMO_NO_BUILD:-}" != 1 ]; then
  bash "$root/scripts/build.sh" marqelo-run
fi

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
for pair in marqelo:marqelo marqelo-decode:marqelo-decode marqelo-admin:marqelo-admin wrindo:wrindo COM/movrel:movrel "COM/movrel2:$movrel2" COM/textpad:textpad \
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
if [ "$(id -u)" = 0 ]; then
  echo "Running as root: the browser window (and the help page in it) stays closed, because the"
  echo "web engine's sandbox does not run as root. Start the demo as an ordinary user to use it."
fi

# The login is the last thing said before the program starts, where it is seen.
login() {
  echo
  echo "=================================================================="
  if [ "$fresh" = 1 ]; then
    echo "  Demo login:   user  MASTER    password  $password"
  else
    echo "  Demo login:   user  MASTER    with the password printed when"
    echo "                $demo was first set up"
    echo "                (remove that folder to start afresh with a new password)"
  fi
  echo "=================================================================="
  echo
}

cd "$demo"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  if [ "${MARQELO_DEMO_HEADLESS:-}" != 1 ]; then
    echo
    echo "No display found, so Marqelo was not started: it is a desktop program and would run"
    echo "on a screen nobody sees. The demo installation is ready. To use it:"
    echo "  - run this command again in a desktop session (or over 'ssh -X' with X forwarding), or"
    echo "  - start it on an invisible screen with MARQELO_DEMO_HEADLESS=1 bash scripts/run-demo.sh,"
    echo "    which prints how to look at that screen (a screenshot, or a VNC viewer)."
    login
    exit 2
  fi
  echo
  echo "No display found: starting Marqelo on an invisible screen (Xvfb, 1280 x 900)."
  # xvfb-run picks the display and its authority file; both are printed from inside, and
  # the login after them.
  MARQELO_DEMO_LOGIN="$(login)" exec xvfb-run -a -s '-screen 0 1280x900x24' sh -c '
    echo "The invisible screen is DISPLAY=$DISPLAY (XAUTHORITY=$XAUTHORITY). To look at it:"
    echo "  DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY import -window root marqelo.png    (a screenshot)"
    echo "  DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY x11vnc -localhost -once          (Debian package x11vnc; then a VNC viewer on localhost:5900)"
    echo "It ends when Marqelo is closed, or with Ctrl+C here."
    printf "%s\n\n" "$MARQELO_DEMO_LOGIN"
    exec "$0"' "$demo/marqelo"
fi
login
exec "$demo/marqelo"
