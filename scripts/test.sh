#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs the whole test suite in
# parallel, then has clang check the syntax of every file of the build.
# Exits non-zero when anything fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TB_BUILD_DIR:-$top/build}

"$top/scripts/prepare.sh"
"$top/scripts/build.sh"

rc=0
ctest --test-dir "$build" -j "${TB_JOBS:-$(nproc)}" --output-on-failure --timeout 600 "$@" || rc=$?
# The fuzzers build only with clang (scripts/fuzz.sh): what clang refuses and
# GCC accepts fails here, in every test run, rather than first in a fuzz run.
python3 "$top/scripts/clang-syntax.py" "$build" || rc=1
exit $rc
