#!/usr/bin/env python3
"""Checks that clang accepts every C++ file of a build, as the fuzzers need.

Reads <build>/compile_commands.json (the GCC build of scripts/build.sh) and runs
each command again with clang++ and -fsyntax-only, side by side. GCC accepts a
few things clang refuses (a constexpr QLatin1String from a plain string, a
narrowing braced initializer), and the fuzzers build only with clang: this pass
finds them in the ordinary test run. Warnings are left to the GCC build; any
error fails the pass, with clang's own output for the file.

A file clang accepted is checked again only once its command, or it or a
header it includes (as the build's ninja records them) changed: the results are
kept in <build>/clang-syntax.json, so that a test run after a small change
checks a few files.

    scripts/clang-syntax.py [build folder]    (default build/; TB_JOBS jobs)
"""

import hashlib
import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

# GCC's options clang has no use for or does not know.
DROPPED = ("-fno-fat-lto-objects", "-fconcurrency=", "-flto=auto", "-fno-semantic-interposition")


def clang_command(entry):
    words = shlex.split(entry["command"])
    source = entry["file"]
    compiler = "clang" if source.endswith(".c") else "clang++"
    out = [compiler, "-fsyntax-only", "-w", "-Qunused-arguments"]
    skip = False
    for word in words[1:]:
        if skip:
            skip = False
            continue
        if word == "-o":
            skip = True
            continue
        if word.startswith(DROPPED):
            continue
        out.append(word)
    return out


def ninja_deps(build):
    """Each object file's inputs, source and headers, as the GCC build found them."""
    try:
        text = subprocess.run(["ninja", "-C", build, "-t", "deps"], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return {}
    deps, current = {}, None
    for line in text.splitlines():
        if line and not line.startswith(" "):
            current = line.split(": #deps", 1)[0] if "(VALID)" in line else None
            if current:
                deps[current] = []
        elif current and line.strip():
            deps[current].append(line.strip())
    return deps


def stamp_of(entry, build, deps, stats):
    """What the result of a file depends on; None when that is not known."""
    words = shlex.split(entry["command"])
    obj = words[words.index("-o") + 1] if "-o" in words else None
    inputs = deps.get(obj)
    if not inputs:
        return None
    digest = hashlib.sha1(entry["command"].encode())
    for path in inputs:
        if path not in stats:
            try:
                st = os.stat(os.path.join(build, path))
                stats[path] = f"{st.st_mtime_ns}:{st.st_size}"
            except OSError:
                stats[path] = "missing"
        digest.update(f"\0{path}\0{stats[path]}".encode())
    return digest.hexdigest()


def check(entry):
    result = subprocess.run(clang_command(entry), cwd=entry["directory"], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True)
    return entry["file"], result.returncode, result.stdout


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(top, "build")
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    # The project's own files: generated moc and resource files are Qt's.
    entries = [e for e in entries if e["file"].startswith(top + os.sep)
               and not os.path.abspath(e["file"]).startswith(os.path.abspath(build) + os.sep)]
    jobs = int(os.environ.get("TB_JOBS") or os.cpu_count() or 4)
    cache_path = os.path.join(build, "clang-syntax.json")
    try:
        with open(cache_path, encoding="utf-8") as f:
            accepted = json.load(f)
    except (OSError, ValueError):
        accepted = {}
    deps, stats = ninja_deps(build), {}
    stamps = {e["file"]: stamp_of(e, build, deps, stats) for e in entries}
    todo = [e for e in entries if stamps[e["file"]] is None or accepted.get(e["file"]) != stamps[e["file"]]]
    failed = 0
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for source, code, output in pool.map(check, todo):
            if code != 0:
                failed += 1
                accepted.pop(source, None)
                print(f"clang-syntax: clang refuses {os.path.relpath(source, top)}:\n{output}", file=sys.stderr)
            elif stamps[source]:
                accepted[source] = stamps[source]
    with open(cache_path, "w", encoding="utf-8") as f:
        json.dump(accepted, f)
    print(f"clang-syntax: {len(entries) - failed} of {len(entries)} files accepted by clang "
          f"({len(todo)} checked, the others unchanged since)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
