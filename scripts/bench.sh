#!/usr/bin/env bash
# Prepares what the benchmarks need (as the test run does), builds and runs
# every benchmark. Benchmarks are never part of the test run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TB_BUILD_DIR:-$top/build}
"$top/scripts/prepare.sh"
"$top/scripts/build.sh"
shopt -s nullglob
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  QT_QPA_PLATFORM=offscreen "$b" "$@"
done
