#!/usr/bin/env bash
# What the tests and the benchmarks need before the build: the Debian packages
# that are missing, and the test plugins' Node.js packages (the ws package,
# pinned by the lock file), which the plugin tests and benchmarks start.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

"$top/scripts/install-deps.sh"

plugins="$top/tests/fixtures/plugins"
if [ -f "$plugins/package-lock.json" ] && [ ! -d "$plugins/node_modules" ]; then
  (cd "$plugins" && npm ci --no-audit --no-fund --loglevel=error)
fi
