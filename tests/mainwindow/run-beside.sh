#!/usr/bin/env bash
# scripts/run.sh places the virtual deck's window beside the main window: their
# frames do not overlap, at the first start and at the second (which restores
# the main window where the first left it). Runs inside tb-test-env.sh (x11wm).
# Usage: run-beside.sh TOP BUILD
set -u
top=$1
build=$2
source "$(dirname "$0")/../common/program-kit.sh"
export TB_PLUGIN_SERVER_PORT=0 TB_RUN_NO_BUILD=1 TB_BUILD_DIR=$build

frame() {  # frame WINDOW -> "left top right bottom" of the frame on the screen
  local X Y WIDTH HEIGHT SCREEN l=0 r=0 t=0 b=0 extents
  eval "$(xdotool getwindowgeometry --shell "$1")"
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ,)
  [ -n "$extents" ] && read -r l r t b <<<"$extents"
  echo "$(( X - l )) $(( Y - t )) $(( X + WIDTH + r )) $(( Y + HEIGHT + b ))"
}
child() { pgrep -P "$run" -x "$1" | head -1; }
has_child() { [ -n "$(child "$1")" ]; }
window_of() { xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1; }
has_window() { [ -n "$(window_of "$1")" ]; }
gone() { ! kill -0 "$1" 2>/dev/null; }
apart() {  # the two frames share no pixel
  local a b
  read -r al at ar ab < <(frame "$main")
  read -r bl bt br bb < <(frame "$deck")
  (( ar <= bl || br <= al || ab <= bt || bb <= at ))
}

for round in first second; do
  bash "$top/scripts/run.sh" &
  run=$!
  pids+=("$run")
  wait_long has_child PanelConductor || fail "$round start: no program"
  wait_long has_child VirtualDeck || fail "$round start: no virtual deck"
  program=$(child PanelConductor)
  vdeck=$(child VirtualDeck)
  pids+=("$program" "$vdeck")
  wait_long has_window "$program" || fail "$round start: no main window"
  wait_long has_window "$vdeck" || fail "$round start: no deck window"
  main=$(window_of "$program")
  deck=$(window_of "$vdeck")
  wait_long apart || fail "$round start: the windows overlap: main $(frame "$main"), deck $(frame "$deck")"
  kill -TERM "$program"
  wait "$run" || fail "$round start: run.sh ended with an error after SIGTERM"
  wait_until gone "$vdeck" || fail "$round start: the deck outlived the program"
done
# The deck's replies went to its log, not to nowhere.
[ -s "${XDG_STATE_HOME:-$HOME/.local/state}/PanelConductor/virtualdeck.log" ] || fail "the virtual deck's log is empty"
echo "PASS"
