#!/usr/bin/env bash
# Packages opened with the program while it runs: a second start hands the file
# over, the user is asked once, and only a yes installs it. Paths that are not
# a local file are refused without a question.
# Runs inside tb-test-env.sh (x11wm). Usage: packages.sh FIXTURES
set -u
fixtures=$1
source "$(dirname "$0")/../common/program-kit.sh"
export TB_PLUGIN_SERVER_PORT=0
export TB_ECHO_LOG=$TB_TEST_TMP/echo.log
product="Panel Conductor"
tmp=$TB_TEST_TMP/packages
mkdir -p "$tmp"

visible() { [ -n "$(xdotool search --onlyvisible --name "^$product\$" 2>/dev/null)" ]; }
questions() { grep -c '^question|' "$TB_MSGBOX_LOG" 2>/dev/null || true; }
answer() { echo "$1" >> "$TB_MSGBOX_SCRIPT"; }
second() {  # second ARG...: a second start; it must end with 0
  timeout 20 "$prog" "$@"
  local rc=$?
  [ "$rc" = 0 ] || fail "second instance exited with $rc"
}
zip_of() {  # zip_of ZIP ENTRY=TEXT...
  python3 - "$@" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for arg in sys.argv[2:]:
        name, _, text = arg.partition("=")
        z.writestr(name, text)
PY
}

"$prog" &
pids+=($!)
primary=$!
wait_until log_has "initWidget - start" || fail "the main window was never built"
icons=$root/icons

# An icon pack, answered Ok: asked once with its name, kind and folder, copied
# and unpacked.
zip_of "$tmp/x.TBICON" "xpack/icon.txt=x"
answer Ok
second "$tmp/x.TBICON"
wait_until test -f "$icons/xpack/icon.txt" || fail "the icon pack was not unpacked"
[ -f "$icons/x.sdIconPack.zip" ] || fail "the icon pack was not copied"
[ "$(questions)" = 1 ] || fail "not one question: $(cat "$TB_MSGBOX_LOG")"
line=$(grep '^question|' "$TB_MSGBOX_LOG")
for part in "x.TBICON" "$tmp" ; do
  grep -qF -- "$part" <<<"$line" || fail "the question does not name $part: $line"
done
grep -qE 'Icon pack|图标包' <<<"$line" || fail "the question does not name the kind: $line"
wait_until visible || fail "the window is not visible"

# Answered Cancel: nothing reaches the icons folder.
zip_of "$tmp/cancelled.TBICON" "cpack/icon.txt=c"
answer Cancel
second "$tmp/cancelled.TBICON"
wait_until test "$(questions)" = 2 || fail "no second question"
# A later package shows the cancelled one had its turn and left nothing.
zip_of "$tmp/evil.TBICON" "../../escape=e"
answer Ok
second "$tmp/evil.TBICON"
wait_until test "$(questions)" = 3 || fail "no third question"
wait_until test -f "$icons/evil.sdIconPack.zip" || fail "the refused pack was not even copied"
# Relative to the second start's working directory.
zip_of "$tmp/rel.TBICON" "relpack/icon.txt=r"
answer Ok
(cd "$tmp" && second rel.TBICON)
wait_until test -f "$icons/relpack/icon.txt" || fail "a relative package was not found"
[ ! -e "$icons/cancelled.sdIconPack.zip" ] && [ ! -e "$icons/cpack" ] || fail "a cancelled pack was installed"
[ -z "$(find "$TB_TEST_TMP" -name escape)" ] || fail "an entry escaped the icons folder"

# A profile of the model shown, answered Ok, is imported and shown.
before=$(ls "$root/profiles" | sort)
zip_of "$tmp/y.TBProfile" \
  'P1.sdProfile/manifest.json={"Actions": {}, "DeviceUUID": "TessaBoard[428]", "Name": "y"}'
cp "$tmp/y.TBProfile" "$tmp/y.tbprofile"
second "$tmp/y.tbprofile"   # wrong case: neither asked nor imported
answer Ok
second "$tmp/y.TBProfile"
wait_until test "$(questions)" = 5 || fail "the profile was not asked about (or the wrong case was)"
added() { comm -13 <(echo "$before") <(ls "$root/profiles" | sort) | grep -v '^$'; }
wait_until test -n "$(added)" || fail "no profile folder added"
[ "$(added | wc -l)" = 1 ] || fail "more than one profile added: $(added)"
shown_profile() { grep -qF "tbProfileName=$(added)" "$ini"; }
wait_until shown_profile || fail "the imported profile is not the one shown: $(grep tbProfileName "$ini")"

# A plugin by a URL of its path: Cancel installs and starts nothing, Ok both.
mkdir -p "$tmp/zsrc" && cp -r "$fixtures/plugins/com.test.echo.sdPlugin" "$tmp/zsrc/"
(cd "$tmp/zsrc" && python3 -c '
import os, sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for d, _, files in os.walk("com.test.echo.sdPlugin"):
        for f in files: z.write(os.path.join(d, f))' "$tmp/z.TBPlugin")
answer Cancel
second "pkg://$tmp/z.TBPlugin"
wait_until test "$(questions)" = 6 || fail "the plugin was not asked about"
answer Ok
second "pkg://$tmp/z.TBPlugin"
wait_long test -f "$root/plugins/com.test.echo.sdPlugin/manifest.json" || fail "the plugin was not installed"
wait_long test -s "$TB_ECHO_LOG" || fail "the installed plugin did not start"
[ "$(grep -c '"argv"' "$TB_ECHO_LOG")" = 1 ] || fail "the plugin started more than once"

# A code path leading out of the plugin folder, and a package unpacking past
# the plugin cap (a zero-filled entry of 1.5 GiB, a few MiB packed): answered
# Ok, each refused before anything is installed or written.
zip_of "$tmp/esc.TBPlugin" \
  'esc.sdPlugin/manifest.json={"Name": "Esc", "CodePath": "../../../../../../../../../../../../bin/sh", "Actions": [{"UUID": "com.test.esc.act"}]}'
answer Ok
second "$tmp/esc.TBPlugin"
wait_until test "$(questions)" = 8 || fail "the escaping plugin was not asked about"
wait_until log_has "its CodePath leads out of the plugin folder" \
  || fail "the escaping plugin was not refused"
[ ! -e "$root/plugins/esc.sdPlugin" ] || fail "the escaping plugin was installed"
python3 - "$tmp/big.TBPlugin" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("big.sdPlugin/manifest.json", '{"Name": "Big", "CodePath": "run.sh"}')
    with z.open("big.sdPlugin/big.bin", "w", force_zip64=True) as entry:
        block = bytes(1 << 20)
        for _ in range(1536):
            entry.write(block)
PY
answer Ok
second "$tmp/big.TBPlugin"
wait_until test "$(questions)" = 9 || fail "the large plugin was not asked about"
wait_until log_has "unpacks to more than" || fail "the large plugin was not refused"
[ ! -e "$root/plugins/big.sdPlugin" ] || fail "the large plugin was installed"
[ -z "$(find "$root/plugins" -name big.bin)" ] || fail "the large plugin was written in part"

# Not a local file: no question, a log line each, nothing installed.
n=$(logs | grep -c "not a package file on a local disk")
for arg in "//host/share/w.TBPlugin" "smb://host/w.TBPlugin" "$tmp/missing.TBICON"; do
  second "$arg"
done
wait_until test "$(logs | grep -c "not a package file on a local disk")" = $((n + 3)) \
  || fail "refusals not logged"
[ "$(questions)" = 9 ] || fail "a refused path was asked about"
[ ! -e "$icons/missing.sdIconPack.zip" ] || fail "a missing pack was installed"
stop "$primary"
echo PASS
