#!/usr/bin/env bash
# Installs what is missing, builds, and starts Panel Conductor.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TB_BUILD_DIR:-$top/build}

"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"

exec "$build/bin/PanelConductor" "$@"
