#!/usr/bin/env python3
"""The floor check (tools/check-floors) on small trees of its own: one row per rule."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check-floors")

FLOORS = """# Floors
```floors
core/Api.h core/values
core/platform
usd/*
usd/layer
usd/text | usd/crate
kesto_sdk/nodes kesto_sdk/icons
kesto_sdk/defs
kesto_sdk/scene
mutual: kesto_sdk/defs kesto_sdk/scene
```
"""

# Every file of the tree, with what it includes.
BASE = {
    "core/Api.h": [],
    "core/values/String.h": ["core/Api.h"],
    "core/platform/File.h": ["core/values/String.h"],
    "usd/Path.h": ["core/values/String.h"],
    "usd/layer/Layer.h": ["usd/Path.h"],
    "usd/text/TextReader.cpp": ["usd/layer/Layer.h"],
    "usd/crate/CrateReader.cpp": ["usd/layer/Layer.h"],
    "kesto_sdk/nodes/Node.h": ["core/platform/File.h", "kesto_sdk/icons/Icons.h"],
    "kesto_sdk/icons/Icons.h": [],
    "kesto_sdk/defs/Defs.cpp": ["kesto_sdk/scene/Scene.h"],
    "kesto_sdk/scene/Scene.h": ["kesto_sdk/defs/Defs.cpp", "kesto_sdk/nodes/Node.h"],
}

# (what is added to the tree, the line the check must print; None: the tree passes)
CASES = [
    ({}, None),
    ({"core/values/Hash.h": ["core/platform/File.h"]},
     'core/values/Hash.h:1: includes core/platform/File.h: core/values (floor "core/Api.h core/values") '
     'may not include core/platform (floor "core/platform")'),
    ({"core/Api.h": ["kesto_sdk/nodes/Node.h"]}, "core/Api.h:1: includes kesto_sdk/nodes/Node.h"),
    ({"usd/layer/Layer.cpp": ["usd/layer/Layer.h", "usd/text/TextReader.cpp"]},
     "usd/layer/Layer.cpp:2: includes usd/text/TextReader.cpp"),
    ({"usd/text/Both.h": ["usd/crate/CrateReader.cpp"]}, "usd/text/Both.h:1: includes usd/crate/CrateReader.cpp"),
    ({"kesto_sdk/icons/Back.h": ["kesto_sdk/nodes/Node.h"]}, None),
    ({"kesto_sdk/nodes/Up.cpp": ["kesto_sdk/scene/Scene.h"]}, "kesto_sdk/nodes/Up.cpp:1: includes kesto_sdk/scene/Scene.h"),
    ({"kesto_sdk/nodes/Outside.cpp": ["KestoBuildInfo.h", "kesto_sdk/scene/Missing.h"]}, None),
    ({"kesto_sdk/utils/Stray.cpp": []}, "kesto_sdk/utils/Stray.cpp: on no floor"),
]


def write_tree(root, files):
    with open(os.path.join(root, "floors.md"), "w") as out:
        out.write(FLOORS)
    for path, includes in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as out:
            out.write("".join(f'#include "{target}"\n' for target in includes))


def run(root, *extra):
    return subprocess.run([sys.executable, CHECK, "--root", root, "--floors", os.path.join(root, "floors.md"), *extra],
                          capture_output=True, text=True)


class CheckFloors(unittest.TestCase):
    def test_cases(self):
        for added, expected in CASES:
            with self.subTest(added=added), tempfile.TemporaryDirectory() as root:
                write_tree(root, {**BASE, **added})
                result = run(root)
                if expected is None:
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                    self.assertEqual(result.stdout, "")
                else:
                    self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                    self.assertEqual(len(result.stdout.splitlines()), 1, result.stdout)
                    self.assertTrue(result.stdout.startswith(expected), result.stdout)

    def test_only_checks_the_paths_given(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {**BASE, "kesto_sdk/nodes/Up.cpp": ["kesto_sdk/scene/Scene.h"]})
            self.assertEqual(run(root, "--only", "core", "usd").returncode, 0)
            self.assertEqual(run(root, "--only", "kesto_sdk/nodes").returncode, 1)


if __name__ == "__main__":
    unittest.main()
