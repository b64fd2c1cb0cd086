#!/usr/bin/env bash
# Installs what is missing, builds the programs (no test or benchmark), and
# starts Panel Conductor with a virtual deck beside it when no deck is attached.
# TB_RUN_NO_BUILD=1 starts what is already built.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${TB_BUILD_DIR:-$top/build}
state=${XDG_STATE_HOME:-$HOME/.local/state}/PanelConductor
deck_log=$state/virtualdeck.log

if [ "${TB_RUN_NO_BUILD:-}" != 1 ]; then
  echo "run: installing what is missing (scripts/debian-packages.txt)"
  "$top/scripts/install-deps.sh"
  echo "run: building the programs into $build/bin"
  TB_BUILD_TARGET=tb_programs "$top/scripts/build.sh"
fi

# With no deck attached, a virtual deck of the edition's first model stands in
# for one (a window of its own; headless without a display). It ends with the
# program, which is an unplug. Its replies go to its log.
mkdir -p "$state"
vdeck_args=(--if-no-deck --serial VD1)
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  vdeck_args+=(--headless)
fi
"$build/bin/VirtualDeck" "${vdeck_args[@]}" </dev/null >"$deck_log" 2>&1 &
vdeck=$!
trap 'kill "$vdeck" 2>/dev/null || true' EXIT

echo "run: starting; the program's log is in ~/.local/share/VelMora/TessaBoard/logs/, the virtual deck's in $deck_log"
"$build/bin/PanelConductor" "$@" &
program=$!
"$top/scripts/place-deck.sh" "$program" "$vdeck" &
wait "$program"
