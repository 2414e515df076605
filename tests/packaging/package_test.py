"""The Debian package: built with CPack, its contents and fields checked, then unpacked
with dpkg-deb and the unpacked program run on one query."""

import glob
import os
import subprocess
import sys
import tempfile
import unittest

CMAKE = ""
BUILD_DIR = ""
TIMEOUT = 300  # seconds; building the package includes a check that every target is current

FILES = {
    "./usr/bin/fuzzy_brake",
    "./usr/share/man/man1/fuzzy_brake.1.gz",
    "./usr/share/doc/fuzzy-brake/copyright",
    "./usr/share/doc/fuzzy-brake/changelog.gz",
}


def dpkg_deb(*args: str) -> str:
    return subprocess.run(["dpkg-deb", *args], capture_output=True, check=True, text=True,
                          timeout=60).stdout


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for old in glob.glob(os.path.join(BUILD_DIR, "fuzzy-brake_*.deb")):
            os.remove(old)
        subprocess.run([CMAKE, "--build", BUILD_DIR, "--target", "package"], check=True,
                       stdout=subprocess.DEVNULL, timeout=TIMEOUT)
        packages = glob.glob(os.path.join(BUILD_DIR, "fuzzy-brake_*.deb"))
        assert len(packages) == 1, packages
        cls.package = packages[0]

    def test_is_named_as_debian_names_packages(self):
        architecture = subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                                      text=True, check=True, timeout=60).stdout.strip()
        self.assertEqual(os.path.basename(self.package), f"fuzzy-brake_1.0.0_{architecture}.deb")

    def test_holds_the_program_its_manual_page_and_its_licence(self):
        listing = dpkg_deb("--contents", self.package).splitlines()
        files = {line.split()[-1] for line in listing if not line.startswith("d")}
        self.assertEqual(files, FILES)

    def test_control_fields(self):
        fields = {name: dpkg_deb("--field", self.package, name).strip()
                  for name in ("Package", "Section", "Priority", "Depends", "Description")}
        self.assertEqual(fields["Package"], "fuzzy-brake")
        self.assertEqual((fields["Section"], fields["Priority"]), ("science", "optional"))
        self.assertIn("libc6", fields["Depends"])  # computed from the binary
        synopsis, *extended = fields["Description"].splitlines()
        self.assertEqual(synopsis, "evaluate a two-rule fuzzy rule base for braking")
        self.assertGreater(len(extended), 3)
        self.assertTrue(all(len(line) <= 80 for line in extended))

    def test_unpacked_program_answers_a_query_and_is_stripped(self):
        with tempfile.TemporaryDirectory() as root:
            dpkg_deb("-x", self.package, root)
            program = os.path.join(root, "usr", "bin", "fuzzy_brake")
            done = subprocess.run([program], input=b"24 600 4\n", capture_output=True,
                                  timeout=60, check=False)
            self.assertEqual(done.stdout, b"Input speed: Input distance: Input brake: "
                                          b"Total_Mui = 0.5\n\nInput speed: \n")
            self.assertEqual((done.stderr, done.returncode), (b"", 0))
            sections = subprocess.run(["readelf", "--section-headers", program],
                                      capture_output=True, text=True, check=True,
                                      timeout=60).stdout
            self.assertNotIn(".symtab", sections)


if __name__ == "__main__":
    CMAKE, BUILD_DIR = sys.argv.pop(1), sys.argv.pop(1)
    unittest.main(verbosity=2)
