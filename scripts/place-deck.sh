#!/usr/bin/env bash
# place-deck.sh PROGRAM_PID DECK_PID: once both have a window on the X display,
# moves the deck's window beside the program's so that neither hides the other
# (to the right, else to the left; when neither side has room, the program's
# window moves to the left edge first, else the deck goes below it). Waits up
# to a minute for the windows; does nothing without a display or xdotool.
set -u
prog_pid=$1
deck_pid=$2
[ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null 2>&1 || exit 0

window_of() {  # the first visible window of a process, or nothing
  xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1
}
main="" deck=""
for _ in $(seq 600); do
  kill -0 "$prog_pid" 2>/dev/null && kill -0 "$deck_pid" 2>/dev/null || exit 0
  main=$(window_of "$prog_pid")
  deck=$(window_of "$deck_pid")
  [ -n "$main" ] && [ -n "$deck" ] && break
  sleep 0.1
done
[ -n "$main" ] && [ -n "$deck" ] || exit 0

geometry() {  # geometry WINDOW -> "X Y W H" of the client area
  local X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y $WIDTH $HEIGHT"
}
read -r mx my mw mh < <(geometry "$main")
read -r _ _ dw dh < <(geometry "$deck")
read -r sw sh < <(xdotool getdisplaygeometry)
# Room for the window frames the window manager adds around each client.
gap=40

if (( mx + mw + gap + dw <= sw )); then
  x=$(( mx + mw + gap )); y=$my
elif (( dw + gap <= mx )); then
  x=$(( mx - dw - gap )); y=$my
elif (( mw + gap + dw <= sw )); then
  xdotool windowmove "$main" 0 "$my"
  x=$(( mw + gap )); y=$my
elif (( my + mh + gap + dh <= sh )); then
  x=$mx; y=$(( my + mh + gap ))
else
  exit 0  # a screen too small for both: leave them where they are
fi
xdotool windowmove "$deck" "$x" "$y"
