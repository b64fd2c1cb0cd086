#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs the whole test suite in
# parallel. Exits non-zero when anything fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TB_BUILD_DIR:-$top/build}

"$top/scripts/prepare.sh"
"$top/scripts/build.sh"

ctest --test-dir "$build" -j "${TB_JOBS:-$(nproc)}" --output-on-failure --timeout 600 "$@"
