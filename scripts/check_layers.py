#!/usr/bin/env python3
"""Keeps the libraries layered: no source includes a header of a library above its own, and no
library links one above it.

The libraries, lowest first (siblings on one level may not use each other):
    cmn           cmn/app, cmn/ui
    zoom_shared   the shared utilities and resource accessors of zoom/app
    zoom_device   zoom/device
    zoom_zxn, zoom_classic
    zoom_editors, zoom_views, zoom_online
    zoom_app      the rest of zoom/app (the composition root)

Test folders may include the libraries up to the one they test.

Usage: check_layers.py [ROOT]   (exit status 1 and one line per fault when the rules are broken)
"""

import os
import re
import sys

# name -> level; the order of the libraries from the bottom.
LEVELS = {
    "cmn": 0,
    "zoom_shared": 1,
    "zoom_device": 2,
    "zoom_zxn": 3,
    "zoom_classic": 3,
    "zoom_editors": 4,
    "zoom_views": 5,
    "zoom_online": 6,
    "zoom_app": 7,
}

FOLDERS = {
    "cmn/app": "cmn",
    "cmn/ui": "cmn",
    "zoom/device": "zoom_device",
    "zoom/zxn": "zoom_zxn",
    "zoom/classic": "zoom_classic",
    "zoom/editors": "zoom_editors",
    "zoom/views": "zoom_views",
    "zoom/online": "zoom_online",
    "zoom/app": "zoom_app",
}

SHARED_STEMS = {"PlimBpmCounter", "PlimDrawUtils", "PlimHashUtils", "PlimResources", "PlimSettings",
                "PlimStringEncryptor"}

# Test folders (by prefix, longest first) and the highest library they may include.
TEST_CEILINGS = [
    ("tests/zoom/app_res", "zoom_shared"),
    ("tests/zoom/app", "zoom_app"),
    ("tests/zoom/device", "zoom_zxn"),  # device tests run the families against the emulator
    ("tests/zoom/zxn", "zoom_zxn"),
    ("tests/zoom/classic", "zoom_classic"),
    ("tests/zoom/editors", "zoom_editors"),
    ("tests/zoom/views", "zoom_app"),  # view tests start the product's application object
    ("tests/zoom/online", "zoom_online"),
    ("tests/zoom/walk", "zoom_app"),  # the whole program walked
    ("tests/emulated_app", "zoom_app"),
    ("tests/emulator", "zoom_zxn"),
    ("tests/support", "zoom_device"),
    ("tests/cmn", "cmn"),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
LINK = re.compile(r"target_link_libraries\s*\(\s*(\w+)([^)]*)\)", re.MULTILINE)


def library_of(path):
    """The library a product source or header belongs to, or None."""
    folder, name = os.path.split(path)
    if folder == "zoom/app" and os.path.splitext(name)[0] in SHARED_STEMS:
        return "zoom_shared"
    return FOLDERS.get(folder)


def sibling_ok(own, other):
    # zoom_zxn and zoom_classic share a level but stay apart; tests above both may use both.
    return own == other or LEVELS[own] != LEVELS[other]


def check_includes(root):
    faults = []
    for top in ("cmn", "zoom", "tests"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                own = library_of(path)
                ceiling = None
                if own is None:
                    ceiling = next((lib for prefix, lib in TEST_CEILINGS if path.startswith(prefix)), None)
                    if ceiling is None:
                        continue
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for included in INCLUDE.findall(text):
                    other = library_of(included)
                    if other is None:
                        continue
                    if own is not None:
                        bad = LEVELS[other] > LEVELS[own] or not sibling_ok(own, other)
                        limit = own
                    else:
                        bad = LEVELS[other] > LEVELS[ceiling]
                        limit = ceiling
                    if bad:
                        faults.append(f"{path}: includes {included} ({other}) above {limit}")
    return faults


def check_links(root):
    faults = []
    for cmake in ("CMakeLists.txt", "resources/CMakeLists.txt"):
        path = os.path.join(root, cmake)
        if not os.path.exists(path):
            continue
        with open(path, encoding="utf-8") as f:
            text = re.sub(r"#[^\n]*", "", f.read())
        for target, rest in LINK.findall(text):
            if target not in LEVELS:
                continue
            for linked in rest.split():
                if linked in LEVELS and (LEVELS[linked] >= LEVELS[target]):
                    faults.append(f"{cmake}: {target} links {linked}, which is not below it")
        if "LINK_INTERFACE_MULTIPLICITY" in text:
            faults.append(f"{cmake}: LINK_INTERFACE_MULTIPLICITY set")
    kz = os.path.join(root, "cmake", "KzTargets.cmake")
    if os.path.exists(kz):
        with open(kz, encoding="utf-8") as f:
            if "LINK_INTERFACE_MULTIPLICITY" in re.sub(r"#[^\n]*", "", f.read()):
                faults.append("cmake/KzTargets.cmake: LINK_INTERFACE_MULTIPLICITY set")
    return faults


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    faults = check_includes(root) + check_links(root)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
