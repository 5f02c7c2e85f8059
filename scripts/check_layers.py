#!/usr/bin/env python3
"""Keeps the libraries layered: every folder under cmn/ and zoom/ is exactly one library, no source
includes a header of a library above its own, and no library links one above it.

The libraries, lowest first (siblings on one level may not use each other):
    cmn_core      cmn/core       what needs no window: resources, files and addresses, text checks,
                                 untrusted XML and JSON, web requests, version, single instance,
                                 the application services interface
    cmn_ui        cmn/ui         the toolkit: widgets, dialogs, look-and-feels, docking, lobby
    cmn_app       cmn/app        the application object and the window and view bases
    zoom_shared   zoom/shared    the product's settings, resource ids and shared utilities
    zoom_device   zoom/device    the device core and patch model
    zoom_zxn, zoom_classic       the pedal families
    zoom_editors  zoom/editors
    zoom_views    zoom/views
    zoom_online   zoom/online
    zoom_app      zoom/app       the composition root

Test folders may include the libraries up to the one they test.

Usage: check_layers.py [--list] [ROOT]   (exit status 1 and one line per fault when the rules are
broken; --list prints the layers as the check knows them)
"""

import os
import re
import sys

# (library, folder, level), lowest first.
LAYERS = [
    ("cmn_core", "cmn/core", 0),
    ("cmn_ui", "cmn/ui", 1),
    ("cmn_app", "cmn/app", 2),
    ("zoom_shared", "zoom/shared", 3),
    ("zoom_device", "zoom/device", 4),
    ("zoom_zxn", "zoom/zxn", 5),
    ("zoom_classic", "zoom/classic", 5),
    ("zoom_editors", "zoom/editors", 6),
    ("zoom_views", "zoom/views", 7),
    ("zoom_online", "zoom/online", 8),
    ("zoom_app", "zoom/app", 9),
]

LEVELS = {name: level for name, _, level in LAYERS}
FOLDERS = {folder: name for name, folder, _ in LAYERS}

# Test folders (by prefix, longest first) and the highest library they may include.
TEST_CEILINGS = [
    ("tests/zoom/shared", "zoom_shared"),
    ("tests/zoom/app", "zoom_app"),  # the composition root and the program it starts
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
    ("tests/cmn/core", "cmn_core"),
    ("tests/cmn/ui", "cmn_ui"),
    ("tests/cmn/app", "cmn_app"),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
LINK = re.compile(r"target_link_libraries\s*\(\s*(\w+)([^)]*)\)", re.MULTILINE)
ADD_LIBRARY = re.compile(r"kz_add_library\s*\(\s*(\w+)([^)]*)\)", re.MULTILINE)


def library_of(path):
    """The library a product source or header belongs to, or None."""
    return FOLDERS.get(os.path.dirname(path))


def sibling_ok(own, other):
    # zoom_zxn and zoom_classic share a level but stay apart; tests above both may use both.
    return own == other or LEVELS[own] != LEVELS[other]


def check_folders(root):
    """Every source folder under cmn/ and zoom/ is one library of the list ("main" folders hold program
    entries, which belong to no library)."""
    faults = []
    for top in ("cmn", "zoom"):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = [d for d in dirs if d != "main"]
            rel = os.path.relpath(folder, root).replace(os.sep, "/")
            if rel not in FOLDERS and any(n.endswith((".h", ".cpp")) for n in files):
                faults.append(f"{rel}: a source folder that is no library of the layer list")
    return faults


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
        for target, rest in ADD_LIBRARY.findall(text):
            if target in LEVELS and rest.split() != ["FOLDERS", dict((n, f) for n, f, _ in LAYERS)[target]]:
                faults.append(f"{cmake}: {target} is not built from exactly its folder")
        if "LINK_INTERFACE_MULTIPLICITY" in text:
            faults.append(f"{cmake}: LINK_INTERFACE_MULTIPLICITY set")
    kz = os.path.join(root, "cmake", "KzTargets.cmake")
    if os.path.exists(kz):
        with open(kz, encoding="utf-8") as f:
            if "LINK_INTERFACE_MULTIPLICITY" in re.sub(r"#[^\n]*", "", f.read()):
                faults.append("cmake/KzTargets.cmake: LINK_INTERFACE_MULTIPLICITY set")
    return faults


def layer_list():
    lines = []
    for level in sorted(set(LEVELS.values()), reverse=True):
        names = [f"{n} ({f})" for n, f, l in LAYERS if l == level]
        lines.append(f"{level}: " + ", ".join(names))
    return lines


def main(argv):
    args = argv[1:]
    if args[:1] == ["--list"]:
        print("\n".join(layer_list()))
        return 0
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    faults = check_folders(root) + check_includes(root) + check_links(root)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
