#!/usr/bin/env python3
"""The interface texts: source tables, the tables the programs embed, and the check.

Source tables (src/resources/translations/):
  <code>.json           one per language, key -> text. en and zh_CN hold every
                        key; the other languages only what a person translated.
  <folder>/<code>.json  a brand's overlay: only texts whose wording differs
                        from the common one.
  lookups.json          lookups whose key is not a literal, with the keys they
                        can produce (per file and key expression), and under
                        "withoutText" the keys whose empty default is meant.

The built tables (written by `build`, compiled into tb_language) hold, for
each folder and each of its languages, every key: the overlay's text, else
the language's own, else for zh_HK the zh_CN text, else the English one. So
no user ever sees a Chinese default by accident, and no guessed translation
looks finished.

Commands:
  add KEY EN ZH        add a text to en and zh_CN (same placeholders in both)
  remove KEY           remove a key from every source table and overlay
  status               per language: own texts and borrowed ones; keys that
                       nothing looks up yet
  check [BUILT]        what tst_english_table checks (BUILT: a built folder)
  build OUT            write the built tables and translations.qrc into OUT
  keys                 the keys the code looks up, with where
  import-legacy DIR    merge tables in the per-folder layout (DIR/<folder>/
                       <code>.json) into the source tables (--theirs: their
                       differing texts win)
--root DIR names another source folder (a copy, in the tests).
"""
import argparse
import json
import pathlib
import re
import sys

TOP = pathlib.Path(__file__).resolve().parent.parent
SOURCE = TOP / "src/resources/translations"

LANGUAGES = ["ar", "de", "en", "es", "fr", "it", "ja", "ko", "pl", "pt", "ru", "zh_CN", "zh_HK"]
# The folders the programs read and the languages each carries.
FOLDERS = {
    "Common": LANGUAGES,
    "Glimmerwave": [c for c in LANGUAGES if c != "zh_HK"],
    "KQT-ONE": [c for c in LANGUAGES if c != "zh_HK"],
    "PELIX": ["en", "ja"],
    "UVRA": ["en", "ja"],
    "lumoro": [c for c in LANGUAGES if c not in ("ar", "zh_HK")],
}
# Languages with a complete table of their own.
COMPLETE = ("en", "zh_CN")

PLACEHOLDER = re.compile(r"%\d+")
TAG = re.compile(r"</?[A-Za-z][^<>]*>")
CHINESE = re.compile(r"[\u3000-\u9fff\uff00-\uffef]")
LANGUAGE_CODE = re.compile(r"^[a-z]{2}(_[A-Z]{2})?$")


# ---- tables -----------------------------------------------------------------

def read_table(path):
    """A flat object of key -> text, and the faults of the file."""
    try:
        data = json.loads(path.read_text(encoding="utf-8"))
    except (OSError, ValueError) as error:
        return {}, [f"{path}: cannot be read: {error}"]
    if not isinstance(data, dict):
        return {}, [f"{path}: not a JSON object"]
    faults = [f"{path}: {key!r} is not a non-empty text"
              for key, text in data.items() if not isinstance(text, str) or not text]
    return {k: v for k, v in data.items() if isinstance(v, str) and v}, faults


def dumps(table):
    return json.dumps(dict(sorted(table.items())), ensure_ascii=False, indent=4) + "\n"


def write_if_changed(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    if path.exists() and path.read_text(encoding="utf-8") == text:
        return
    path.write_text(text, encoding="utf-8")


class Sources:
    def __init__(self, root):
        self.root = pathlib.Path(root)
        self.faults = []
        self.tables = {}
        for code in LANGUAGES:
            path = self.root / f"{code}.json"
            table, faults = read_table(path) if path.exists() else ({}, [])
            self.tables[code] = table
            self.faults += faults
        self.overlays = {}
        for folder, codes in FOLDERS.items():
            for code in codes:
                path = self.root / folder / f"{code}.json"
                if path.exists():
                    table, faults = read_table(path)
                    self.overlays[(folder, code)] = table
                    self.faults += faults

    def save(self):
        for code, table in self.tables.items():
            write_if_changed(self.root / f"{code}.json", dumps(table))
        for (folder, code), table in self.overlays.items():
            path = self.root / folder / f"{code}.json"
            if table:
                write_if_changed(path, dumps(table))
            elif path.exists():
                path.unlink()
                if not any(path.parent.iterdir()):
                    path.parent.rmdir()

    def built(self, folder, code):
        """The whole table a folder carries for a language."""
        english = self.tables["en"]
        own = self.tables[code]
        chinese = self.tables["zh_CN"] if code == "zh_HK" else {}
        overlay = self.overlays.get((folder, code), {})
        return {key: overlay.get(key) or own.get(key) or chinese.get(key) or english[key]
                for key in english}


def markup(text):
    return (sorted(PLACEHOLDER.findall(text)), sorted(TAG.findall(text)), text.count("\n"))


def markup_fault(key, text, english):
    """Why a text cannot stand for the English one, or None."""
    mine, theirs = markup(text), markup(english)
    if mine[0] != theirs[0]:
        return f"placeholders {' '.join(mine[0]) or 'none'} differ from the English {' '.join(theirs[0]) or 'none'}"
    if mine[1] != theirs[1]:
        return "HTML tags differ from the English text's"
    if mine[2] != theirs[2]:
        return "line breaks differ from the English text's"
    return None


def build(sources, out):
    out = pathlib.Path(out)
    files = []
    for folder, codes in FOLDERS.items():
        for code in codes:
            write_if_changed(out / folder / f"{code}.json", dumps(sources.built(folder, code)))
            files.append(f"{folder}/{code}.json")
    qrc = ['<RCC>', '    <qresource prefix="/JsonLanguage">']
    qrc += [f"        <file>{name}</file>" for name in files]
    qrc += ['    </qresource>', '</RCC>', '']
    write_if_changed(out / "translations.qrc", "\n".join(qrc))


# ---- the code's lookups -----------------------------------------------------

# An ASCII key literal followed by a default text literal with Chinese in it:
# a translate call, a wrapper's arguments or a row of a table of texts.
PAIR = re.compile(
    r'"([A-Za-z][A-Za-z0-9_.]*)"\)?\s*,\s*(?:QStringLiteral\(|QString::fromUtf8\(|u8)?\s*'
    r'"([^"\n]*[\u3000-\u9fff\uff00-\uffef][^"\n]*)"')
# translate with a literal key, whatever the default.
LITERAL_CALL = re.compile(
    r'\btranslate\(\s*(?:QStringLiteral\(|QString::fromLatin1\(|QString::fromUtf8\(|QLatin1String\()?'
    r'\s*"([A-Za-z][A-Za-z0-9_.]*)"')
# Every lookup goes through the translator's pointer (a painter's or a
# rectangle's translate does not).
ANY_CALL = re.compile(r'->\s*translate\(\s*([^,()]*(?:\([^()]*\))?[^,()]*)\s*,')
# A helper that forwards its first parameter (a string) as the key.
WRAPPER = re.compile(
    r'(?:\b(\w+)\s*=\s*\[[^\]]*\]|\b(\w+))\s*\(\s*'
    r'(?:const\s+char\s*\*|const\s+QString\s*&|(?:const\s+)?QLatin1String\s*&?)\s*(\w+)\s*,')
ROW = re.compile(r'\{\s*"([A-Za-z][A-Za-z0-9_.]*)"\s*,\s*(?:u8)?"([^"\n]*)"')
TABLE = re.compile(r'\[\]\s*=\s*\{(.*?)\n\};', re.S)
SKIP_FOLDERS = ("src/FFmpegMediaPlayer/QtAVPlayer",)


def source_files(top):
    for folder in ("src", "platform"):
        for path in sorted((top / folder).rglob("*")):
            rel = path.relative_to(top).as_posix()
            if path.suffix in (".cpp", ".h") and not rel.startswith(SKIP_FOLDERS):
                yield rel, path.read_text(encoding="utf-8", errors="replace")


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def scan(top, lookups):
    """Keys the code looks up (key -> first place), and unlisted variable lookups."""
    keys = {}
    unread = []
    files = list(source_files(top))
    wrappers = set()

    def found(key, rel, text, offset):
        if not LANGUAGE_CODE.match(key):
            keys.setdefault(key, f"{rel}:{line_of(text, offset)}")

    for rel, text in files:
        for match in PAIR.finditer(text):
            found(match.group(1), rel, text, match.start())
        for match in LITERAL_CALL.finditer(text):
            found(match.group(1), rel, text, match.start())
        # Tables of texts: every row counts once one of them has a Chinese default.
        for table in TABLE.finditer(text):
            rows = list(ROW.finditer(table.group(1)))
            if any(CHINESE.search(row.group(2)) for row in rows):
                for row in rows:
                    found(row.group(1), rel, text, table.start(1) + row.start())
        listed = lookups.get(rel, {})
        for match in ANY_CALL.finditer(text):
            argument = match.group(1).strip()
            if '"' in argument or not argument:
                continue
            before = text[max(0, match.start() - 600):match.start()]
            signatures = list(WRAPPER.finditer(before))
            names = {s.group(3): (s.group(1) or s.group(2)) for s in signatures}
            parameter = re.fullmatch(r'(?:QString::fromLatin1|QString::fromUtf8|QLatin1String)?\(?\s*(\w+)\s*\)?',
                                     argument)
            if parameter and parameter.group(1) in names:
                # A header's helper serves every file; others only their own.
                wrappers.add((rel if not rel.endswith(".h") else None, names[parameter.group(1)]))
                continue
            where = f"{rel}:{line_of(text, match.start())}"
            if argument in listed:
                for key in listed[argument]:
                    keys.setdefault(key, where)
            else:
                unread.append(f"{where}: the key {argument} cannot be read; list the keys it can "
                              f"produce in lookups.json under {rel!r}, {argument!r}")
    # Calls of the forwarding helpers with a literal key, whatever the default.
    for rel, text in files:
        names = sorted(name for home, name in wrappers if home in (None, rel))
        if not names:
            continue
        call = re.compile(r'\b(?:%s)\(\s*(?:QStringLiteral\()?"([A-Za-z][A-Za-z0-9_.]*)"\)?\s*,'
                          % "|".join(names))
        for match in call.finditer(text):
            found(match.group(1), rel, text, match.start())
    for key in lookups.get("withoutText", {}):
        keys.pop(key, None)
    return keys, unread


def load_lookups(root):
    path = pathlib.Path(root) / "lookups.json"
    if not path.exists():
        return {}
    return json.loads(path.read_text(encoding="utf-8"))


# ---- commands ---------------------------------------------------------------

def cmd_add(args):
    sources = Sources(args.root)
    key, english, chinese = args.key, args.english, args.chinese
    if not re.fullmatch(r"[A-Za-z][A-Za-z0-9_.]*", key):
        print(f"{key!r} is not a key: letters, digits, '_' and '.', a letter first")
        return 1
    if not english or not chinese:
        print("both texts are needed")
        return 1
    fault = markup_fault(key, chinese, english)
    if fault:
        print(f"{key}: the Chinese text's {fault}")
        return 1
    if key in sources.tables["en"] and (sources.tables["en"][key], sources.tables["zh_CN"].get(key)) \
            != (english, chinese):
        print(f"{key} is already there: \"{sources.tables['en'][key]}\"; remove it first to change it")
        return 1
    sources.tables["en"][key] = english
    sources.tables["zh_CN"][key] = chinese
    sources.save()
    print(f"{key} added to en and zh_CN")
    return 0


def cmd_remove(args):
    sources = Sources(args.root)
    hit = [code for code, table in sources.tables.items() if table.pop(args.key, None) is not None]
    hit += [f"{f}/{c}" for (f, c), table in sources.overlays.items() if table.pop(args.key, None) is not None]
    if not hit:
        print(f"{args.key} is in no table")
        return 1
    sources.save()
    print(f"{args.key} removed from {', '.join(hit)}")
    return 0


def cmd_status(args):
    sources = Sources(args.root)
    english = sources.tables["en"]
    print(f"{'language':<8} {'own':>5} {'English':>8} {'Simplified':>11}")
    for code in LANGUAGES:
        own = sum(1 for k in english if sources.tables[code].get(k))
        borrowed_zh = sum(1 for k in english if not sources.tables[code].get(k)
                          and sources.tables["zh_CN"].get(k)) if code == "zh_HK" else 0
        borrowed_en = len(english) - own - borrowed_zh
        print(f"{code:<8} {own:>5} {borrowed_en:>8} {borrowed_zh:>11}")
    overlays = sum(len(t) for t in sources.overlays.values())
    print(f"{len(english)} keys; {overlays} brand texts in overlays")
    keys, _ = scan(TOP, load_lookups(args.root))
    idle = sorted(set(english) - set(keys))
    print(f"{len(idle)} keys nothing looks up yet" + (":" if idle else ""))
    for key in idle:
        print(f"  {key}")
    return 0


def check(root, built=None, top=TOP):
    """Every fault, as lines naming the file and key."""
    sources = Sources(root)
    faults = list(sources.faults)
    english, chinese = sources.tables["en"], sources.tables["zh_CN"]
    for key in sorted(set(english) ^ set(chinese)):
        has, lacks = ("en", "zh_CN") if key in english else ("zh_CN", "en")
        faults.append(f"{root}/{lacks}.json: no text for {key!r} ({has} has one)")
    for code in LANGUAGES:
        for key, text in sorted(sources.tables[code].items()):
            if key not in english:
                if code not in COMPLETE:
                    faults.append(f"{root}/{code}.json: {key!r} has no English text")
                continue
            fault = markup_fault(key, text, english[key])
            if fault:
                faults.append(f"{root}/{code}.json: {key!r}: {fault}")
    for (folder, code), table in sorted(sources.overlays.items()):
        for key, text in sorted(table.items()):
            fault = "has no English text" if key not in english else markup_fault(key, text, english[key])
            if fault:
                faults.append(f"{root}/{folder}/{code}.json: {key!r}: {fault}")
    keys, unread = scan(top, load_lookups(root))
    # The scan must see the lookups at all, or the check passes vacuously.
    for known in ("DeviceConnected", "ShowApp", "Exit", "Touchbar", "Ok"):
        if known not in keys:
            faults.append(f"the source scan no longer finds the lookup of {known!r}")
    faults += unread
    for key in sorted(keys):
        if key not in english:
            faults.append(f"{root}/en.json: no text for {key!r} (looked up in {keys[key]})")
    if built is not None:
        built = pathlib.Path(built)
        for folder, codes in FOLDERS.items():
            for code in codes:
                path = built / folder / f"{code}.json"
                table, file_faults = read_table(path)
                faults += file_faults
                if file_faults:
                    continue
                for key in sorted(set(keys) | set(english)):
                    if key not in table:
                        faults.append(f"{path}: no text for {key!r}")
                for key in sorted(set(table) - set(english)):
                    faults.append(f"{path}: {key!r} is not in the English table")
                for key, text in sorted(table.items()):
                    fault = key in english and markup_fault(key, text, english[key])
                    if fault:
                        faults.append(f"{path}: {key!r}: {fault}")
    return faults, len(keys)


def cmd_check(args):
    faults, count = check(pathlib.Path(args.root), args.built)
    for fault in faults:
        print(fault)
    tables = f" and {sum(len(c) for c in FOLDERS.values())} built tables" if args.built else ""
    print(f"{count} looked-up keys checked against the source tables{tables}: {len(faults)} faults")
    return 1 if faults else 0


def cmd_build(args):
    sources = Sources(args.root)
    if sources.faults:
        print("\n".join(sources.faults))
        return 1
    missing = sorted(set(sources.tables["en"]) ^ set(sources.tables["zh_CN"]))
    if missing:
        # Build anyway (the check names them); the gap shows the English text.
        print(f"warning: en and zh_CN differ in {len(missing)} keys", file=sys.stderr)
        for key in missing:
            sources.tables["zh_CN"].setdefault(key, sources.tables["en"].get(key, ""))
            sources.tables["en"].setdefault(key, sources.tables["zh_CN"][key])
    build(sources, args.out)
    return 0


def cmd_keys(args):
    keys, unread = scan(TOP, load_lookups(args.root))
    for key in sorted(keys):
        print(f"{key}\t{keys[key]}")
    for line in unread:
        print(line, file=sys.stderr)
    return 0


def cmd_import_legacy(args):
    """Merges tables in the per-folder layout into the source tables.

    The common folder's texts come first; a brand folder's differing text
    becomes an overlay. A text that differs from the source table's is
    reported and kept, or with --theirs taken. A text another language holds only counts as its own
    when it is not simply the English or the Chinese text. Keys the code
    looks up without any Chinese text take the code's default.
    """
    sources = Sources(args.root)
    legacy = pathlib.Path(args.folder)
    order = ["Common"] + [f for f in FOLDERS if f != "Common"]
    old = {}
    for folder in order:
        for path in sorted((legacy / folder).glob("*.json")):
            table, faults = read_table(path)
            for fault in faults:
                print(f"skipped: {fault}")
            old[(folder, path.stem)] = table
    added = 0
    for folder in order:
        for code in LANGUAGES:
            for key, text in sorted(old.get((folder, code), {}).items()):
                if code not in COMPLETE and text in (old.get(("Common", "en"), {}).get(key),
                                                     old.get(("Common", "zh_CN"), {}).get(key)):
                    continue
                mine = sources.tables[code].get(key)
                if mine is None:
                    sources.tables[code][key] = text
                    added += 1
                elif mine != text and folder == "Common" and args.theirs:
                    print(f"took {code} {key!r}: \"{text}\" (was \"{mine}\")")
                    sources.tables[code][key] = text
                elif mine != text and folder == "Common":
                    print(f"kept {code} {key!r}: \"{mine}\" (the old common table has \"{text}\")")
                elif mine != text:
                    common = old.get(("Common", code), {}).get(key)
                    if common == mine:
                        sources.overlays.setdefault((folder, code), {})[key] = text
                    else:
                        print(f"kept {code} {key!r}: \"{mine}\" (the old {folder} table has \"{text}\")")
    # Chinese defaults from the code for keys the old Chinese tables lack.
    defaults = {}
    for rel, text in source_files(TOP):
        for match in PAIR.finditer(text):
            defaults.setdefault(match.group(1), match.group(2))
    for key in sorted(set(sources.tables["en"]) - set(sources.tables["zh_CN"])):
        if key in defaults:
            sources.tables["zh_CN"][key] = defaults[key]
            added += 1
    sources.save()
    print(f"{added} texts taken in")
    return 0


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=str(SOURCE), help="the source tables' folder")
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("add")
    p.add_argument("key")
    p.add_argument("english")
    p.add_argument("chinese")
    p.set_defaults(run=cmd_add)
    p = sub.add_parser("remove")
    p.add_argument("key")
    p.set_defaults(run=cmd_remove)
    sub.add_parser("status").set_defaults(run=cmd_status)
    p = sub.add_parser("check")
    p.add_argument("built", nargs="?")
    p.set_defaults(run=cmd_check)
    p = sub.add_parser("build")
    p.add_argument("out")
    p.set_defaults(run=cmd_build)
    sub.add_parser("keys").set_defaults(run=cmd_keys)
    p = sub.add_parser("import-legacy")
    p.add_argument("folder")
    p.add_argument("--theirs", action="store_true", help="take the old tables' differing texts")
    p.set_defaults(run=cmd_import_legacy)
    args = parser.parse_args(argv)
    return args.run(args)


if __name__ == "__main__":
    sys.exit(main())
