#!/usr/bin/env bash
# Installs what is missing, builds, and starts Panel Conductor.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TB_BUILD_DIR:-$top/build}

"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"

# With no deck attached, a virtual deck of the edition's first model stands in
# for one (a window of its own; headless without a display). It ends with the
# program, which is an unplug.
vdeck_args=(--if-no-deck --serial VD1)
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  vdeck_args+=(--headless)
fi
"$build/bin/VirtualDeck" "${vdeck_args[@]}" </dev/null >/dev/null &
vdeck=$!
trap 'kill "$vdeck" 2>/dev/null || true' EXIT

"$build/bin/PanelConductor" "$@"
