#!/usr/bin/env python3
"""`cmake --install` into a temporary prefix: the program, its desktop entry, the mime packages of the
patch and backup files and every icon they name, in the icon theme's layout, with no cache of the desktop's
databases (the packager builds those).

Usage: test_install.py CMAKE BUILD_DIR
"""

import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

PNG_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
MIME_NS = "{http://www.freedesktop.org/standards/shared-mime-info}"


def missing_icons(theme, context, name):
    wanted = [os.path.join(theme, "scalable", context, name + ".svg")]
    wanted += [os.path.join(theme, "%dx%d" % (s, s), context, name + ".png") for s in PNG_SIZES]
    return [path for path in wanted if not os.path.isfile(path)]


def main():
    cmake, build_dir = sys.argv[1], sys.argv[2]
    faults = []

    with tempfile.TemporaryDirectory(prefix="kz install ") as prefix:
        result = subprocess.run([cmake, "--install", build_dir, "--prefix", prefix],
                                capture_output=True, text=True)
        if result.returncode != 0:
            print(result.stdout, result.stderr)
            print("cmake --install failed with", result.returncode)
            return 1

        executable = os.path.join(prefix, "bin", "KestrumZoom")
        if not os.access(executable, os.X_OK):
            faults.append("no executable " + executable)

        share = os.path.join(prefix, "share")
        theme = os.path.join(share, "icons", "hicolor")

        entry_path = os.path.join(share, "applications", "kestrum-zoom.desktop")
        entry = open(entry_path, encoding="utf-8").read() if os.path.isfile(entry_path) else ""
        if not entry:
            faults.append("no desktop entry " + entry_path)
        # The prefix has a blank: the path is one quoted argument.
        exec_line = re.search(r"^Exec=(.*)$", entry, re.M)
        if not exec_line or exec_line.group(1) != '"%s" %%f' % executable:
            faults.append("desktop entry's Exec does not start the installed program: %r"
                          % (exec_line.group(1) if exec_line else None))
        icon_line = re.search(r"^Icon=(.*)$", entry, re.M)
        if not icon_line:
            faults.append("desktop entry names no icon")
        else:
            faults += ["missing " + p for p in missing_icons(theme, "apps", icon_line.group(1))]

        packages_dir = os.path.join(share, "mime", "packages")
        packages = sorted(os.listdir(packages_dir)) if os.path.isdir(packages_dir) else []
        if len(packages) != 15:
            faults.append("expected 15 mime packages, found %d" % len(packages))

        mime_types = set()
        for package in packages:
            root = ET.parse(os.path.join(packages_dir, package)).getroot()
            for mime_type in root.iter(MIME_NS + "mime-type"):
                mime_types.add(mime_type.get("type"))
                icon = mime_type.find(MIME_NS + "icon")
                if icon is None:
                    faults.append("%s: %s names no icon" % (package, mime_type.get("type")))
                    continue
                faults += ["missing " + p for p in missing_icons(theme, "mimetypes", icon.get("name"))]

        # The caches of the desktop's databases are the packager's to build, after the files are in place.
        for root, _, names in os.walk(share):
            for cache in ("icon-theme.cache", "mime.cache", "mimeinfo.cache"):
                if cache in names:
                    faults.append("installed a cache: " + os.path.join(root, cache))

        listed = re.search(r"^MimeType=(.*)$", entry, re.M)
        listed = set(filter(None, listed.group(1).split(";"))) if listed else set()
        if not mime_types or listed != mime_types:
            faults.append("the desktop entry lists other types than the packages name")

    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
