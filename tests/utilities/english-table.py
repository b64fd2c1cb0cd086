#!/usr/bin/env python3
"""Every text the window looks up has an English entry in every English table.

Texts are fetched by key together with their Chinese default, so the code holds
each key as a pair of literals: an ASCII key followed by a text with Chinese
characters ("DeviceConnected", "设备已连接"), whether the pair is a translate()
call, a helper's arguments or a row of a table of texts. Collecting the pairs
from the sources keeps the check true as code is added; a key missing from an
English table would show its Chinese default to an English user.
"""
import json
import pathlib
import re
import sys

PAIR = re.compile(
    r'"([A-Za-z][A-Za-z0-9_.]*)"\)?\s*,\s*(?:QStringLiteral\(|QString::fromUtf8\(|u8)?\s*'
    r'"([^"\n]*[\u3000-\u9fff\uff00-\uffef][^"\n]*)"')
# Rows of the language list pair a code with its own name ("ja", "日本語").
LANGUAGE_CODE = re.compile(r"^[a-z]{2}(_[A-Z]{2})?$")


def looked_up_keys(top):
    keys = {}
    for folder in ("src", "platform"):
        for path in sorted((top / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            for match in PAIR.finditer(text):
                key = match.group(1)
                if not LANGUAGE_CODE.match(key):
                    keys.setdefault(key, path.relative_to(top))
    return keys


def missing(keys, table):
    return sorted(k for k in keys if not table.get(k))


def main():
    top = pathlib.Path(sys.argv[1])
    keys = looked_up_keys(top)
    # The scan must see the lookups at all, or the check passes vacuously.
    for known in ("DeviceConnected", "DeviceNotDetected", "Exit"):
        if known not in keys:
            print(f"the source scan no longer finds the lookup of {known!r}")
            return 1
    failures = 0
    tables = sorted((top / "src/resources/translations").glob("*/en.json"))
    if not tables:
        print("no English tables found")
        return 1
    for path in tables:
        table = json.loads(path.read_text(encoding="utf-8"))
        # The check itself must fail when an entry goes.
        some = next(iter(sorted(keys)))
        if some not in missing(keys, {k: v for k, v in table.items() if k != some}):
            print("removing an entry is not detected")
            return 1
        for key in missing(keys, table):
            print(f"{path.relative_to(top)}: no English text for {key!r} (looked up in {keys[key]})")
            failures += 1
    print(f"{len(keys)} keys checked against {len(tables)} English tables, {failures} missing")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
