"""The manual page renders without a single warning, with every usual section."""

import os
import subprocess
import sys
import unittest

PAGE = ""
SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "THE RULE BASE", "MATCHING VALUES TO THE GRID",
            "EXIT STATUS", "EXAMPLES", "DIAGNOSTICS"]


class ManualPage(unittest.TestCase):
    def test_groff_reports_nothing(self):
        done = subprocess.run(["groff", "-t", "-man", "-ww", "-z", "-Tutf8", PAGE],
                              capture_output=True, check=False, timeout=60)
        self.assertEqual((done.stderr.decode(), done.returncode), ("", 0))

    def test_man_renders_it_on_an_80_column_terminal(self):
        env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
        done = subprocess.run(["man", "--warnings", "-l", PAGE], capture_output=True, env=env,
                              check=False, timeout=60)
        self.assertEqual((done.stderr.decode(), done.returncode), ("", 0))
        lines = done.stdout.decode().splitlines()
        for section in SECTIONS:
            self.assertIn(section, lines)
        self.assertTrue(all(len(line) <= 80 for line in lines))
        self.assertIn("Total_Mui = 0.4975", done.stdout.decode())


if __name__ == "__main__":
    PAGE = sys.argv.pop(1)
    unittest.main(verbosity=2)
