#!/usr/bin/env bash
# Runs a program that uses the browser, then checks that none of the engine's helper
# processes it started is still running once it has ended. The program runs in a
# session of its own, which its helpers inherit, so those of tests running in
# parallel are not counted.
set -u
session() { local l; { read -r l < "/proc/$1/stat"; } 2>/dev/null && set -- ${l##*) } && echo "$4"; }
if [ "$(session $$)" != "$$" ]; then
  exec setsid --wait bash "$0" "$@"
fi

"$@"
rc=$?
[ "$rc" -eq 0 ] || exit "$rc"

leftovers() {
  local s line comm rest
  for s in /proc/[0-9]*/stat; do
    { read -r line < "$s"; } 2>/dev/null || continue
    comm=${line#*(}; comm=${comm%%)*}
    case "$comm" in QtWebEngine*) ;; *) continue ;; esac
    rest=${line##*) }
    set -- $rest   # state ppid pgrp session ...
    [ "${4:-}" = "$$" ] && echo "${s//[^0-9]/}"
  done
}

# The helpers notice their parent's end on their own; give them up to 10 s.
deadline=$((SECONDS + 10))
while [ "$SECONDS" -le "$deadline" ]; do
  left=$(leftovers)
  [ -z "$left" ] && exit 0
  sleep 0.1
done
echo "browser helper processes still running after the program ended:" $left >&2
exit 1
