#!/usr/bin/env bash
# Runs a test inside a private session bus with an unlocked login keyring of
# its own (the keyring files land in the test's temporary XDG_DATA_HOME).
# When the keyring daemon cannot start the test is told so and skips.
set -u
exec dbus-run-session -- bash -c '
  if ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
    export TB_KEYCHAIN_UNAVAILABLE="gnome-keyring-daemon is not installed"
  elif ! printf %s tb-test-keyring | gnome-keyring-daemon --daemonize --login >/dev/null 2>&1 \
       || ! gnome-keyring-daemon --start --components=secrets >/dev/null 2>&1; then
    export TB_KEYCHAIN_UNAVAILABLE="gnome-keyring-daemon did not start"
  fi
  "$@"' keychain-session "$@"
