#!/usr/bin/env bash
# Whole-program checks of the main window: start-up phases, recovery from a
# start that crashed, data reset, default plugins, running in the background,
# second instances and SIGTERM. Runs inside tb-test-env.sh (fresh home, x11wm).
# Usage: program.sh fresh|recovery|reset|defaultplugins|background
set -u
case_name=$1
source "$(dirname "$0")/../common/program-kit.sh"
product="Panel Conductor"

main_windows() { xdotool search --onlyvisible --name "^$product\$" 2>/dev/null; }
visible() { [ -n "$(main_windows)" ]; }
hidden() { ! visible; }
prepare_ini() {  # prepare_ini LINE... (raw INI lines)
  mkdir -p "$root/config"
  printf '%s\n' "$@" > "$ini"
}

start() {  # starts the program; returns once the window is built
  "$prog" "$@" &
  pids+=($!)
  primary=$!
  wait_until log_has "initWidget - start" || fail "the main window was never built"
}

# One start until the window is built, then SIGTERM.
run_once() {
  rm -f "$root"/logs/log-*.txt
  start "$@"
  stop "$primary"
}

# crash_on NAME: one start, stuck on the pipe that stands in for the manifest
# of NAME, killed (SIGKILL) while its breadcrumb names NAME.
crash_on() {
  local crumb=$root/config/LoadingBreadcrumb.json
  rm -f "$root"/logs/log-*.txt
  touch "$TB_TEST_TMP/started"
  "$prog" &
  local pid=$!
  pids+=($pid)
  # This start's breadcrumb, not the one the killed start before it left, in
  # the profile or plugin phase (an earlier phase still shows the old name).
  stuck() {
    [ "$crumb" -nt "$TB_TEST_TMP/started" ] && python3 - "$crumb" "$1" <<'PY'
import json, sys
crumb = json.load(open(sys.argv[1]))
sys.exit(not (crumb["state"] in (3, 4) and crumb["info"].endswith(sys.argv[2])))
PY
  }
  wait_until stuck "$1" || fail "no start stuck on $1"
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null
}

case "$case_name" in
fresh)
  start
  wait_until visible || fail "no visible window named '$product'"
  for d in audio config data icons images logs plugins profiles space storecache update; do
    [ -d "$root/$d" ] || fail "missing folder $d"
  done
  [ "$(ini_value TessaBoardLoadingState LoadingState)" = 0 ] || fail "loading state not 0"
  [ "$(ini_value TessaBoardLoadingErrorInfo ErrorInfo)" = "" ] || fail "error info not empty"
  [ "$(ini_value TessaBoardCurrentDevice Device)" = "TessaBoard[428]" ] || fail "current device"
  schema=$(sqlite3 "$root/config/DataCache.db" .schema)
  grep -qF '"Velmora"(Device TEXT)' <<<"$schema" || fail "edition table: $schema"
  grep -qF '"TessaBoard[428]"(Profile TEXT)' <<<"$schema" || fail "device table: $schema"
  (exec 3<>/dev/tcp/127.0.0.1/18618) 2>/dev/null || fail "nothing listens on 127.0.0.1:18618"
  # The log is the user's alone; the open-file limit is as high as allowed.
  [ "$(stat -c %a "$root/logs")" = 700 ] || fail "logs folder mode $(stat -c %a "$root/logs")"
  for log in "$root"/logs/log-*.txt; do
    [ "$(stat -c %a "$log")" = 600 ] || fail "log file mode $(stat -c %a "$log")"
  done
  read -r soft hard < <(awk '/^Max open files/ {print $4, $5}' "/proc/$primary/limits")
  [ "$soft" = "$hard" ] || fail "open files: soft limit $soft, hard limit $hard"
  name=$(xdotool getwindowname "$(main_windows | head -1)")
  [ "$name" = "$product" ] || fail "window title '$name'"
  # Closing the window only hides it; the program keeps running.
  xdotool windowclose "$(main_windows | head -1)" 2>/dev/null \
    || xdotool key --window "$(main_windows | head -1)" alt+F4
  wait_until hidden || fail "closing did not hide the window"
  kill -0 "$primary" || fail "closing ended the program"
  stop "$primary"
  log_has "退出重程序 exit app " || fail "no exit line after SIGTERM"
  python3 - "$root" <<'PY' || fail "phase lines out of order"
import glob, sys
text = open(glob.glob(sys.argv[1] + "/logs/log-*.txt")[0], encoding="utf-8").read()
order = ["Load preload html - begin", "Load preload html - end",
         "MonitorApplicationsTool - start", "MonitorApplicationsTool - end",
         "TBWebsocketServer - end", "TBPluginServer instance - end",
         "TBProfileManager instance - end", "initWidget - start"]
positions = [text.find(line) for line in order]
assert -1 not in positions, positions
assert positions == sorted(positions), positions
PY
  ;;
recovery)
  export TB_PLUGIN_SERVER_PORT=0
  # (a) state 3 with a profile folder: one start that crashed on it keeps it;
  # after a second start in a row that did, the folder leaves the profiles
  # folder for the quarantine, whole.
  prepare_ini "[TessaBoardLoadingState]" "LoadingState=3" \
    "[TessaBoardLoadingErrorInfo]" "ErrorInfo=BROKEN.sdProfile"
  mkdir -p "$root/profiles/BROKEN.sdProfile"
  echo '{}' > "$root/profiles/BROKEN.sdProfile/manifest.json"
  run_once
  [ -e "$root/profiles/BROKEN.sdProfile/manifest.json" ] || fail "(a) one crash moved the profile"
  log_has "kept, as this is the first start in a row that did" || fail "(a) no line for the kept profile"
  [ "$(ini_value TessaBoardLastCrash LoadingState)" = 0 ] || fail "(a) the crash is still counted after a full start"
  prepare_ini "[TessaBoardLoadingState]" "LoadingState=3" \
    "[TessaBoardLoadingErrorInfo]" "ErrorInfo=BROKEN.sdProfile" \
    "[TessaBoardLastCrash]" "LoadingState=3" "ErrorInfo=BROKEN.sdProfile"
  run_once
  [ ! -e "$root/profiles/BROKEN.sdProfile" ] || fail "(a) the profile of state 3 is still there"
  [ "$(cat "$root"/quarantine/*-BROKEN.sdProfile/manifest.json)" = '{}' ] \
    || fail "(a) the profile of state 3 is not in the quarantine"
  log_has "An exception was detected when the program was started last time (loading the scene file), corresponding to the scene:BROKEN.sdProfile" \
    || fail "(a) no recovery line"
  log_has "was moved to \"$root/quarantine/" || fail "(a) no line naming the quarantine entry"
  [ "$(ini_value TessaBoardLoadingState LoadingState)" = 0 ] || fail "(a) loading state not 0 afterwards"

  # (a2) state 3 naming a healthy profile with a backup: it is kept in the
  # quarantine and comes back from its backup.
  mkdir -p "$root/profiles/KEPT.sdProfile"
  echo '{"Actions": {}, "DeviceUUID": "TessaBoard[428]", "Name": "latest"}' \
    > "$root/profiles/KEPT.sdProfile/manifest.json"
  echo '{"Actions": {}, "DeviceUUID": "TessaBoard[428]", "Name": "backup"}' \
    > "$root/profiles/KEPT.sdProfile/manifest.json.bak0"
  prepare_ini "[TessaBoardLoadingState]" "LoadingState=3" \
    "[TessaBoardLoadingErrorInfo]" "ErrorInfo=KEPT.sdProfile" \
    "[TessaBoardLastCrash]" "LoadingState=3" "ErrorInfo=KEPT.sdProfile"
  run_once
  python3 - "$root" <<'PY' || fail "(a2) the profile was not kept and restored"
import glob, json, sys
root = sys.argv[1]
[kept] = glob.glob(root + "/quarantine/*-KEPT.sdProfile")
assert json.load(open(kept + "/manifest.json"))["Name"] == "latest"
assert json.load(open(kept + "/manifest.json.bak0"))["Name"] == "backup"
assert json.load(open(root + "/profiles/KEPT.sdProfile/manifest.json"))["Name"] == "backup"
PY

  # (b) state 3 without error info: nothing goes.
  profiles_before=$(ls "$root/profiles")
  [ -n "$profiles_before" ] || fail "(b) no profile to keep"
  prepare_ini "[TessaBoardLoadingState]" "LoadingState=3" "[TessaBoardLoadingErrorInfo]" "ErrorInfo="
  run_once
  for p in $profiles_before; do [ -e "$root/profiles/$p" ] || fail "(b) profile $p deleted"; done

  # (b2) state 3 naming a path that leaves the profiles folder: refused.
  mkdir -p "$TB_TEST_TMP/keep" && touch "$TB_TEST_TMP/keep/file"
  prepare_ini "[TessaBoardLoadingState]" "LoadingState=3" \
    "[TessaBoardLoadingErrorInfo]" "ErrorInfo=../../../../../../keep"
  run_once
  [ -e "$TB_TEST_TMP/keep/file" ] || fail "(b2) a folder outside the profiles folder was deleted"

  # (c) state 4: the plugin folder goes, the store cache forgets the device.
  mkdir -p "$root/plugins/x.sdPlugin" "$root/storecache"
  touch "$root/plugins/x.sdPlugin/file"
  cat > "$root/storecache/StoreCache.json" <<'JSON'
{"plugins": [{"title": "X", "fileName": "x.sdPlugin", "localFile": "", "serverFile": "",
              "device": ["TessaBoard[428]", "Other"]}]}
JSON
  prepare_ini "[TessaBoardLoadingState]" "LoadingState=4" "[TessaBoardLoadingErrorInfo]" \
    "ErrorInfo=$root/plugins/x.sdPlugin" "[TessaBoardCurrentDevice]" "Device=TessaBoard[428]" \
    "[TessaBoardLastCrash]" "LoadingState=4" "ErrorInfo=$root/plugins/x.sdPlugin"
  run_once
  [ ! -e "$root/plugins/x.sdPlugin" ] || fail "(c) the plugin folder is still there"
  [ -e "$root"/quarantine/*-x.sdPlugin/file ] || fail "(c) the plugin folder is not in the quarantine"
  log_has "(plug-in loading), corresponding to the plug-in:$root/plugins/x.sdPlugin" \
    || fail "(c) no recovery line"
  python3 - "$root/storecache/StoreCache.json" <<'PY' || fail "(c) store cache not updated"
import json, sys
entry = json.load(open(sys.argv[1]))["plugins"][0]
assert entry["device"] == ["Other"], entry
PY

  # (c2) state 4 naming a folder outside the user plugin folder: refused.
  mkdir -p "$TB_TEST_TMP/y.sdPlugin" && touch "$TB_TEST_TMP/y.sdPlugin/file"
  prepare_ini "[TessaBoardLoadingState]" "LoadingState=4" "[TessaBoardLoadingErrorInfo]" \
    "ErrorInfo=$TB_TEST_TMP/y.sdPlugin" "[TessaBoardLastCrash]" "LoadingState=4" "ErrorInfo=$TB_TEST_TMP/y.sdPlugin"
  run_once
  [ -e "$TB_TEST_TMP/y.sdPlugin/file" ] || fail "(c2) a folder outside the plugin folder was deleted"

  # (d) state 2: no preload this time.
  prepare_ini "[TessaBoardLoadingState]" "LoadingState=2"
  run_once
  ! log_has "Load preload html - begin" || fail "(d) the preload ran after state 2"
  [ "$(ini_value TessaBoardLoadingState LoadingState)" = 0 ] || fail "(d) loading state not 0 afterwards"

  # (e) state 1: the data folder is emptied.
  mkdir -p "$root/data" && echo x > "$root/data/leftover"
  prepare_ini "[TessaBoardLoadingState]" "LoadingState=1" "[TessaBoardLoadingErrorInfo]" "ErrorInfo=" \
    "[TessaBoardLastCrash]" "LoadingState=1" "ErrorInfo="
  run_once
  [ -z "$(ls -A "$root/data")" ] || fail "(e) data folder not empty"
  log_has "(checking the operating environment)" || fail "(e) no recovery line"
  [ "$(cat "$root"/quarantine/*-data/leftover)" = x ] || fail "(e) the data folder is not in the quarantine"

  # (g) starts really killed while a profile loads: one keeps it, the second
  # in a row sends it to the quarantine, and it comes back from its newest
  # backup with the older one beside it.
  p=$root/profiles/STUCK.sdProfile
  mkdir -p "$p"
  echo '{"Actions": {}, "DeviceUUID": "TessaBoard[428]", "Name": "older"}' > "$p/manifest.json.bak1"
  touch -d '2 hours ago' "$p/manifest.json.bak1"
  echo '{"Actions": {}, "DeviceUUID": "TessaBoard[428]", "Name": "newer"}' > "$p/manifest.json.bak0"
  mkfifo "$p/manifest.json"
  crash_on STUCK.sdProfile
  crash_on STUCK.sdProfile
  [ -p "$p/manifest.json" ] || fail "(g) one crash moved the profile"
  [ "$(ini_value TessaBoardLastCrash ErrorInfo)" = STUCK.sdProfile ] || fail "(g) the first crash was not counted"
  rm "$p/manifest.json"
  echo '{"Actions": {}, "DeviceUUID": "TessaBoard[428]", "Name": "latest"}' > "$p/manifest.json"
  run_once
  log_has "was moved to \"$root/quarantine/" || fail "(g) no line naming the quarantine entry"
  python3 - "$root" <<'PY' || fail "(g) not quarantined and restored with the older backup"
import glob, json, os, sys
root = sys.argv[1]
[kept] = glob.glob(root + "/quarantine/*-STUCK.sdProfile")
assert json.load(open(kept + "/manifest.json"))["Name"] == "latest"
p = root + "/profiles/STUCK.sdProfile/"
assert json.load(open(p + "manifest.json"))["Name"] == "newer"
assert json.load(open(p + "manifest.json.bak1"))["Name"] == "older"
assert not os.path.exists(p + "manifest.json.bak0")
PY

  # (h) the same for a plugin: one crash keeps it, two in a row quarantine it.
  mkdir -p "$root/plugins/stuck.sdPlugin"
  mkfifo "$root/plugins/stuck.sdPlugin/manifest.json"
  crash_on stuck.sdPlugin
  crash_on stuck.sdPlugin
  [ -p "$root/plugins/stuck.sdPlugin/manifest.json" ] || fail "(h) one crash moved the plugin"
  run_once
  [ ! -e "$root/plugins/stuck.sdPlugin" ] || fail "(h) two crashes did not move the plugin"
  [ -p "$(echo "$root"/quarantine/*-stuck.sdPlugin)/manifest.json" ] || fail "(h) the plugin is not in the quarantine"
  log_has "The plugin of the last start was moved to $root/quarantine/" || fail "(h) no line naming the quarantine entry"

  # (f) a corrupt device cache database is moved aside and made anew.
  head -c 4096 /dev/zero | tr '\0' 'x' > "$root/config/DataCache.db"
  prepare_ini "[TessaBoardLoadingState]" "LoadingState=0"
  run_once
  [ "$(head -c 4 "$root"/config/DataCache.db.corrupt-*)" = xxxx ] || fail "(f) the corrupt database was not kept"
  sqlite3 "$root/config/DataCache.db" .schema | grep -qF '"Velmora"(Device TEXT)' \
    || fail "(f) the database was not made anew"
  ;;
reset)
  export TB_PLUGIN_SERVER_PORT=0
  mkdir -p "$root/profiles/OLD.sdProfile" "$root/data"
  echo '{}' > "$root/profiles/OLD.sdProfile/manifest.json"
  echo x > "$root/data/old"
  prepare_ini "[ResetDataState]" "resetData=true" "[TessaBoardLanguage]" "language=3" \
    "[TessaBoardCurrentDevice]" "Device=U753"
  run_once
  [ ! -e "$root/profiles/OLD.sdProfile" ] || fail "the old profile survived the reset"
  [ ! -e "$root/data/old" ] || fail "the old data survived the reset"
  [ "$(ini_value TessaBoardLanguage language)" = 3 ] || fail "language index not written back"
  [ "$(ini_value TessaBoardCurrentDevice Device)" = U753 ] || fail "current device not written back"
  [ "$(ini_value ResetDataState resetData)" != true ] || fail "the reset would run again"
  log_has "initWidget - start" || fail "no log of the start after the reset"

  # Partial reset: only listed scene folders go; any other listed path stays,
  # inside the data root or outside it.
  mkdir -p "$root/profiles/S.sdProfile" "$root/plugins/p.sdPlugin" "$TB_TEST_TMP/outside"
  touch "$root/profiles/S.sdProfile/file" "$root/plugins/p.sdPlugin/file" "$TB_TEST_TMP/outside/file"
  python3 - "$ini" "$root/profiles/S.sdProfile" "$root/plugins" "$TB_TEST_TMP/outside" <<'PY'
import sys
with open(sys.argv[1], 'a', encoding='latin-1') as f:
    f.write('\n[ResetCurrentDataState]\nresetCurrentData=true\npluginName=%s, %s, %s\n' % tuple(sys.argv[2:5]))
PY
  run_once
  [ ! -e "$root/profiles/S.sdProfile" ] || fail "a listed scene folder survived"
  [ -e "$root/plugins/p.sdPlugin/file" ] || fail "the listed plugins folder was deleted"
  [ -e "$TB_TEST_TMP/outside/file" ] || fail "a listed path outside the data root was deleted"
  ;;
defaultplugins)
  export TB_PLUGIN_SERVER_PORT=0
  # A program folder of our own: the built one plus default plugins.
  prog_dir="$TB_TEST_TMP/program"
  mkdir -p "$prog_dir/defaultData/defaultPlugins/a.sdPlugin"
  for entry in "$TB_PROGRAM_DIR"/*; do ln -s "$entry" "$prog_dir/"; done
  echo content > "$prog_dir/defaultData/defaultPlugins/a.sdPlugin/file"
  cat > "$prog_dir/defaultData/defaultPluginsCache.json" <<'JSON'
{"plugins": [{"title": "A", "fileName": "a.sdPlugin", "device": ["TessaBoard[428]"]},
             {"title": "B", "fileName": "b.sdPlugin", "device": ["TessaBoard[428]"]}]}
JSON
  mkdir -p "$root/storecache"
  echo '{"plugins": [{"title": "A", "fileName": "a.sdPlugin", "device": ["Other"]}]}' \
    > "$root/storecache/StoreCache.json"
  export TB_PROGRAM_DIR="$prog_dir"
  run_once
  [ -f "$root/plugins/a.sdPlugin/file" ] || fail "default plugin not copied"
  log_has "已设置默认插件数据！" || fail "no default plugin line"
  python3 - "$root/storecache/StoreCache.json" <<'PY' || fail "store cache not merged"
import json, sys
plugins = json.load(open(sys.argv[1]))["plugins"]
assert [p["fileName"] for p in plugins] == ["a.sdPlugin", "b.sdPlugin"], plugins
assert plugins[0]["device"] == ["Other", "TessaBoard[428]"], plugins
PY
  # A later start does not install them again.
  rm -rf "$root/plugins/a.sdPlugin"
  run_once
  [ ! -e "$root/plugins/a.sdPlugin" ] || fail "default plugins installed on a later start"

  # The first start of an edition outside the list installs none.
  rm -rf "$root"
  TB_EDITION=VorLanta-66051 run_once
  [ ! -e "$root/plugins/a.sdPlugin" ] || fail "an unlisted edition installed default plugins"
  ;;
background)
  export TB_PLUGIN_SERVER_PORT=0
  start --RunInBackground
  wait_until log_has "--RunInBackground" || fail "arguments not logged"
  # Shown by the start, hidden 500 ms later: wait for the hidden state.
  sleep 1.5
  wait_until hidden || fail "the window is visible with --RunInBackground"
  kill -0 "$primary" || fail "the program ended"
  timeout 10 "$prog" "callback://x?token=SECRET123"
  rc=$?
  [ "$rc" = 0 ] || fail "second instance exited with $rc"
  wait_until visible || fail "the second start did not bring the window back"
  wait_until log_has "restoreWindow" || fail "the message was not logged"
  ! logs | grep -qF SECRET123 || fail "a token reached the log"
  stop "$primary"
  ;;
*)
  echo "unknown case $case_name" >&2
  exit 2
  ;;
esac
echo "PASS $case_name"
