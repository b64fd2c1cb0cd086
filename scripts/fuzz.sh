#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/ (or $TB_FUZZ_BUILD_DIR) and runs
# each over its seed corpus, side by side. Not part of the tests or of CI.
#
#   scripts/fuzz.sh [target ...]    every target when none is named
#   TB_FUZZ_RUNS=N      executions per target (default 1000000)
#   TB_FUZZ_SECONDS=S   run each target S seconds instead of a count
#   TB_FUZZ_PARALLEL=P  targets run at once (default 4); TB_JOBS builds
#   TB_FUZZ_FORKS=F     child processes per target (default 1)
#   TB_FUZZ_LEAKS=1     check every input for leaks too (fuzz/lsan.supp), far slower:
#                       an input whose allocations do not balance costs a scan of
#                       the whole heap, and Qt's JSON parser leaks on duplicate keys
#   TB_FUZZ_WALL_SECONDS=W  wall-clock limit of each target's job (default
#                       TB_FUZZ_SECONDS + 300, or 7200 for a count)
#   TB_FUZZ_CRASH_AT_EXIT=1 the targets crash as they end (fuzz/fuzzkit.cpp):
#                       checks that the script fails on it
#
# Inputs that found new coverage go to build-fuzz/fuzz/corpus/<target>; a crash
# leaves its input in build-fuzz/fuzz/artifacts/<target>/. The script fails when
# a job ended other than cleanly (a crash, at exit too), ran past its wall-clock
# limit (a hang, in the sanitizers' exit-time deadlock say), reported a fault or
# left a file in artifacts/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TB_FUZZ_BUILD_DIR:-$top/build-fuzz}
jobs=${TB_JOBS:-4}
parallel=${TB_FUZZ_PARALLEL:-4}

"$top/scripts/install-deps.sh"

# The longest input each target reads: frames are short, packages hold files.
declare -A max_len=([dispatch]=4096 [plugin_manifest]=8192 [profile]=16384 [package]=65536)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(dispatch plugin_manifest profile package)
for t in "${targets[@]}"; do
  [ -n "${max_len[$t]:-}" ] || { echo "fuzz: no target '$t' (${!max_len[*]})" >&2; exit 2; }
done

generator=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi
CC=clang CXX=clang++ cmake -S "$top" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTB_BUILD_FUZZERS=ON -DTB_BUILD_TESTS=OFF -DTB_BUILD_BENCH=OFF -DTB_BUILD_PANELCONDUCTOR=OFF \
  -DTB_BUILD_FLASHUPDATER=OFF -DTB_BUILD_SNAPGRABBER=OFF -DTB_BUILD_LAUNCHVEIL=OFF -DTB_BUILD_VIRTUALDECK=OFF
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"

limit=(-runs="${TB_FUZZ_RUNS:-1000000}")
[ -z "${TB_FUZZ_SECONDS:-}" ] || limit=(-max_total_time="$TB_FUZZ_SECONDS")
wall=${TB_FUZZ_WALL_SECONDS:-$([ -n "${TB_FUZZ_SECONDS:-}" ] && echo $((TB_FUZZ_SECONDS + 300)) || echo 7200)}
out="$build/fuzz"
export LSAN_OPTIONS="suppressions=$top/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# Saves are synced to disk (QSaveFile); on a memory file system that costs nothing.
[ -n "${TMPDIR:-}" ] || { [ -w /dev/shm ] && export TMPDIR=/dev/shm; }
# Each target fuzzes in child processes that libFuzzer restarts every few
# minutes, so what Qt's JSON parser leaks (fuzz/README.md) never adds up to the
# memory limit; a crash, a hang or running out of memory in a child still ends
# the run with its input kept.
run() {
  local t=$1 rc=0
  mkdir -p "$out/corpus/$t" "$out/artifacts/$t"
  touch "$out/$t.started"
  # New inputs go to the first folder; the seed corpus in the repository is only read.
  # timeout signals the job's whole process group, fork-mode children included.
  timeout --kill-after=30 "$wall" "$out/fuzz_$t" "${limit[@]}" -max_len="${max_len[$t]}" -timeout=30 -rss_limit_mb=4096 \
    -fork="${TB_FUZZ_FORKS:-1}" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0 -detect_leaks="${TB_FUZZ_LEAKS:-0}" \
    -artifact_prefix="$out/artifacts/$t/" "$out/corpus/$t" "$top/fuzz/corpus/$t" >"$out/$t.log" 2>&1 || rc=$?
  echo "$rc" >"$out/$t.rc"
}

for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do sleep 1; done
  echo "fuzz: running $t (log $out/$t.log)"
  rm -f "$out/$t.rc"
  run "$t" &
done
wait
failed=0
for t in "${targets[@]}"; do
  rc=$(cat "$out/$t.rc" 2>/dev/null || echo missing)
  # The last status line: "#<executions>: cov: … oom/timeout/crash: a/b/c time: <s>s …"
  # (its exec/s is that of one child).
  last=$(grep -E '^#[0-9]+:' "$out/$t.log" | tail -1 || true)
  runs=$(sed -n 's/^#\([0-9]*\):.*/\1/p' <<<"$last")
  seconds=$(sed -n 's/.* time: \([0-9]*\)s.*/\1/p' <<<"$last")
  faults=$(sed -n 's/.*oom\/timeout\/crash: \([0-9/]*\).*/\1/p' <<<"$last")
  rate=$([ "${seconds:-0}" -gt 0 ] && echo $((runs / seconds)) || echo "?")
  left=$(find "$out/artifacts/$t" -type f -newer "$out/$t.started" 2>/dev/null | wc -l)
  reports=$(grep -c -E '^==[0-9]+==ERROR|runtime error:|deadly signal|^SUMMARY: ' "$out/$t.log" || true)
  why=()
  case "$rc" in
    0) ;;
    124|137) why+=("hung: killed after the wall-clock limit of $wall s") ;;
    *) why+=("crashed: exit status $rc") ;;
  esac
  [ "$left" -eq 0 ] || why+=("left $left file(s) in $out/artifacts/$t")
  [ "${reports:-0}" -eq 0 ] || why+=("$reports sanitizer or crash report(s) in the log")
  [ -z "$faults" ] || [ "$faults" = 0/0/0 ] || why+=("oom/timeout/crash $faults")
  if [ ${#why[@]} -eq 0 ]; then status=ok; else status=FAILED; failed=1; fi
  echo "fuzz: $t $status: ${runs:-?} executions in ${seconds:-?} s ($rate exec/s, oom/timeout/crash ${faults:-?})"
  for w in "${why[@]}"; do echo "fuzz: $t: $w (log $out/$t.log)"; done
done
exit $failed
