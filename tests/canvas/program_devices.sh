#!/usr/bin/env bash
# The whole program with virtual decks present at start: which decks are
# opened and how, the title, and the window switching to the model of a deck.
# Runs inside tb-test-env.sh (fresh home, x11wm).
# Usage: program_devices.sh opens|switch|tall
set -u
case_name=$1
source "$(dirname "$0")/../common/program-kit.sh"
vdeck="$TB_PROGRAM_DIR/VirtualDeck"
product="Panel Conductor"
export TB_DEVICE_BACKEND=virtual
# The whole program with its browser engine can be slow on a loaded machine.
WAIT_S=30

# The decks' logs go with a failure; the decks and the program end with SIGTERM.
fail() { echo "FAIL: $*" >&2; for f in "$TB_TEST_TMP"/*.log; do echo "== $f" >&2; cat "$f" >&2; done; exit 1; }
cleanup() { for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null; done; }
# deck SERIAL MODEL [INTERFACES-JSON]: a headless virtual deck logging to $TB_TEST_TMP/SERIAL.log
deck() {
  local args=(--headless --serial "$1" --model "$2" --log "$TB_TEST_TMP/$1.log")
  if [ $# -ge 3 ]; then
    printf '%s' "$3" > "$TB_TEST_TMP/$1-ifaces.json"
    args+=(--interfaces "$TB_TEST_TMP/$1-ifaces.json")
  fi
  mkfifo "$TB_TEST_TMP/$1.in"
  "$vdeck" "${args[@]}" < "$TB_TEST_TMP/$1.in" > "$TB_TEST_TMP/$1.out" &
  pids+=($!)
  exec {fd}> "$TB_TEST_TMP/$1.in"   # keeps the deck's standard input open
  wait_until grep -q "ready $1" "$TB_TEST_TMP/$1.out" || fail "deck $1 did not start"
}
opens() { grep -c '"cmd":"open"' "$TB_TEST_TMP/$1.log" 2>/dev/null || true; }
open_line() { grep '"cmd":"open"' "$TB_TEST_TMP/$1.log"; }
# open_is SERIAL USAGEPAGE USAGE INTERFACE: the deck's one open asked for that interface
open_is() {
  python3 - "$TB_TEST_TMP/$1.log" "$2" "$3" "$4" <<'PY'
import json, sys
opens = [o for o in map(json.loads, open(sys.argv[1])) if o.get("cmd") == "open"]
want = [int(v) for v in sys.argv[2:5]]
sys.exit(0 if len(opens) == 1 and [opens[0]["usagePage"], opens[0]["usage"], opens[0]["interface"]] == want else 1)
PY
}
has_cmd() { grep -q "\"cmd\":\"$2\"" "$TB_TEST_TMP/$1.log" 2>/dev/null; }
main_window() { xdotool search --onlyvisible --name "^$product" 2>/dev/null | head -1; }
title() { local w; w=$(main_window); [ -n "$w" ] && xdotool getwindowname "$w"; }
title_is() { [ "$(title)" = "$1" ]; }
# Read anew at every try: the program writes it once the deck has opened.
current_device_is() { [ "$(ini_value TessaBoardCurrentDevice Device)" = "$1" ]; }
size_is() {  # size_is WxH
  local w; w=$(main_window); [ -n "$w" ] || return 1
  xdotool getwindowgeometry "$w" | grep -q "Geometry: $1"
}
connected_title="$product - Device connected"

prepare_ini() {
  mkdir -p "$root/config"
  printf '[TessaBoardCurrentDevice]\nDevice=%s\n' "$1" > "$ini"
}

start_program() {
  "$prog" &
  pids+=($!)
}

case "$case_name" in
opens)
  prepare_ini "TessaBoard[428V4]"
  # The deck interface and a second one; a deck with only another usage.
  deck VA "TessaBoard[428V4]" '[{"UsagePage":65440,"Usage":1,"Interface":0},{"UsagePage":65280,"Usage":1,"Interface":1}]'
  deck VC "TessaBoard[421]" '[{"UsagePage":65440,"Usage":2,"Interface":0}]'
  start_program
  wait_until has_cmd VA open || fail "deck VA was not opened"
  wait_until title_is "$connected_title" || fail "title '$(title)'"
  wait_until has_cmd VA clearAll || fail "no page upload to VA"
  [ "$(opens VA)" = 1 ] || fail "VA opened $(opens VA) times"
  open_is VA -1 -1 0 || fail "VA open: $(open_line VA)"
  [ "$(opens VC)" = 0 ] || fail "VC opened"
  [ "$(ini_value TessaBoardCurrentDevice Device)" = "TessaBoard[428V4]" ] || fail "current device changed"
  ;;
switch|tall)
  if [ "$case_name" = switch ]; then model=J224; size=1130x800; iface=4; else model=QVox-W7; size=1130x900; iface=0; fi
  prepare_ini "TessaBoard[428V4]"
  deck VB "$model" "[{\"UsagePage\":65440,\"Usage\":1,\"Interface\":$iface}]"
  printf 'kept text' | xclip -selection clipboard
  [ "$(xclip -o -selection clipboard)" = "kept text" ] || fail "clipboard not set"
  start_program
  wait_until has_cmd VB open || fail "deck VB was not opened"
  open_is VB 65440 1 "$iface" || fail "VB open: $(open_line VB)"
  wait_until current_device_is "$model" \
    || fail "current device $(ini_value TessaBoardCurrentDevice Device)"
  wait_until size_is "$size" || fail "window $(xdotool getwindowgeometry "$(main_window)")"
  wait_until title_is "$connected_title" || fail "title '$(title)'"
  [ -z "$(xclip -o -selection clipboard 2>/dev/null)" ] || fail "clipboard kept '$(xclip -o -selection clipboard)'"
  ;;
*)
  fail "unknown case $case_name"
  ;;
esac
echo "ok $case_name"
