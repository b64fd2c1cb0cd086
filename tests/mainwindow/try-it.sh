#!/usr/bin/env bash
# The commands of the README's "Try it" section, run as a newcomer would run
# them after `bash scripts/run.sh` (here without its build step): a key press
# sent to the virtual deck's control file is answered in the deck's log, the
# program's log is where the README says, and a plugin folder copied into the
# user's plugins folder is started and connects at the next start.
# Runs inside tb-test-env.sh (x11wm). Usage: try-it.sh TOP BUILD
set -u
top=$1
build=$2
source "$(dirname "$0")/../common/program-kit.sh"
export TB_PLUGIN_SERVER_PORT=0 TB_RUN_NO_BUILD=1 TB_BUILD_DIR=$build
deck_log=${XDG_STATE_HOME:-$HOME/.local/state}/PanelConductor/virtualdeck.log

child() { pgrep -P "$run" -x "$1" | head -1; }
has_child() { [ -n "$(child "$1")" ]; }
deck_says() { grep -qx -- "$1" "$deck_log" 2>/dev/null; }
gone() { ! kill -0 "$1" 2>/dev/null; }
start_run() {
  bash "$top/scripts/run.sh" >/dev/null 2>&1 &
  run=$!
  pids+=("$run")
  wait_long has_child PanelConductor || fail "no program"
  program=$(child PanelConductor)
  pids+=("$program")
  wait_long deck_says "ready VD1" || fail "no virtual deck"
  wait_long log_has "initWidget - start" || fail "the window was never built"
}
stop_run() {
  kill -TERM "$program"
  wait "$run" || fail "run.sh ended with an error"
  wait_until gone "$program" || fail "the program did not end"
}

start_run
# Press the first key from a terminal.
echo "press 1" > "$XDG_RUNTIME_DIR/tessaboard-vdeck/VD1.ctl"
echo "release 1" > "$XDG_RUNTIME_DIR/tessaboard-vdeck/VD1.ctl"
wait_until deck_says "ok press 1" || fail "the deck did not take the press"
wait_until deck_says "ok release 1" || fail "the deck did not take the release"
# The program's log.
ls ~/.local/share/VelMora/TessaBoard/logs/log-*.txt >/dev/null || fail "no program log where the README says"
stop_run

# Install a plugin folder and start again. A plugin is shipped with its own
# node_modules: the test plugin gets the test kit's beside its code, and no
# other place to find them.
plugin=$(mktemp -d)/com.test.echo.sdPlugin
cp -r "$top/tests/fixtures/plugins/com.test.echo.sdPlugin" "$plugin"
cp -r "$top/tests/fixtures/plugins/node_modules" "$plugin/node_modules"
unset TB_TEST_FIXTURES
cp -r "$plugin" ~/.local/share/VelMora/TessaBoard/plugins/
start_run
wait_long log_has "com.test.echo.sdPlugin is now connected" || fail "the installed plugin never connected"
stop_run
echo PASS
