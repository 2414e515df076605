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
    *(f"./usr/share/doc/fuzzy-brake/examples/{name}.fcl"
      for name in ("braking", "climate", "dosing", "tipper")),
}
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def changelog_date() -> int:
    """The date of the newest changelog entry, as Debian's tools read it."""
    with open(os.path.join(SOURCE, "packaging", "changelog"), encoding="utf-8") as changelog:
        trailer = next(line for line in changelog if line.startswith(" -- "))
    return int(email.utils.parsedate_to_datetime(trailer.split("  ")[-1]).timestamp())


PYTHON_MODULE = False  # whether this tree builds the Python module, and so its package


def build_packages() -> dict:
    """Every package the target makes, by name."""
    for old in glob.glob(os.path.join(BUILD_DIR, "*fuzzy-brake*.deb")):
        os.remove(old)
    env = {name: value for name, value in os.environ.items() if name != "SOURCE_DATE_EPOCH"}
    subprocess.run([CMAKE, "--build", BUILD_DIR, "--target", "package"], check=True,
                   stdout=subprocess.DEVNULL, timeout=TIMEOUT, env=env)
    packages = glob.glob(os.path.join(BUILD_DIR, "*fuzzy-brake*.deb"))
    return {os.path.basename(path).split("_")[0]: path for path in packages}


def relative_links(markdown: str) -> list:
    """The targets of a Markdown text's links that point at files beside it."""
    return [link for link in re.findall(r"\]\(([^)#\s]+)\)", markdown) if "://" not in link]


def dpkg_deb(*args: str) -> str:
    return subprocess.run(["dpkg-deb", *args], capture_output=True, check=True, text=True,
                          timeout=60).stdout


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.packages = build_packages()
        cls.package = cls.packages["fuzzy-brake"]
        cls.first_builds = {}
        for name, path in cls.packages.items():
            with open(path, "rb") as package:
                cls.first_builds[name] = package.read()

    def test_is_named_as_debian_names_packages(self):
        architecture = subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                                      text=True, check=True, timeout=60).stdout.strip()
        self.assertEqual(os.path.basename(self.package), f"fuzzy-brake_1.8.0_{architecture}.deb")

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
        for path in self.packages.values():
            with tempfile.TemporaryDirectory() as folder:
                subprocess.run(["ar", "x", os.path.abspath(path)], cwd=folder, check=True,
                               timeout=60)
                for member in ("control.tar.gz", "data.tar.gz"):
                    with tarfile.open(os.path.join(folder, member)) as archive:
                        for info in archive.getmembers():
                            self.assertEqual(info.mtime, stamp, f"{path} {member}: {info.name}")

    def test_a_second_build_gives_the_same_bytes(self):
        time.sleep(1.1)  # a clock-derived stamp would now differ
        for name, path in build_packages().items():
            with open(path, "rb") as package:
                self.assertEqual(package.read(), self.first_builds[name], name)


def contents(package: str) -> set:
    listing = dpkg_deb("--contents", package).splitlines()
    return {line.split()[-1] for line in listing if not line.startswith("d")}


class LibraryAndModulePackages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.packages = build_packages()
        cls.architecture = subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                                          text=True, check=True, timeout=60).stdout.strip()
        cls.multiarch = subprocess.run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"],
                                       capture_output=True, text=True, check=True,
                                       timeout=60).stdout.strip()

    def test_the_target_makes_each_package_under_its_debian_name(self):
        names = {"fuzzy-brake", "libfuzzy-brake-dev"} | ({"python3-fuzzy-brake"}
                                                          if PYTHON_MODULE else set())
        self.assertEqual(set(self.packages), names)
        for name, path in self.packages.items():
            self.assertEqual(os.path.basename(path), f"{name}_1.8.0_{self.architecture}.deb")

    def test_the_dev_package_holds_the_header_library_and_package_files(self):
        lib = f"./usr/lib/{self.multiarch}"
        self.assertEqual(contents(self.packages["libfuzzy-brake-dev"]), {
            "./usr/include/fuzzy_brake/fuzzy_brake.hpp", "./usr/include/fuzzy_brake/grid_point.hpp",
            "./usr/include/fuzzy_brake/rule_base.hpp",
            "./usr/include/fuzzy_brake/rule_base_workings.hpp",
            f"{lib}/libfuzzy_brake.a", f"{lib}/pkgconfig/fuzzy-brake.pc",
            f"{lib}/cmake/fuzzy_brake/fuzzy_brake-config.cmake",
            f"{lib}/cmake/fuzzy_brake/fuzzy_brake-config-version.cmake",
            f"{lib}/cmake/fuzzy_brake/fuzzy_brake-targets.cmake",
            f"{lib}/cmake/fuzzy_brake/fuzzy_brake-targets-release.cmake",
            "./usr/share/doc/libfuzzy-brake-dev/copyright",
            "./usr/share/doc/libfuzzy-brake-dev/changelog.gz"})
        self.assertEqual(dpkg_deb("--field", self.packages["libfuzzy-brake-dev"],
                                  "Section").strip(), "libdevel")

    @unittest.skipUnless(shutil.which("pkg-config"), "pkg-config (pkgconf) is not installed")
    def test_the_dev_packages_files_name_the_installed_paths(self):
        with tempfile.TemporaryDirectory() as root:
            dpkg_deb("-x", self.packages["libfuzzy-brake-dev"], root)
            pc = os.path.join(root, "usr", "lib", self.multiarch, "pkgconfig")
            done = subprocess.run(["pkg-config", "--cflags", "--libs", "fuzzy-brake"],
                                  capture_output=True, text=True, timeout=60, check=True,
                                  env=dict(os.environ, PKG_CONFIG_PATH=pc))
            flags = done.stdout.split()
            self.assertEqual(len(flags), 3, flags)
            include, libdir = os.path.normpath(flags[0][2:]), os.path.normpath(flags[1][2:])
            self.assertTrue(os.path.isfile(os.path.join(include, "fuzzy_brake", "fuzzy_brake.hpp")))
            self.assertTrue(os.path.isfile(os.path.join(libdir, "libfuzzy_brake.a")))

    def test_the_python_package_holds_the_module_where_debians_python_looks(self):
        if not PYTHON_MODULE:
            self.skipTest("the Python module is not built")
        package = self.packages["python3-fuzzy-brake"]
        files = contents(package)
        module = [name for name in files if name.startswith("./usr/lib/python3/dist-packages/")]
        self.assertEqual(len(module), 1, files)
        self.assertRegex(module[0], r"/fuzzy_brake\.cpython-3\d+-[\w-]+\.so$")
        self.assertEqual(files - set(module), {"./usr/share/doc/python3-fuzzy-brake/copyright",
                                               "./usr/share/doc/python3-fuzzy-brake/changelog.gz"})
        depends = dpkg_deb("--field", package, "Depends").strip()
        self.assertRegex(depends, r"^python3 \(>= 3\.\d+~\), python3 \(<< 3\.\d+\), "
                                  r"python3-numpy \(>= 1:\d+\.\d+~\), python3-numpy-abi\d+, ")
        self.assertIn("libstdc++6", depends)
        with tempfile.TemporaryDirectory() as root:
            dpkg_deb("-x", package, root)
            site = os.path.join(root, "usr", "lib", "python3", "dist-packages")
            done = subprocess.run(["/usr/bin/python3", "-c", "import fuzzy_brake; "
                                   "print(fuzzy_brake.total_mui(24, 600, 4), fuzzy_brake.__file__)"],
                                  capture_output=True, text=True, timeout=60, check=False,
                                  env=dict(os.environ, PYTHONPATH=site))
            self.assertEqual(done.stdout, f"0.5 {os.path.join(root, module[0][2:])}\n", done.stderr)
            sections = subprocess.run(["readelf", "--section-headers", os.path.join(root, module[0])],
                                      capture_output=True, text=True, check=True, timeout=60).stdout
            self.assertNotIn(".symtab", sections)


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
    PYTHON_MODULE = sys.argv.pop(1) == "ON"
    unittest.main(verbosity=2)
