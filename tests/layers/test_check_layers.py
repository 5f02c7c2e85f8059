#!/usr/bin/env python3
"""The layer check passes on the tree and catches every kind of upward dependency planted in a copy."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.environ.get("KZ_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", "..")))
CHECK = os.path.join(ROOT, "scripts", "check_layers.py")


def sources_only(folder, names):
    """Leaves out of a copy what the check never reads (fixtures, data, pictures)."""
    return [n for n in names
            if not os.path.isdir(os.path.join(folder, n)) and not n.endswith((".h", ".cpp", ".cmake", ".txt"))]


def run_check(root):
    done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
    return done.returncode, done.stdout


class LayerCheck(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.mkdtemp(prefix="kz-layers-")
        self.copy = os.path.join(self.temp, "tree")
        os.makedirs(self.copy)
        for folder in ("cmn", "zoom", "tests", "cmake"):
            shutil.copytree(os.path.join(ROOT, folder), os.path.join(self.copy, folder), ignore=sources_only)
        os.makedirs(os.path.join(self.copy, "resources"))
        shutil.copy(os.path.join(ROOT, "CMakeLists.txt"), self.copy)
        shutil.copy(os.path.join(ROOT, "resources", "CMakeLists.txt"), os.path.join(self.copy, "resources"))

    def tearDown(self):
        shutil.rmtree(self.temp)

    def plant(self, path, line):
        full = os.path.join(self.copy, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "a", encoding="utf-8") as f:
            f.write("\n" + line + "\n")

    def test_the_tree_passes(self):
        code, out = run_check(ROOT)
        self.assertEqual((code, out), (0, ""))

    def test_the_unchanged_copy_passes(self):
        self.assertEqual(run_check(self.copy), (0, ""))

    def test_planted_upward_dependencies_are_caught(self):
        cases = [
            # (file, planted line, text the report must hold)
            ("zoom/device/PlimDevice.cpp", '#include "zoom/views/PlimClientWnd.h"', "zoom/device/PlimDevice.cpp"),
            ("zoom/device/PlimDevice.h", '#include "zoom/zxn/ZxNDevice.h"', "zoom_zxn"),
            ("zoom/device/PlimDevice.cpp", '#include "zoom/app/PlimMain.h"', "zoom_app"),
            ("zoom/zxn/ZxNDevice.cpp", '#  include "zoom/classic/BaseZoomDevice.h"', "zoom_classic"),
            ("zoom/classic/BaseZoomDevice.cpp", '#include "zoom/online/PlimForumManager.h"', "zoom_online"),
            ("zoom/views/PlimClientWnd.cpp", '#include "zoom/online/PlimForumManager.h"', "zoom_online"),
            ("zoom/shared/PlimDrawUtils.cpp", '#include "zoom/device/PlimDevice.h"', "zoom_device"),
            ("cmn/ui/CallOutDialog.cpp", '#include "cmn/app/AppBase.h"', "cmn/ui/CallOutDialog.cpp: includes cmn/app"),
            ("cmn/core/FileURL.cpp", '#include "cmn/ui/BaseLookAndFeel.h"', "cmn_ui"),
            ("tests/cmn/ui/Planted.cpp", '#include "cmn/app/AppBase.h"', "tests/cmn/ui/Planted.cpp"),
            ("zoom/extra/Planted.cpp", "int planted = 0;", "zoom/extra: a source folder that is no library"),
            ("CMakeLists.txt", "kz_add_library(zoom_views FOLDERS zoom/views zoom/app)", "zoom_views is not built"),
            ("cmn/ui/BaseLookAndFeel.cpp", '#include "zoom/shared/PlimResources.h"', "zoom_shared"),
            ("tests/zoom/device/Planted.cpp", '#include "zoom/views/PlimClientWnd.h"', "tests/zoom/device/Planted.cpp"),
            ("tests/zoom/zxn_device/Planted.cpp", '#include "zoom/online/PlimForumManager.h"', "zoom_online"),
            ("CMakeLists.txt", "target_link_libraries(zoom_device PUBLIC zoom_views)", "zoom_device links zoom_views"),
            ("cmake/KzTargets.cmake", "set_property(TARGET x PROPERTY LINK_INTERFACE_MULTIPLICITY 4)",
             "LINK_INTERFACE_MULTIPLICITY"),
        ]
        for path, line, expected in cases:
            with self.subTest(path=path, line=line):
                self.tearDown()
                self.setUp()
                self.plant(path, line)
                code, out = run_check(self.copy)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_includes_within_and_below_pass(self):
        self.plant("zoom/views/PlimClientWnd.cpp", '#include "zoom/zxn/ZxNDevice.h"')
        self.plant("zoom/device/PlimDevice.cpp", '#include "zoom/shared/PlimHashUtils.h"')
        self.plant("zoom/app/PlimMain.cpp", '#include "zoom/online/PlimForumManager.h"')
        self.plant("tests/zoom/device_files/Planted.cpp", '#include "zoom/classic/ZoomMs50g.h"')
        self.plant("zoom/device/PlimDevice.cpp", '// #include "zoom/views/PlimClientWnd.h" is not an include')
        self.assertEqual(run_check(self.copy), (0, ""))


if __name__ == "__main__":
    unittest.main()
