#!/usr/bin/env python3
"""The layer check over small trees under tests/data/layers: it must accept
the clean one and name every broken rule of the others, and nothing else."""

import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "..", "scripts", "check-layers.py")
TREES = os.path.join(HERE, "data", "layers")


def check(tree):
    run = subprocess.run([sys.executable, CHECK, os.path.join(TREES, tree, "src")],
                         capture_output=True, text=True, check=False)
    findings = [line for line in run.stdout.splitlines() if not line.startswith("check-layers:")]
    return run.returncode, findings


class CheckLayersTest(unittest.TestCase):
    def test_clean_tree_passes(self):
        # Downward includes, same-folder and relative ones, widgets on widgets.
        self.assertEqual(check("clean"), (0, []))

    def test_each_broken_rule_is_named_with_file_and_line(self):
        code, findings = check("upward")
        self.assertEqual(code, 1)
        self.assertEqual(findings, [
            "src/tools/Tool.cpp: folder 'tools' is no layer (layers, bottom up: platform, "
            "settings, page, library, appearance, update, sync, frame, app)",
            "src/page/Other.cpp:1: page includes ../frame/Commands.h from the higher layer frame",
            "src/page/Page.cpp:3: page includes frame/Commands.h from the higher layer frame",
            "src/settings/Settings.cpp:2: settings is no widgets code but includes the widgets "
            "header settings/widgets/Dialog.h",
        ])

    def test_cycle_between_folders_is_named_with_each_include(self):
        code, findings = check("cycle")
        self.assertEqual(code, 1)
        self.assertEqual(findings, [
            "src/library/Book.h:3: library includes frame/Shelf.h from the higher layer frame",
            "include cycle frame -> library -> frame (folders in the cycle: frame, library):",
            "  frame -> library: src/frame/Shelf.h:3 (library/Book.h)",
            "  library -> frame: src/library/Book.h:3 (frame/Shelf.h)",
        ])


if __name__ == "__main__":
    unittest.main()
