#!/usr/bin/env bash
# Decks on the network, whole program: admission by the test-device list and
# the user's consent, the page on the deck, its keys running their actions,
# and every refusal closing the connection. Runs inside tb-test-env.sh (x11wm).
# Usage: netdecks.sh SOURCE FIXTURES
set -u
src=$1
fixtures=$2
source "$(dirname "$0")/../common/program-kit.sh"
export TB_PLUGIN_SERVER_PORT=0 TB_TCPSERVER_PORT=0
export TB_ECHO_LOG=$TB_TEST_TMP/echo.log
client="python3 $src/tests/devices/netdeck_client.py"
tmp=$TB_TEST_TMP/net
mkdir -p "$tmp/www/Custom/Test"
questions() { grep -c '^question|' "$TB_MSGBOX_LOG" 2>/dev/null || true; }
answer() { echo "$1" >> "$TB_MSGBOX_SCRIPT"; }

# The list: D1 and C1 listed, S1 only spread over two elements, N1 with no model.
cat > "$tmp/www/Custom/Test/TestDevice.json" <<'JSON'
{"DeviceList": [{"VID": "5500", "PID": "1001", "DeviceID": "D1"},
                {"VID": "5500", "PID": "1001", "DeviceID": "C1"},
                {"VID": "5500", "PID": "aaaa", "DeviceID": "S1"},
                {"VID": "bbbb", "PID": "1001", "DeviceID": "S1"},
                {"VID": "ffff", "PID": "ffff", "DeviceID": "N1"}]}
JSON
python3 - "$tmp/www" "$tmp/http-port" <<'PY' &
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
server = http.server.HTTPServer(("127.0.0.1", 0), handler)
open(sys.argv[2] + ".tmp", "w").write(str(server.server_port))
__import__("os").rename(sys.argv[2] + ".tmp", sys.argv[2])
server.serve_forever()
PY
pids+=($!)
wait_until test -s "$tmp/http-port" || fail "no list server"

# The shown model with a profile whose first key holds the echo plugin's action.
mkdir -p "$root/plugins" "$root/profiles/NET.sdProfile" "$root/config"
cp -r "$fixtures/plugins/com.test.echo.sdPlugin" "$root/plugins/"
cat > "$root/profiles/NET.sdProfile/manifest.json" <<'JSON'
{"Actions": {"0,0": {"ActionID": "NETKEY", "Name": "Echo", "Settings": {}, "State": 0, "States": [{}],
                     "Controller": "Keypad", "UUID": "com.test.echo.act"}},
 "DeviceUUID": "TessaBoard[428V4]", "Name": "net"}
JSON
cat > "$ini" <<INI
[TessaBoardCurrentDevice]
Device=TessaBoard[428V4]
[NetworkDeck]
testDeviceListHost=http://127.0.0.1:$(cat "$tmp/http-port")
INI

TB_EDITION=RUVOSAL "$prog" &
pids+=($!)
primary=$!
wait_long log_has "TBTcpServer listening on 127.0.0.1:" || fail "the server does not listen"
port=$(logs | sed -n 's/.*TBTcpServer listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' | head -1)
wait_long log_has "com.test.echo.sdPlugin is now connected" || fail "the echo plugin did not connect"

hello() { printf '{"event":"hello","vid":"%s","pid":"%s","deviceId":"%s"}\n' "$@"; }
# refused NAME VID PID ID: the client is told nothing and sees the connection close.
refused() {
  local name=$1
  shift
  hello "$@" | timeout 40 $client "$port" "$tmp/$name.rec" > "$tmp/$name.out"
  grep -qx closed "$tmp/$name.out" || fail "$name: the connection was not closed"
  ! grep -q passHello "$tmp/$name.rec" 2>/dev/null || fail "$name: admitted"
}

# Admitted after a yes: hello, the page, then its keys run the action.
mkfifo "$tmp/in"
answer Ok
$client "$port" "$tmp/d1.rec" < "$tmp/in" > "$tmp/d1.out" &
pids+=($!)
d1=$!
exec 7> "$tmp/in"
hello 5500 1001 D1 >&7
has_key_image() { grep -q '"context":"NETKEY"' "$tmp/d1.rec" 2>/dev/null; }
wait_long has_key_image || fail "no image line for the action's key: $(cat "$tmp/d1.rec" 2>/dev/null)"
[ "$(questions)" = 1 ] || fail "not asked once"
python3 - "$tmp/d1.rec" <<'PY' || fail "the lines are not as they should be"
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1])]
assert lines[0] == {"event": "passHello"}, lines[0]
assert lines[1] == {"event": "clearAllDisplay"}, lines[1]
images = [l for l in lines if l.get("event") == "setImage"]
assert images and all(l["payload"]["image"].startswith("data:image/jpg;base64,") for l in images)
PY
location=$(python3 -c '
import json, sys
for l in open(sys.argv[1]):
    l = json.loads(l)
    if l.get("context") == "NETKEY":
        print(l["payload"]["actionLocation"]); break' "$tmp/d1.rec")
printf '{"event":"keyDown","actionLocation":%s,"keyEvent":1}\n{"event":"keyUp","actionLocation":%s,"keyEvent":0}\n' \
  "$location" "$location" >&7
echo_heard() { grep -F "\\\"event\\\":\\\"$1\\\"" "$TB_ECHO_LOG" | grep -qF 'NETKEY'; }
wait_until echo_heard keyDown || fail "the plugin heard no keyDown"
wait_until echo_heard keyUp || fail "the plugin heard no keyUp"
exec 7>&-
kill "$d1"

# Approved once: asked nothing the second time.
hello 5500 1001 D1 | timeout 40 $client "$port" "$tmp/again.rec" > /dev/null &
pids+=($!)
wait_long grep -q passHello "$tmp/again.rec" || fail "the approved deck was not admitted again"
[ "$(questions)" = 1 ] || fail "an approved deck was asked about again"

refused unlisted 5500 1001 X9
refused spread 5500 1001 S1
refused blank 5500 1001 "D1 "
answer Cancel
refused cancelled 5500 1001 C1
[ "$(questions)" = 2 ] || fail "the cancelled deck was not asked about"
answer Ok
refused nomodel ffff ffff N1
[ "$(questions)" = 3 ] || fail "the deck without a model was not asked about"
# A list behind a redirect to plain http elsewhere is not followed: the deck is
# refused unasked, and nothing reaches the redirect's target (a faulty build
# would reach this computer again as 0.0.0.0, never the outside).
mkdir -p "$tmp/moved/Custom/Test"
sed 's/"C1"/"R1"/' "$tmp/www/Custom/Test/TestDevice.json" > "$tmp/moved/Custom/Test/TestDevice.json"
python3 "$src/tests/common/fake_http.py" "$tmp/moved" "$tmp/moved.log" "$tmp/moved.json" < /dev/null > "$tmp/moved.port" &
pids+=($!)
wait_until grep -q '^PORT ' "$tmp/moved.port" || fail "no redirecting list server"
moved=$(sed -n 's/^PORT //p' "$tmp/moved.port")
printf '{"/Custom/Test/TestDevice.json": {"redirect": "http://0.0.0.0:%s/Custom/Test/TestDevice.json"}}\n' \
  "$moved" > "$tmp/moved.json"
sed -i "s|^testDeviceListHost=.*|testDeviceListHost=http://127.0.0.1:$moved|" "$ini"
answer Ok
refused redirected 5500 1001 R1
[ "$(questions)" = 3 ] || fail "a deck from a redirected list was asked about"
grep -q '"path": "/Custom/Test/TestDevice.json"' "$tmp/moved.log" || fail "the redirecting list was never asked"
! grep -q '"host": "0.0.0.0' "$tmp/moved.log" || fail "the redirect was followed"
sed -i 's/^testDeviceListHost=.*/testDeviceListHost=/' "$ini"
refused nolist 5500 1001 D1
stop "$primary"

# The editions without network decks listen nowhere.
rm -f "$root"/logs/log-*.txt
TB_EDITION=Velmora "$prog" &
pids+=($!)
primary=$!
wait_until log_has "initWidget - start" || fail "the main window was never built"
! log_has "TBTcpServer listening" || fail "the server listens in an edition without network decks"
stop "$primary"
echo PASS
