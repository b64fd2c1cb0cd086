#!/usr/bin/env python3
"""Every text the code looks up is in every built table of every language.

The code holds each key as a literal (a translate call, a helper's arguments,
a row of a table of texts), so collecting them from the sources keeps the check
true as code is added; a key missing from a table would show its Chinese
default to a user of any other language. The check is the one
`scripts/translations.py check` runs, over the source tables and the tables
the build wrote (the ones compiled into the programs).

usage: english-table.py SOURCE_ROOT BUILT_TABLES
"""
import importlib.util
import pathlib
import shutil
import sys
import tempfile


def load_tool(top):
    found = importlib.util.spec_from_file_location("translations", top / "scripts/translations.py")
    tool = importlib.util.module_from_spec(found)
    found.loader.exec_module(tool)
    return tool


def main():
    top, built = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    tool = load_tool(top)
    source = top / "src/resources/translations"
    faults, count = tool.check(source, built, top)
    for fault in faults:
        print(fault)
    tables = sum(len(codes) for codes in tool.FOLDERS.values())
    print(f"{count} looked-up keys checked against {tables} built tables: {len(faults)} faults")
    if faults:
        return 1
    # The scan reads the kinds of lookup the code uses, whatever their default,
    # and names a lookup whose key it cannot read.
    cases = [
        ('language->translate(QStringLiteral("LiteralKey"), QStringLiteral("Latin"));\n', {"LiteralKey"}, []),
        ('QString said(const char* key, const char* text)\n'
         '{ return language->translate(QString::fromLatin1(key), QString::fromUtf8(text)); }\n'
         'said("WrappedKey", "Latin");\n', {"WrappedKey"}, []),
        ('auto said = [language](const QString& key, const QString& text) {\n'
         '    return language->translate(key, text); };\nsaid("LambdaKey", "Latin");\n', {"LambdaKey"}, []),
        ('const Row rows[] = {\n    {"RowA", "中文"},\n    {"RowB", "Latin"},\n};\n', {"RowA", "RowB"}, []),
        ('\nlabel->setText(language->translate(name, QStringLiteral("默认")));\n', set(), ["src/fake.cpp:2: the key name"]),
    ]
    with tempfile.TemporaryDirectory() as scratch:
        fake = pathlib.Path(scratch)
        (fake / "src").mkdir()
        (fake / "platform").mkdir()
        for code, wanted, unread_starts in cases:
            (fake / "src/fake.cpp").write_text(code, encoding="utf-8")
            keys, unread = tool.scan(fake, {})
            if set(keys) != wanted or len(unread) != len(unread_starts) \
                    or not all(u.startswith(w) for u, w in zip(unread, unread_starts)):
                print(f"the scan of {code!r} finds {sorted(keys)} and {unread}")
                return 1
    # The check itself must fail when an entry goes from one built table.
    with tempfile.TemporaryDirectory() as scratch:
        copy = pathlib.Path(scratch) / "built"
        shutil.copytree(built, copy)
        damaged = copy / "KQT-ONE/de.json"
        table, _ = tool.read_table(damaged)
        table.pop("Exit")
        damaged.write_text(tool.dumps(table), encoding="utf-8")
        faults, _ = tool.check(source, copy, top)
        if faults != [f"{damaged}: no text for 'Exit'"]:
            print("removing 'Exit' from KQT-ONE/de.json is not reported as such:", faults)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
