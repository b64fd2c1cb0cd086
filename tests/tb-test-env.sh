#!/usr/bin/env bash
# Runs one test in a home of its own: HOME and every XDG folder point into a fresh
# temporary folder, so the data root, the settings file, the single-instance
# guard and the virtual decks are the test's alone. The first argument chooses
# the display: unit (offscreen), x11 (own Xvfb), x11wm (own Xvfb and a window
# manager).
set -u
mode=$1
shift

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tbtest.XXXXXX")
cleanup() { rm -rf "$tmp"; }
trap cleanup EXIT

export HOME="$tmp/home"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$tmp/runtime"
export TB_TEST_TMP="$tmp"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# A message box never waits for a person in a test: unless the test says
# otherwise every box is answered Ok and logged.
: "${TB_MSGBOX_SCRIPT:=$tmp/msgbox-answers}"
: "${TB_MSGBOX_LOG:=$tmp/msgbox.log}"
touch "$TB_MSGBOX_SCRIPT"
export TB_MSGBOX_SCRIPT TB_MSGBOX_LOG
# Nor does a file or colour dialog: unless the test says otherwise every one is
# cancelled and logged.
: "${TB_DIALOG_SCRIPT:=$tmp/dialog-answers}"
: "${TB_DIALOG_LOG:=$tmp/dialog.log}"
touch "$TB_DIALOG_SCRIPT"
export TB_DIALOG_SCRIPT TB_DIALOG_LOG
# Simulated input is recorded, never sent: a test must not lock, suspend or
# launch anything. Tests of the real sender ask for it with TB_INPUT_BACKEND=xtest.
: "${TB_INPUT_BACKEND:=record:$tmp/input-record.jsonl}"
export TB_INPUT_BACKEND
export QTWEBENGINE_DISABLE_SANDBOX=1
# Every main window starts the store's server: on any free port unless a test
# of the fixed port empties the variable.
: "${TB_STORE_SERVER_PORT=0}"
export TB_STORE_SERVER_PORT
unset DISPLAY WAYLAND_DISPLAY
# Nor does a test reach the keychain of whoever runs it: every main window
# builds the OBS Studio panel, which reads its password from the keychain.
# Tests of the keychain get a bus of their own from keychain-session.sh.
unset DBUS_SESSION_BUS_ADDRESS

case "$mode" in
  unit)
    export QT_QPA_PLATFORM=offscreen
    "$@"
    ;;
  x11|x11wm)
    export QT_QPA_PLATFORM=xcb
    # Spread the starting display numbers so parallel tests rarely race for one.
    start=$(( 100 + RANDOM % 800 ))
    if [ "$mode" = x11wm ]; then
      xvfb-run -a -n "$start" -s "-screen 0 1920x1080x24 +extension RECORD" \
        bash -c '
          openbox >/dev/null 2>&1 &
          wm=$!
          # Wait (up to 10 s) until the window manager has announced itself.
          for _ in $(seq 100); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
            sleep 0.1
          done
          "$@"; rc=$?
          kill "$wm" 2>/dev/null
          exit $rc' tbwm "$@"
    else
      xvfb-run -a -n "$start" -s "-screen 0 1920x1080x24 +extension RECORD" "$@"
    fi
    ;;
  *)
    echo "tb-test-env.sh: unknown mode '$mode'" >&2
    exit 2
    ;;
esac
