#!/usr/bin/env bash
# Runs a test program as an ordinary user, for the tests that must see what such a user sees
# (the web engine keeps its sandbox on only outside root):
#   run-unprivileged.sh PROGRAM [ARGUMENTS...]
# Run by an ordinary user it runs PROGRAM as that user. Run as root (CI, a fresh machine) it
# makes the system user "marqelo-test" when it is missing (safe to run again and from several
# tests at once), copies PROGRAM into a private folder of that user and runs it there through
# setpriv, with its own HOME and XDG_RUNTIME_DIR. The engine's sandbox needs user namespaces:
# when the kernel refuses them to that user, the test is skipped (exit status 77).
set -euo pipefail

program="$1"
shift
user=marqelo-test
skip=77

if [[ "$(id -u)" != 0 ]]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir -m 700 "$work/xdg"
  if ! unshare --user true 2>/dev/null; then
    echo "run-unprivileged: user namespaces are not available; the sandbox cannot run" >&2
    exit "$skip"
  fi
  status=0
  env -u QTWEBENGINE_DISABLE_SANDBOX HOME="$work" XDG_RUNTIME_DIR="$work/xdg" "$program" "$@" || status=$?
  exit "$status"
fi

(
  flock 9
  if ! id -u "$user" >/dev/null 2>&1; then
    useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
  fi
) 9>"${TMPDIR:-/tmp}/marqelo-test-user.lock"

work="$(mktemp -d /tmp/marqelo-unprivileged-XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/xdg"
cp "$program" "$work/"
chown -R "$user:$user" "$work"
chmod 700 "$work"

as_user=(setpriv --reuid="$user" --regid="$user" --init-groups --inh-caps=-all)
if ! "${as_user[@]}" unshare --user true 2>/dev/null; then
  echo "run-unprivileged: user namespaces are not available to $user; the sandbox cannot run" >&2
  exit "$skip"
fi

cd "$work"
status=0
"${as_user[@]}" env -u QTWEBENGINE_DISABLE_SANDBOX HOME="$work" XDG_RUNTIME_DIR="$work/xdg" TMPDIR="$work" \
  "$work/$(basename "$program")" "$@" || status=$?
exit "$status"
