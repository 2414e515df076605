"""The library as another program uses it once installed: the README's C++ program, built
with the README's CMake lines through find_package and with pkg-config, against a prefix
that `cmake --install` filled, prints what the README shows."""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

CMAKE = ""
BUILD_DIR = ""
README = ""
SECONDS = 240


def readme_blocks() -> tuple:
    """The C++ program, its CMake lines, and the pkg-config lines with what they print."""
    with open(README, encoding="utf-8") as readme:
        text = readme.read()
    program = re.findall(r"^```cpp\n(.*?)^```", text, re.S | re.M)
    lists = re.findall(r"^```cmake\n(.*?)^```", text, re.S | re.M)
    shown = re.findall(r"^```text\n(\$ export PKG_CONFIG_PATH=.*?)^```", text, re.S | re.M)
    assert len(program) == 1 and len(lists) == 1 and len(shown) == 1, "the README's C++ example"
    return program[0], lists[0], shown[0]


def run(command: list, **options) -> subprocess.CompletedProcess:
    done = subprocess.run(command, capture_output=True, text=True, timeout=SECONDS, check=False,
                          **options)
    assert done.returncode == 0, (command, done.stdout[-2000:], done.stderr[-2000:])
    return done


class InstalledLibrary(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        cls.prefix = os.path.join(cls.folder, "prefix")
        run([CMAKE, "--install", BUILD_DIR, "--prefix", cls.prefix])
        cls.program, cls.lists, cls.pkg_config = readme_blocks()
        cls.source = os.path.join(cls.folder, "source")
        os.mkdir(cls.source)
        with open(os.path.join(cls.source, "main.cpp"), "w", encoding="utf-8") as file:
            file.write(cls.program)
        with open(os.path.join(cls.source, "CMakeLists.txt"), "w", encoding="utf-8") as file:
            file.write(cls.lists)
        cls.expected = cls.pkg_config.splitlines()[-1] + "\n"

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def test_installs_the_header_the_library_and_both_package_files(self):
        found = {os.path.relpath(path, self.prefix).split(os.sep, 1)[0] + "/" +
                 os.path.basename(path) for path in glob.glob(f"{self.prefix}/**", recursive=True)
                 if os.path.isfile(path)}
        for wanted in ("include/fuzzy_brake.hpp", "include/grid_point.hpp",
                       "lib/libfuzzy_brake.a", "lib/fuzzy_brake-config.cmake",
                       "lib/fuzzy_brake-targets.cmake", "lib/fuzzy-brake.pc"):
            self.assertIn(wanted, found)

    def test_the_readme_program_built_with_find_package(self):
        build = os.path.join(self.folder, "with-cmake")
        run([CMAKE, "-S", self.source, "-B", build, f"-DCMAKE_PREFIX_PATH={self.prefix}"])
        run([CMAKE, "--build", build])
        self.assertEqual(run([os.path.join(build, "braking")]).stdout, self.expected)

    def test_the_package_has_the_version_and_refuses_another_major(self):
        for asked, found in (("1.0", "1 1.8.0"), ("1.9", "0 "), ("2", "0 ")):
            source = os.path.join(self.folder, f"version-{asked}")
            os.mkdir(source)
            with open(os.path.join(source, "CMakeLists.txt"), "w", encoding="utf-8") as file:
                file.write("cmake_minimum_required(VERSION 3.25)\nproject(v CXX)\n"
                           f"find_package(fuzzy_brake {asked} CONFIG QUIET)\n"
                           "message(STATUS \"found ${fuzzy_brake_FOUND} ${fuzzy_brake_VERSION}\")\n")
            done = run([CMAKE, "-S", source, "-B", os.path.join(source, "build"),
                        f"-DCMAKE_PREFIX_PATH={self.prefix}"])
            self.assertIn(f"found {found}", done.stdout, asked)

    def library_and_include(self) -> tuple:
        library = glob.glob(f"{self.prefix}/lib/**/libfuzzy_brake.a", recursive=True)[0]
        return library, os.path.join(self.prefix, "include")

    def test_a_program_below_cpp20_is_told_what_it_needs(self):
        library, include = self.library_and_include()
        done = subprocess.run(["c++", "-std=c++17", "-I", include, "main.cpp", library],
                              cwd=self.source, capture_output=True, text=True, timeout=SECONDS,
                              check=False)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("fuzzy_brake/fuzzy_brake.hpp needs C++20: compile with -std=c++20",
                      done.stderr)
        self.assertNotIn("span", done.stderr.split("needs C++20")[0])

    @unittest.skipUnless(shutil.which("clang++") and subprocess.run(
        ["clang++", "-std=c++20", "-stdlib=libc++", "-x", "c++", "-fsyntax-only", "-"],
        input="#include <optional>\n", capture_output=True, text=True, timeout=SECONDS,
        check=False).returncode == 0 if shutil.which("clang++") else False,
        "clang++ with libc++ (libc++-dev) is not installed (scripts/install-prerequisites --ci)")
    def test_a_program_with_another_standard_library_fails_to_link_naming_it(self):
        library, include = self.library_and_include()
        done = subprocess.run(["clang++", "-std=c++20", "-stdlib=libc++", "-I", include,
                               "main.cpp", library, "-o", "braking-libcxx"], cwd=self.source,
                              capture_output=True, text=True, timeout=SECONDS, check=False)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("fuzzy_brake::abi_v1_libcxx::", done.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.source, "braking-libcxx")))

    @unittest.skipUnless(shutil.which("pkg-config"), "pkg-config (pkgconf) is not installed")
    def test_the_readme_program_built_with_pkg_config(self):
        lines = [line[2:] for line in self.pkg_config.splitlines() if line.startswith("$ ")]
        script = "\n".join(lines).replace("$HOME/.local", self.prefix)
        done = run(["sh", "-ec", script], cwd=self.source)
        self.assertEqual(done.stdout, self.expected)
        found = dict(os.environ, PKG_CONFIG_PATH=os.path.dirname(
            glob.glob(f"{self.prefix}/lib/**/fuzzy-brake.pc", recursive=True)[0]))
        flags = run(["pkg-config", "--modversion", "fuzzy-brake"], env=found)
        self.assertRegex(flags.stdout, r"^\d+\.\d+\.\d+\n$")
        # The static library's own needs, which a link by a C driver must be given.
        static = run(["pkg-config", "--static", "--libs", "fuzzy-brake"], env=found)
        self.assertIn("-lstdc++", static.stdout.split())
        # pkg-config cannot require a language standard: the description says it.
        with open(glob.glob(f"{self.prefix}/lib/**/fuzzy-brake.pc", recursive=True)[0],
                  encoding="utf-8") as pc:
            description = next(line for line in pc if line.startswith("Description:"))
        self.assertIn("-std=c++20", description)
        self.assertIn("libstdc++", description)


if __name__ == "__main__":
    CMAKE, BUILD_DIR, README = sys.argv.pop(1), sys.argv.pop(1), sys.argv.pop(1)
    unittest.main(verbosity=2)
