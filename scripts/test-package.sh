#!/usr/bin/env bash
# The package on a clean Debian 12: builds marqelo_<version>_amd64.deb (scripts/package.sh,
# lintian included), makes a minimal Debian 12 root with debootstrap, installs the package
# there with apt-get (the package and its dependencies only, no build tree), lays out an
# installation with `marqelo-setup --unattended` (the medium the package installed), starts
# marqelo under Xvfb, first on the installation's paths file as the file manager would, then
# from a folder without an installation, and checks that the login window and the first-run
# question appear. Needs root (or sudo) and a Debian mirror (the one of /etc/apt).
#   MARQELO_PACKAGE_ROOT     where the Debian root goes (default: build/debian-root, made anew)
#   MARQELO_DEBIAN_MIRROR    the mirror (default: http://deb.debian.org/debian)
#   MARQELO_PACKAGE_NO_BUILD 1: test the package build/ holds
#   MARQELO_PACKAGE_KEEP_ROOT 1: leave the Debian root in place afterwards (it is removed)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

if [ "${MARQELO_PACKAGE_NO_BUILD:-}" != 1 ] || ! ls "$root"/build/marqelo_*_amd64.deb >/dev/null 2>&1; then
  bash "$root/scripts/package.sh"
fi
deb="$(ls "$root"/build/marqelo_*_amd64.deb | head -n 1)"
chroot_dir="${MARQELO_PACKAGE_ROOT:-$root/build/debian-root}"
mirror="${MARQELO_DEBIAN_MIRROR:-http://deb.debian.org/debian}"

unmount() {
  for m in dev/pts dev proc; do
    if mountpoint -q "$chroot_dir/$m" 2>/dev/null; then $SUDO umount -l "$chroot_dir/$m"; fi
  done
}
cleanup() {
  unmount
  if [ "${MARQELO_PACKAGE_KEEP_ROOT:-}" != 1 ] && [ -d "$chroot_dir" ] \
      && ! mountpoint -q "$chroot_dir/dev" && ! mountpoint -q "$chroot_dir/proc"; then
    $SUDO rm -rf --one-file-system "$chroot_dir"
  fi
}
trap cleanup EXIT

started=$SECONDS
unmount
$SUDO rm -rf --one-file-system "$chroot_dir"
echo "debootstrap bookworm into $chroot_dir ..."
$SUDO debootstrap --variant=minbase bookworm "$chroot_dir" "$mirror" > "$root/build/debootstrap.log" 2>&1 \
  || { tail -20 "$root/build/debootstrap.log"; exit 1; }
echo "  done in $((SECONDS - started)) s"
$SUDO mount -t proc proc "$chroot_dir/proc"
$SUDO mount --bind /dev "$chroot_dir/dev"
$SUDO mount --bind /dev/pts "$chroot_dir/dev/pts"
# The same suites as this machine's (bookworm with its updates and security fixes).
$SUDO tee "$chroot_dir/etc/apt/sources.list" >/dev/null <<SOURCES
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
SOURCES
$SUDO cp "$deb" "$chroot_dir/tmp/"
$SUDO cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf" 2>/dev/null || true

in_root() { $SUDO chroot "$chroot_dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 "$@"; }

step=$SECONDS
echo "apt-get install ./$(basename "$deb") ..."
in_root apt-get update -q > "$root/build/package-apt.log" 2>&1
# Xvfb and xwininfo only to see the windows; nothing of the build tree goes in.
in_root apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")" xvfb xauth x11-utils \
  >> "$root/build/package-apt.log" 2>&1 || { tail -30 "$root/build/package-apt.log"; exit 1; }
echo "  done in $((SECONDS - step)) s"

# Inside the root: the installation, then the two starts.
$SUDO tee "$chroot_dir/tmp/check.sh" >/dev/null <<'CHECK'
set -eu
fail() { echo "FAIL: $*" >&2; exit 1; }
for program in marqelo marqelo-setup marqelo-admin marqelo-ocr; do
  command -v "$program" >/dev/null || fail "$program is not in the PATH"
done
[ -d /usr/share/marqelo/medium/Disk1 ] || fail "no medium in /usr/share/marqelo/medium"
printf 'Package-Pw-1\n' > /tmp/pw
mkdir -p /srv/archive
# No --medium: the package's medium.
marqelo-setup --unattended --target /srv/archive --start-date 1/1/2027 --admin-password-file /tmp/pw \
  || fail "marqelo-setup --unattended"
for file in marqelo COM/movrel COM/movrel2 COM/textpad wrindo marqelo-decode COM/pathes.txt DataBase/SUS.db; do
  [ -e "/srv/archive/$file" ] || fail "the installation has no $file"
done
[ -x /srv/archive/COM/movrel ] || fail "COM/movrel is not executable"
# The programs are the package's, reached through links, so that its updates reach them.
for pair in marqelo:marqelo COM/movrel:movrel COM/movrel2:movrel COM/textpad:textpad wrindo:wrindo \
    marqelo-decode:marqelo-decode marqelo-browser.so:marqelo-browser.so; do
  [ "$(readlink -f "/srv/archive/${pair%%:*}")" = "/usr/lib/marqelo/${pair#*:}" ] \
    || fail "/srv/archive/${pair%%:*} does not lead to /usr/lib/marqelo/${pair#*:}"
done

# Waits up to 60 s for a top-level window named $1 on the display; the list of windows if not.
wait_window() {
  for _ in $(seq 120); do
    if xwininfo -root -tree | grep -q -- "$1"; then return 0; fi
    sleep 0.5
  done
  xwininfo -root -tree | grep '"' >&2 || true
  return 1
}
# Opened from the file manager: the paths file names the installation.
cd /
mkdir -p /tmp/home1 /tmp/home2
HOME=/tmp/home1 marqelo /srv/archive/COM/pathes.txt > /tmp/marqelo1.log 2>&1 & pid=$!
wait_window "تسجيل الدخول" || { cat /tmp/marqelo1.log >&2; fail "no login window"; }
echo "login window shown: $(xwininfo -root -tree | grep -o '"[^"]*تسجيل الدخول[^"]*"' | head -n 1)"
kill "$pid"; wait "$pid" 2>/dev/null || true
# From the menu on a new workstation: no installation here and none remembered.
HOME=/tmp/home2 marqelo > /tmp/marqelo2.log 2>&1 & pid=$!
wait_window "مجلد التثبيت" || { cat /tmp/marqelo2.log >&2; fail "no first-run question"; }
echo "first-run question shown"
kill "$pid"; wait "$pid" 2>/dev/null || true
CHECK
step=$SECONDS
in_root xvfb-run -a -s "-screen 0 1280x900x24" sh /tmp/check.sh
echo "Package test passed (debootstrap, install and checks in $((SECONDS - started)) s)"
