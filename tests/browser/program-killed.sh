#!/usr/bin/env bash
# The program killed with SIGKILL leaves none of the browser's helper processes
# running, nor its reaper. Its own helpers (the processes it started) are stopped first
# (SIGSTOP), so none can notice the program's end and leave on its own; only
# the signal the kernel sends when their parent is gone can end them. The
# processes the helpers forked (renderers) are left running and must leave by
# themselves. Runs inside tb-test-env.sh.
set -u
source "$(dirname "$0")/../common/program-kit.sh"

stat_field() {  # stat_field PID N: field N of /proc/PID/stat (3 = state, 4 = ppid)
  local line want=$2
  { read -r line < "/proc/$1/stat"; } 2>/dev/null || return 1
  set -- ${line##*) }
  local n=$(( want - 2 ))
  echo "${!n}"
}
comm_of() { cat "/proc/$1/comm" 2>/dev/null; }
helpers_of() {  # the helper processes whose parent is PID
  local s pid
  for s in /proc/[0-9]*; do
    pid=${s#/proc/}
    [ "$(stat_field "$pid" 4)" = "$1" ] && [[ "$(comm_of "$pid")" == QtWebEngine* ]] && echo "$pid"
  done
}
# Every helper of the program and the processes they forked.
tree() { local p c; for p in $(helpers_of "$primary"); do echo "$p"; for c in $(helpers_of "$p"); do echo "$c"; done; done; }
forked() { [ -n "$(for p in $(helpers_of "$primary"); do helpers_of "$p"; done)" ]; }
# Gone, or a zombie nobody has reaped yet.
all_gone() { local p s; for p in "$@"; do s=$(stat_field "$p" 3) && [ "$s" != Z ] && return 1; done; return 0; }

"$prog" &
pids+=($!)
primary=$!
# The hidden preload view starts the helpers, and a zygote forks a process.
wait_long forked || fail "the program started no browser helpers that forked"
own=$(helpers_of "$primary")
# The reaper the program forks first goes with it as well.
reaper=$(for s in /proc/[0-9]*; do p=${s#/proc/}; [ "$(stat_field "$p" 4)" = "$primary" ] && [ "$(comm_of "$p")" = tb-reaper ] && echo "$p"; done)
[ -n "$reaper" ] || fail "the program forked no reaper"
everything="$(tree) $reaper"
for p in $own; do
  tr '\0' '\n' < "/proc/$p/environ" | grep -q '^QCEF_HELPER_PROCESS=' \
    || fail "helper $p was not started through the launcher"
done
kill -STOP $own
kill -KILL "$primary"
wait "$primary" 2>/dev/null
if ! wait_long all_gone $everything; then
  left=$(for p in $everything; do all_gone "$p" || echo "$p"; done)
  kill -KILL $left 2>/dev/null
  fail "browser helpers still running after the program was killed:" $left
fi
echo "PASS: killed"
