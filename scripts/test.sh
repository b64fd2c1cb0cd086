#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs the whole test suite in
# parallel. Exits non-zero when anything fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TB_BUILD_DIR:-$top/build}

"$top/scripts/install-deps.sh"

# The Node.js test plugins use the ws package, pinned by the lock file.
plugins="$top/tests/fixtures/plugins"
if [ -f "$plugins/package-lock.json" ] && [ ! -d "$plugins/node_modules" ]; then
  (cd "$plugins" && npm ci --no-audit --no-fund --loglevel=error)
fi

"$top/scripts/build.sh"

ctest --test-dir "$build" -j "${TB_JOBS:-$(nproc)}" --output-on-failure --timeout 600 "$@"
