#!/usr/bin/env python3
"""The texts tool on a copy of the source tables, as a developer uses it.

usage: translations-tool.py SOURCE_ROOT
"""
import json
import pathlib
import shutil
import subprocess
import sys
import tempfile

FAILURES = []


def expect(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what)


def main():
    top = pathlib.Path(sys.argv[1])
    tool = top / "scripts/translations.py"
    with tempfile.TemporaryDirectory() as scratch:
        root = pathlib.Path(scratch) / "source"
        built = pathlib.Path(scratch) / "built"
        shutil.copytree(top / "src/resources/translations", root)

        def run(*args):
            result = subprocess.run([sys.executable, str(tool), "--root", str(root), *args],
                                    capture_output=True, text=True, timeout=300)
            return result.returncode, result.stdout + result.stderr

        def table(path):
            return json.loads(path.read_text(encoding="utf-8"))

        code, out = run("add", "TestKey", "Test text", "测试文本")
        expect(code == 0, f"add of a new key: {out}")
        expect(table(root / "en.json").get("TestKey") == "Test text", "add writes the English text")
        expect(table(root / "zh_CN.json").get("TestKey") == "测试文本", "add writes the Chinese text")
        expect("TestKey" not in table(root / "de.json"), "add leaves the other languages to translators")
        code, out = run("build", str(built))
        expect(code == 0, f"build: {out}")
        built_tables = sorted(built.glob("*/*.json"))
        expect(len(built_tables) == 52, f"52 built tables, not {len(built_tables)}")
        for path in built_tables:
            text = table(path).get("TestKey")
            wanted = "测试文本" if path.stem in ("zh_CN", "zh_HK") else "Test text"
            expect(text == wanted, f"{path.relative_to(built)} holds {text!r} for TestKey, not {wanted!r}")
        expect("Common/zh_HK.json" in (built / "translations.qrc").read_text(), "the resource list names the tables")
        code, out = run("check", str(built))
        expect(code == 0, f"check after add and build: {out}")

        # Refused adds leave the tables as they were.
        before = [(root / f"{c}.json").read_text(encoding="utf-8") for c in ("en", "zh_CN")]
        for args, why in [
            (("BadKey", "%1 of %2 saved", "已保存 %1"), "a placeholder missing"),
            (("BadKey", "Saved", "已保存 %1"), "a placeholder added"),
            (("BadKey", "<b>Saved</b>", "已保存"), "a tag lost"),
            (("TestKey", "Another text", "另一文本"), "a key already there"),
            (("bad key", "Text", "文本"), "a key that is not one"),
        ]:
            code, out = run("add", *args)
            expect(code != 0, f"add with {why} is refused: {out}")
        after = [(root / f"{c}.json").read_text(encoding="utf-8") for c in ("en", "zh_CN")]
        expect(before == after, "a refused add changes nothing")

        code, out = run("status")
        rows = [line.split() for line in out.splitlines()[1:14]]
        expect(code == 0 and [r[0] for r in rows] == ["ar", "de", "en", "es", "fr", "it", "ja", "ko",
                                                      "pl", "pt", "ru", "zh_CN", "zh_HK"],
               f"status has a row per language: {out}")
        english = len(table(root / "en.json"))
        counts = {r[0]: tuple(int(n) for n in r[1:4]) for r in rows if len(r) == 4}
        expect(counts.get("en") == (english, 0, 0), f"English is all its own: {counts.get('en')}")
        expect(counts.get("de") == (0, english, 0), f"German borrows English: {counts.get('de')}")
        expect(counts.get("zh_HK") == (0, 0, english), f"Traditional borrows Simplified: {counts.get('zh_HK')}")

        # A translator's text counts as the language's own; a text whose
        # placeholders differ from the English one fails the check.
        german = {"TestKey": "Testtext"}
        (root / "de.json").write_text(json.dumps(german, ensure_ascii=False), encoding="utf-8")
        code, out = run("status")
        expect(any(line.split()[:3] == ["de", "1", str(english - 1)] for line in out.splitlines()),
               f"status counts a translated text: {out}")
        english_table = table(root / "en.json")
        key = next(k for k, v in sorted(english_table.items()) if "%1" in v)
        german[key] = "ohne Platzhalter"
        (root / "de.json").write_text(json.dumps(german, ensure_ascii=False), encoding="utf-8")
        code, out = run("check")
        expect(code != 0 and f"de.json: {key!r}: placeholders" in out, f"check names the placeholder fault: {out}")

        # A brand's own wording shows in its folder only.
        (root / "de.json").write_text("{}", encoding="utf-8")
        (root / "PELIX").mkdir()
        (root / "PELIX/en.json").write_text(json.dumps({"Exit": "Quit"}), encoding="utf-8")
        code, out = run("build", str(built))
        expect(code == 0 and table(built / "PELIX/en.json")["Exit"] == "Quit"
               and table(built / "UVRA/en.json")["Exit"] == english_table["Exit"]
               and table(built / "Common/en.json")["Exit"] == english_table["Exit"],
               f"the overlay shows in its brand's folder alone: {out}")

        code, out = run("remove", "TestKey")
        expect(code == 0 and all("TestKey" not in table(root / f"{c}.json") for c in ("en", "zh_CN", "de")),
               f"remove takes the key out of every table: {out}")
    print(f"{len(FAILURES)} failures")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
