"""cmake --install into a temporary prefix, then the installed program on one query."""

import os
import subprocess
import sys
import tempfile
import unittest

CMAKE = ""
BUILD_DIR = ""


class Install(unittest.TestCase):
    def test_installs_the_program_and_its_manual_page(self):
        with tempfile.TemporaryDirectory() as prefix:
            subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix", prefix], check=True,
                           stdout=subprocess.DEVNULL, timeout=60)
            program = os.path.join(prefix, "bin", "fuzzy_brake")
            manual = os.path.join(prefix, "share", "man", "man1", "fuzzy_brake.1.gz")
            self.assertTrue(os.access(program, os.X_OK), program)
            self.assertTrue(os.path.isfile(manual), manual)
            done = subprocess.run([program], input=b"24 600 4\n", capture_output=True,
                                  timeout=60, check=False)
            self.assertEqual(done.stdout, b"Input speed: Input distance: Input brake: "
                                          b"Total_Mui = 0.5\n\nInput speed: \n")
            self.assertEqual((done.stderr, done.returncode), (b"", 0))


if __name__ == "__main__":
    CMAKE, BUILD_DIR = sys.argv.pop(1), sys.argv.pop(1)
    unittest.main(verbosity=2)
