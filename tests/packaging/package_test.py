"""The Debian package: built with CPack, its contents and fields checked, then unpacked
with dpkg-deb and the unpacked program run on one query."""

import email.utils
import glob
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest

CMAKE = ""
BUILD_DIR = ""
TIMEOUT = 300  # seconds; building the package includes a check that every target is current

FILES = {
    "./usr/bin/fuzzy_brake",
    "./usr/share/man/man1/fuzzy_brake.1.gz",
    "./usr/share/doc/fuzzy-brake/copyright",
    "./usr/share/doc/fuzzy-brake/changelog.gz",
    "./usr/share/doc/fuzzy-brake/README.md",
    "./usr/share/doc/fuzzy-brake/docs/rule_base.svg",
    "./usr/share/doc/fuzzy-brake/docs/control_surface.svg",
}
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def changelog_date() -> int:
    """The date of the newest changelog entry, as Debian's tools read it."""
    with open(os.path.join(SOURCE, "packaging", "changelog"), encoding="utf-8") as changelog:
        trailer = next(line for line in changelog if line.startswith(" -- "))
    return int(email.utils.parsedate_to_datetime(trailer.split("  ")[-1]).timestamp())


def build_package() -> str:
    for old in glob.glob(os.path.join(BUILD_DIR, "fuzzy-brake_*.deb")):
        os.remove(old)
    env = {name: value for name, value in os.environ.items() if name != "SOURCE_DATE_EPOCH"}
    subprocess.run([CMAKE, "--build", BUILD_DIR, "--target", "package"], check=True,
                   stdout=subprocess.DEVNULL, timeout=TIMEOUT, env=env)
    packages = glob.glob(os.path.join(BUILD_DIR, "fuzzy-brake_*.deb"))
    assert len(packages) == 1, packages
    return packages[0]


def relative_links(markdown: str) -> list:
    """The targets of a Markdown text's links that point at files beside it."""
    return [link for link in re.findall(r"\]\(([^)#\s]+)\)", markdown) if "://" not in link]


def dpkg_deb(*args: str) -> str:
    return subprocess.run(["dpkg-deb", *args], capture_output=True, check=True, text=True,
                          timeout=60).stdout


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.package = build_package()
        with open(cls.package, "rb") as package:
            cls.first_build = package.read()

    def test_is_named_as_debian_names_packages(self):
        architecture = subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                                      text=True, check=True, timeout=60).stdout.strip()
        self.assertEqual(os.path.basename(self.package), f"fuzzy-brake_1.3.0_{architecture}.deb")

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

    def test_every_link_of_the_readme_works_where_it_is_installed(self):
        with tempfile.TemporaryDirectory() as root:
            dpkg_deb("-x", self.package, root)
            doc = os.path.join(root, "usr", "share", "doc", "fuzzy-brake")
            with open(os.path.join(doc, "README.md"), encoding="utf-8") as readme:
                links = relative_links(readme.read())
            self.assertIn("docs/rule_base.svg", links)
            self.assertIn("docs/control_surface.svg", links)
            self.assertIn("copyright", links)
            for link in links:
                self.assertTrue(os.path.isfile(os.path.join(doc, link)), link)

    def test_every_time_stamp_is_the_changelogs_date(self):
        stamp = changelog_date()
        with tempfile.TemporaryDirectory() as folder:
            subprocess.run(["ar", "x", os.path.abspath(self.package)], cwd=folder, check=True, timeout=60)
            for member in ("control.tar.gz", "data.tar.gz"):
                with tarfile.open(os.path.join(folder, member)) as archive:
                    for info in archive.getmembers():
                        self.assertEqual(info.mtime, stamp, f"{member}: {info.name}")

    def test_a_second_build_gives_the_same_bytes(self):
        time.sleep(1.1)  # a clock-derived stamp would now differ
        with open(build_package(), "rb") as package:
            self.assertEqual(package.read(), self.first_build)


class WithoutTheToolsPackagingNeeds(unittest.TestCase):
    def test_the_package_target_names_what_to_install(self):
        with tempfile.TemporaryDirectory() as tree:
            # Hides file and dpkg-shlibdeps, as on a machine that lacks them.
            hidden = ";".join(["/usr/bin", "/bin", "/usr/local/bin", "/usr/sbin", "/sbin"])
            tools = [f"-D{name}={shutil.which(program)}" for name, program in
                     (("CMAKE_CXX_COMPILER", os.environ.get("CXX", "c++")),
                      ("CMAKE_MAKE_PROGRAM", "make"))]
            subprocess.run([CMAKE, "-S", SOURCE, "-B", tree, f"-DCMAKE_IGNORE_PATH={hidden}",
                            "-G", "Unix Makefiles", *tools, "-DBUILD_TESTING=OFF",
                            "-DFUZZY_BRAKE_BENCHMARKS=OFF"],
                           check=True, capture_output=True, timeout=TIMEOUT)
            done = subprocess.run([CMAKE, "--build", tree, "--target", "package"],
                                  capture_output=True, text=True, timeout=TIMEOUT, check=False)
            self.assertNotEqual(done.returncode, 0)
            self.assertIn("fuzzy_brake: the Debian package needs file dpkg-dev: "
                          "apt-get install file dpkg-dev, then configure again", done.stdout)
            self.assertEqual(glob.glob(os.path.join(tree, "*.deb")), [])


if __name__ == "__main__":
    CMAKE, BUILD_DIR = sys.argv.pop(1), sys.argv.pop(1)
    unittest.main(verbosity=2)
