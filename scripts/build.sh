#!/usr/bin/env bash
# Configures and builds everything into build/ (or $TB_BUILD_DIR);
# $TB_BUILD_TARGET builds one target and what it needs instead.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TB_BUILD_DIR:-$top/build}
jobs=${TB_JOBS:-$(nproc)}

generator=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi
cmake -S "$top" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
target=()
if [ -n "${TB_BUILD_TARGET:-}" ]; then
  target=(--target "$TB_BUILD_TARGET")
fi
cmake --build "$build" -j "$jobs" "${target[@]}"
