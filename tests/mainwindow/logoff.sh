#!/usr/bin/env bash
# SIGTERM, the way a Linux session ends its programs, takes the log-off path:
# the program ends with exit code 0 and its deck was sent the screen-off packet
# before it was closed. Runs inside tb-test-env.sh (fresh home, x11wm).
set -u
source "$(dirname "$0")/../common/program-kit.sh"
export TB_DEVICE_BACKEND=virtual TB_PLUGIN_SERVER_PORT=0
# The whole program with its browser engine can be slow on a loaded machine.
WAIT_S=30
deck_log="$TB_TEST_TMP/VL1.log"
fail() { echo "FAIL: $*" >&2; cat "$deck_log" >&2; logs >&2; exit 1; }
has_cmd() { grep -q "\"cmd\":\"$1\"" "$deck_log" 2>/dev/null; }

mkdir -p "$root/config"
printf '[TessaBoardCurrentDevice]\nDevice=TessaBoard[428V4]\n' > "$ini"
mkfifo "$TB_TEST_TMP/VL1.in"
"$TB_PROGRAM_DIR/VirtualDeck" --headless --serial VL1 --model "TessaBoard[428V4]" --log "$deck_log" \
  < "$TB_TEST_TMP/VL1.in" > "$TB_TEST_TMP/VL1.out" &
pids+=($!)
exec {deck_in}> "$TB_TEST_TMP/VL1.in"   # keeps the deck's standard input open
wait_until grep -q "ready VL1" "$TB_TEST_TMP/VL1.out" || fail "the deck did not start"

"$prog" &
pids+=($!)
program=$!
wait_until has_cmd clearAll || fail "the deck never got its page"
has_cmd screenOff && fail "screen off before the log-off"
stop "$program"
python3 - "$deck_log" <<'PY' || fail "no screen-off before the deck's close"
import json, sys
cmds = [json.loads(line).get("cmd") for line in open(sys.argv[1]) if line.strip()]
assert "close" in cmds and "screenOff" in cmds[:cmds.index("close")], cmds
PY
echo PASS
