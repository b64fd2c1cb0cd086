#!/bin/sh
# Stands in for FlashUpdater: records its arguments, its pid and each run in
# $TB_TEST_TMP, then behaves as the words in $TB_TEST_TMP/flash-mode ask:
#   noisy  writes 1 MiB to its output first
#   wait   waits until $TB_TEST_TMP/flash-release exists
#   segv   ends by SIGSEGV
out="$TB_TEST_TMP"
printf '%s\n' "$@" > "$out/flash-args.txt"
echo $$ > "$out/flash.pid"
echo run >> "$out/flash-runs.txt"
mode=$(cat "$out/flash-mode" 2>/dev/null)
case "$mode" in *noisy*) head -c 1048576 /dev/zero | tr '\0' 'x' ;; esac
case "$mode" in *wait*) while [ ! -e "$out/flash-release" ]; do sleep 0.05; done ;; esac
case "$mode" in *segv*) ulimit -c 0; kill -SEGV $$ ;; esac
echo done > "$out/flash-done"
