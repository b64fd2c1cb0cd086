#!/usr/bin/env bash
# The main program starts the splash from its program folder with the folder's
# animation first: a stand-in splash in a program folder of the test's own
# records the six arguments it is given.
set -u
source "$(dirname "$0")/../common/program-kit.sh"

folder="$TB_TEST_TMP/programfolder"
record="$TB_TEST_TMP/launchveil-arguments.txt"
mkdir -p "$folder"
for entry in "$TB_PROGRAM_DIR"/*; do
  ln -s "$entry" "$folder/"
done
rm -f "$folder/LaunchVeil"
cat > "$folder/LaunchVeil" <<'SH'
#!/bin/sh
echo $$ > "$TB_TEST_TMP/launchveil-pid.txt"
printf '%s\n' "$@" > "$TB_TEST_TMP/launchveil-arguments.txt.part"
mv "$TB_TEST_TMP/launchveil-arguments.txt.part" "$TB_TEST_TMP/launchveil-arguments.txt"
exec sleep 120
SH
chmod +x "$folder/LaunchVeil"

TB_PROGRAM_DIR="$folder" "$prog" &
pids+=($!)
main=$!
wait_long test -s "$record" || fail "the splash was never started"
mapfile -t arguments < "$record"
[ "${#arguments[@]}" = 6 ] || fail "the splash got ${#arguments[@]} arguments: ${arguments[*]}"
[ "${arguments[0]}" = "$folder/images/splash.gif" ] || fail "the animation argument is ${arguments[0]}"
case "${arguments[1]}" in true|false) ;; *) fail "the show-texts flag is ${arguments[1]}" ;; esac
[[ "${arguments[3]}" == "Version: "* ]] || fail "the version argument is ${arguments[3]}"
# The splash goes once the main window stands.
splash=$(cat "$TB_TEST_TMP/launchveil-pid.txt")
wait_long bash -c "! kill -0 $splash 2>/dev/null" || fail "the splash still runs"
stop "$main"
echo "PASS"
