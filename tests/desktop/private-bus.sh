#!/usr/bin/env bash
# Runs a test on a private message bus that stands in for both the session
# and the system bus, so the test can play the system services itself.
set -u
exec dbus-run-session -- bash -c '
  export DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS"
  "$@"' private-bus "$@"
