#!/usr/bin/env bash
# Whole-program checks of the start-up core: log file, second instances, crash
# after kill -9, crash report after SIGSEGV, SIGTRAP (GLib's fatal errors) and
# SIGABRT (Qt's), restart hand-over. Runs inside tb-test-env.sh (fresh home, own
# runtime folder, offscreen).
# Usage: program.sh log|second|stale|segv|trap|abrt|restart
set -u
case_name=$1
source "$(dirname "$0")/../common/program-kit.sh"

socket_ready() { compgen -G "$XDG_RUNTIME_DIR/tessaboard-*.sock" >/dev/null; }
# at_least N PATTERN: the logs hold N lines with PATTERN (evaluated at each poll).
at_least() { [ "$(logs | grep -cF -- "$2")" -ge "$1" ]; }

start_primary() {
  "$prog" "$@" &
  pids+=($!)
  primary=$!
  wait_until socket_ready || fail "the first instance never listened"
}

send() {  # a second instance with the given arguments; must end, with 0
  timeout 10 "$prog" "$@"
  local rc=$?
  [ "$rc" = 0 ] || fail "second instance exited with $rc"
}

case "$case_name" in
log)
  before=$(date +%Y-%m-%d-%H-%M-%S)
  # Qt's own debug categories on: none of it may reach the file.
  QT_LOGGING_RULES="*.debug=true" start_primary
  after=$(date +%Y-%m-%d-%H-%M-%S)
  # The pages only the start needed leave once the preload's page has loaded.
  wait_long log_has "Start-up pages released" || fail "the start-up pages were never released"
  stop "$primary"
  files=("$root"/logs/log-*.txt)
  [ "${#files[@]}" = 1 ] && [ -f "${files[0]}" ] || fail "expected one log file: ${files[*]}"
  name=$(basename "${files[0]}")
  [[ "$name" =~ ^log-([0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{2})\.txt$ ]] \
    || fail "log file name $name"
  stamp=${BASH_REMATCH[1]}
  [[ ! "$stamp" < "$before" && ! "$stamp" > "$after" ]] || fail "$stamp is not the start time"
  python3 - "${files[0]}" <<'PY' || exit 1
import re, sys
data = open(sys.argv[1], 'rb').read()
assert data.endswith(b'\r\n'), 'last line does not end in CR LF'
lines = data[:-2].split(b'\r\n')
shape = re.compile(rb'^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] (Info|Warning|Critical|Fatal): [^\r\n]*$')
for l in lines:
    assert shape.match(l), 'bad line: %r' % l
text = data.decode('utf-8')
for needed in ('Info: Qt version: 5.', 'Info: Operating system: ', 'Info: Kernel version: ',
               'Info: System language: '):
    assert needed in text, 'missing ' + needed
assert 'Debug' not in text and 'debug' not in text.lower(), 'debug text written'
released = re.search(r'Start-up pages released: resident memory ([0-9.]+) MiB, before ([0-9.]+) MiB', text)
assert released and float(released.group(1)) + 10 < float(released.group(2)), 'too little released: %r' % released
PY
  ;;
second)
  start_primary
  send one "two words"
  wait_until log_has "PanelConductor;one;two words" || fail "message not received"
  for n in 1 2 3; do send "message-$n"; done
  send "tessaboard://callback?event=login&token=SECRET123&productID=9"
  wait_until at_least 5 "Second instance message:" || fail "not every message arrived"
  order=$(logs | grep -F "Second instance message:" | grep -o "message-[0-9]" | tr '\n' ' ')
  [ "$order" = "message-1 message-2 message-3 " ] || fail "order: $order"
  log_has "event=login&token=***&productID=9" || fail "token not masked"
  ! log_has SECRET123 || fail "token written to the log"
  stop "$primary"
  ;;
stale)
  start_primary
  # Killed once it has logged its start, so that the new start's line is the second.
  wait_until at_least 1 "Info: Qt version:" || fail "the first instance never logged its start"
  kill -KILL "$primary"
  wait "$primary" 2>/dev/null
  # The lock and the socket file of the dead instance are still there.
  compgen -G "$XDG_RUNTIME_DIR/tessaboard-*.lock" >/dev/null || fail "no lock file left"
  "$prog" &
  pids+=($!)
  next=$!
  wait_until at_least 2 "Info: Qt version:" \
    || fail "the new start did not become the first instance"
  send after-crash
  # A start after a kill -9 first recovers what the killed start left behind
  # (its breadcrumb, a settings lock taken over only once it is stale), which
  # on a loaded machine can outlast the usual guard.
  wait_long log_has "PanelConductor;after-crash" || fail "new instance gets no messages"
  stop "$next"
  ;;
segv|trap|abrt)
  case "$case_name" in
  segv) number=11 name=SEGV ;;
  trap) number=5 name=TRAP ;;
  abrt) number=6 name=ABRT ;;
  esac
  start_primary
  wait_until log_has "Info: System language:" || fail "no start-up lines"
  splash=$(pgrep -P "$primary" -x LaunchVeil)
  kill -"$name" "$primary"
  wait "$primary"; rc=$?
  [ "$rc" = $((128 + number)) ] || fail "exit status $rc, expected death by signal $number"
  # A splash still up when the program died goes with it.
  if [ -n "$splash" ]; then
    wait_until eval '! kill -0 "$splash" 2>/dev/null' || fail "the splash outlived the program"
  fi
  dumps=("$root"/dumps/error-*.dmp)
  [ -s "${dumps[0]}" ] || fail "no dump written"
  [[ "$(basename "${dumps[0]}")" =~ ^error-[0-9]{4}(_[0-9]{2}){5}\.dmp$ ]] \
    || fail "dump name ${dumps[0]}"
  grep -q "signal $number (SIG$name)" "${dumps[0]}" || fail "dump does not name signal $number"
  grep -q "^Backtrace:" "${dumps[0]}" || fail "no backtrace"
  ;;
restart)
  start_primary
  # The restarted program starts while the old one still runs.
  TB_SINGLEAPP_WAIT_PID=$primary "$prog" &
  pids+=($!)
  restarted=$!
  sleep 0.5
  kill -0 "$restarted" 2>/dev/null || fail "the restarted program gave up at once"
  stop "$primary"
  wait_until at_least 2 "Info: Qt version:" \
    || fail "the restarted program did not take over"
  send to-restarted
  wait_until log_has "PanelConductor;to-restarted" || fail "restarted instance gets no messages"
  stop "$restarted"
  ;;
*)
  fail "unknown case $case_name"
  ;;
esac
echo "PASS: $case_name"
