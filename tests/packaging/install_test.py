"""cmake --install into a temporary prefix, then the installed program on one query; and the
same right after the README's build-and-run line, which builds the program alone."""

import os
import subprocess
import sys
import tempfile
import unittest

CMAKE = ""
BUILD_DIR = ""
SOURCE_DIR = ""
INSTALLED = ["bin/fuzzy_brake", "share/man/man1/fuzzy_brake.1.gz",
             "share/doc/fuzzy-brake/README.md", "share/doc/fuzzy-brake/copyright",
             "share/doc/fuzzy-brake/changelog.gz", "share/doc/fuzzy-brake/docs/rule_base.svg",
             "share/doc/fuzzy-brake/docs/control_surface.svg"]


def installed_files(prefix: str) -> list:
    return sorted(os.path.relpath(os.path.join(folder, name), prefix)
                  for folder, _, names in os.walk(prefix) for name in names)


class Install(unittest.TestCase):
    def test_right_after_the_build_and_run_line(self):
        with tempfile.TemporaryDirectory() as folder:
            build = os.path.join(folder, "build")
            prefix = os.path.join(folder, "prefix")
            for command in ([CMAKE, "-S", SOURCE_DIR, "-B", build],
                            [CMAKE, "--build", build, "--parallel", "--target", "fuzzy_brake"],
                            [CMAKE, "--install", build, "--prefix", prefix]):
                done = subprocess.run(command, capture_output=True, timeout=240, check=False)
                self.assertEqual(done.returncode, 0, done.stderr.decode()[-2000:])
            self.assertEqual(installed_files(prefix), sorted(INSTALLED))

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
    CMAKE, BUILD_DIR, SOURCE_DIR = sys.argv.pop(1), sys.argv.pop(1), sys.argv.pop(1)
    unittest.main(verbosity=2)
