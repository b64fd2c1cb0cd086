#!/usr/bin/env bash
# The desktop entry and the package MIME types, installed into a temporary
# prefix: the entry starts the installed program with the file, and every
# package suffix has its case-sensitive glob.
# Usage: desktop-entry.sh BUILD
set -u
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cmake --install "$build" --prefix "$prefix" --component desktop > /dev/null || fail "cmake --install"
entry=$prefix/share/applications/PanelConductor.desktop
mime=$prefix/share/mime/packages/panelconductor.xml
[ -f "$entry" ] || fail "no desktop entry"
[ -f "$mime" ] || fail "no MIME file"
grep -qx "Exec=$prefix/bin/PanelConductor %f" "$entry" || fail "Exec line: $(grep ^Exec "$entry")"
python3 - "$entry" "$mime" <<'PY' || fail "MIME types"
import sys, xml.etree.ElementTree as ET
entry = dict(l.rstrip("\n").split("=", 1) for l in open(sys.argv[1]) if "=" in l)
named = set(filter(None, entry["MimeType"].split(";")))
ns = {"m": "http://www.freedesktop.org/standards/shared-mime-info"}
types = ET.parse(sys.argv[2]).getroot().findall("m:mime-type", ns)
assert named == {t.get("type") for t in types}, named
globs = {g.get("pattern"): g.get("case-sensitive") for t in types for g in t.findall("m:glob", ns)}
expected = {"*.tessaBoardProfile", "*.TBProfile", "*.sdPlugin", "*.TBPlugin", "*.TBICON"}
assert set(globs) == expected and set(globs.values()) == {"true"}, globs
assert "x-scheme-handler" not in entry["MimeType"]
PY
echo PASS
