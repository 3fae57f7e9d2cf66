#!/usr/bin/env python3
"""Checks that no source file includes a header from a layer above its own.

Each folder of the tree may include headers of the folders it builds on
(directly or through them), listed below. Tests, fuzz targets and test
programs may also use the shared fixtures and test doubles. A folder missing
from the list is an error, so a new folder states its place when it is made.
Usage: scripts/check-layers.py [TOP]
       scripts/check-layers.py --picture
The second form prints the table as the picture in docs/architecture.md:
each folder one row above the highest folder it builds on.
"""
import os
import re
import sys

# Folder -> the folders it builds on directly.
BUILDS_ON = {
    "platform": [],
    "print": ["platform"],
    "print/style": ["print"],
    "print/qt": ["print/style"],
    "terminal/screen": ["platform"],
    "terminal/screen/input": ["terminal/screen"],
    "terminal/session": ["terminal/screen"],
    "terminal/session/reader": ["terminal/session", "terminal/screen"],
    "terminal/print": ["print/style", "terminal/session/reader"],
    "terminal/screen/render": ["terminal/screen"],
    "terminal/screen/pictures": ["terminal/screen/render"],
    "terminal/gui/session": ["terminal/session"],
    "terminal/gui": ["terminal/screen/render", "terminal/screen/input", "terminal/gui/session",
                     "print/style", "qtsupport"],
    "terminal/core": ["terminal/print"],
    "terminal/console": ["terminal/core", "terminal/print", "terminal/screen/input"],
    "terminal/web/printing": ["print"],
    "terminal/web/pictures": ["terminal/screen/pictures", "terminal/session/reader"],
    "terminal/web": ["terminal/core", "terminal/print", "terminal/screen/input",
                     "terminal/web/printing", "terminal/web/pictures"],
    "glimmer": ["platform"],
    "terminal/morvex": ["terminal/core", "terminal/gui", "terminal/screen/pictures",
                        "terminal/print", "print/qt", "qtsupport"],
    "qtsupport": [],
    "pavane": ["print/qt", "qtsupport"],
    "pavane/sabline": [],
    "vidette": ["print/qt", "qtsupport"],
    "quillon/common": ["print", "qtsupport"],
    "quillon/preview": ["quillon/common"],
    "quillon/client": ["quillon/common", "quillon/preview"],
    "quillon/designer": ["quillon/common", "quillon/preview"],
    "quillon/server": ["quillon/common"],
    "tools/testhost": [],
    "tools/vestrel-reg": ["platform"],
    "tools/x-screenshot": [],
    "tools/demo-host": ["tools/testhost", "platform"],
    "tools/private-cups": ["tests/cups"],
    "bench": ["terminal/morvex", "terminal/console", "terminal/session/testing", "quillon/common",
              "terminal/web/testing", "tests"],
    # Test doubles and shared fixtures.
    "terminal/session/testing": ["terminal/core"],
    "print/testing": ["print/style"],
    "terminal/print/testing": ["terminal/print", "print/testing", "terminal/session/testing"],
    "terminal/web/testing": ["terminal/web"],
    "tests": ["platform", "tools/testhost"],
    "tests/cups": ["tests"],
    "tests/xvfb": ["tests"],
    "tests/weston": ["tests"],
    "tests/pty": ["tests"],
    "tests/programs": ["tests"],
}

# What tests may use besides their folder's layers.
TEST_SUPPORT = ["tests", "tests/cups", "tests/xvfb", "tests/weston", "tests/pty", "tools/testhost", "print/testing"]
# The terminal's own test doubles, for the tests of the terminal's folders.
TERMINAL_TEST_SUPPORT = ["terminal/session/testing", "terminal/print/testing",
                         "terminal/web/testing"]
# A test of a composed program may drive it together with the layers that
# test it from outside.
TEST_EXTRA = {
    "tools/demo-host": ["terminal/core", "terminal/print"] + TERMINAL_TEST_SUPPORT,
    "terminal/print": ["print/qt", "vidette"],
}

SOURCE = re.compile(r"\.(h|hpp|cpp|cc)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SKIP = {".git", "build", "build-asan", "build-fuzz", "docs", "scripts", "cmake"}


def closure(folder, seen=None):
    seen = set() if seen is None else seen
    for dep in BUILDS_ON.get(folder, []):
        if dep not in seen:
            seen.add(dep)
            closure(dep, seen)
    return seen


def is_test(path):
    name = os.path.basename(path)
    return (name.endswith(("_test.cpp", "_fuzz.cpp", "_bench.cpp", "_fixture.h")) or name.startswith("test_")
            or "/testing/" in path or path.startswith("tests/") or path.startswith("bench/")
            or name in ("qt_test_env.cpp", "print_test_main.cpp", "program_test_main.cpp")
            or "_test_" in name or "_probe" in name)


def folder_of_header(header, folders):
    d = os.path.dirname(header)
    while d and d not in folders:
        d = os.path.dirname(d)
    return d


def depth(folder):
    deps = BUILDS_ON[folder]
    return 1 + max((depth(d) for d in deps), default=-1)


def picture(per_line=3, width=26):
    rows = {}
    for folder in BUILDS_ON:
        rows.setdefault(depth(folder), []).append(folder + "/")
    lines = []
    for level in sorted(rows, reverse=True):
        folders = rows[level]
        for i in range(0, len(folders), per_line):
            label = f"{level:2d}  " if i == 0 else "    "
            cells = folders[i:i + per_line]
            lines.append((label + "".join(c.ljust(width) for c in cells[:-1]) + cells[-1]).rstrip())
    return "\n".join(lines)


def main():
    if sys.argv[1:] == ["--picture"]:
        print(picture())
        return 0
    top = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    folders = set(BUILDS_ON)
    errors = []
    checked = 0
    for root, dirs, files in os.walk(top):
        rel_root = os.path.relpath(root, top)
        dirs[:] = [d for d in dirs if d not in SKIP and not d.startswith(".")
                   and not (rel_root == "." and d.startswith("build"))]
        for name in files:
            if not SOURCE.search(name):
                continue
            rel = os.path.normpath(os.path.join(rel_root, name))
            folder = os.path.dirname(rel)
            if folder not in folders:
                errors.append(f"{rel}: folder {folder or '.'} has no place in the layers")
                continue
            allowed = closure(folder) | {folder}
            if is_test(rel):
                extras = TEST_SUPPORT + TEST_EXTRA.get(folder, [])
                if folder.startswith("terminal/"):
                    extras += TERMINAL_TEST_SUPPORT
                for extra in extras:
                    allowed |= closure(extra) | {extra}
            with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                text = f.read()
            checked += 1
            for header in INCLUDE.findall(text):
                if "/" not in header:
                    continue  # a header beside the file, or a generated one
                target = folder_of_header(header, folders)
                if not target:
                    continue  # not one of ours
                if target not in allowed:
                    errors.append(f"{rel}: includes {header}, from {target}, a layer above {folder}")
    for e in errors:
        print(e)
    print(f"{checked} files checked, {len(errors)} includes out of their layer")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
