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
             "share/doc/fuzzy-brake/docs/control_surface.svg",
             *(f"share/doc/fuzzy-brake/examples/{name}.fcl"
               for name in ("braking", "climate", "dosing", "tipper"))]
# The library for other programs, under Debian's multiarch folder where there is one.
LIBRARY = ["include/fuzzy_brake/fuzzy_brake.hpp", "include/fuzzy_brake/grid_point.hpp",
           "include/fuzzy_brake/rule_base.hpp", "include/fuzzy_brake/rule_base_workings.hpp",
           "{lib}/libfuzzy_brake.a", "{lib}/pkgconfig/fuzzy-brake.pc",
           "{lib}/cmake/fuzzy_brake/fuzzy_brake-config.cmake",
           "{lib}/cmake/fuzzy_brake/fuzzy_brake-config-version.cmake",
           "{lib}/cmake/fuzzy_brake/fuzzy_brake-targets.cmake",
           "{lib}/cmake/fuzzy_brake/fuzzy_brake-targets-release.cmake"]
LIBDIR = ""
PYTHON_MODULE = ""  # "<the module's file name>;<the Python it is for>", or "none"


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
            # The program alone is built: no Python module to install.
            library = [name.format(lib=LIBDIR) for name in LIBRARY]
            self.assertEqual(installed_files(prefix), sorted(INSTALLED + library))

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
            if PYTHON_MODULE != "none":
                self.assert_module_imports_from(prefix)

    def assert_module_imports_from(self, prefix: str):
        """Under a prefix that is neither /usr nor /usr/local, in site-packages, as Python's
        own layout and the user's site (~/.local) have it."""
        name, python = PYTHON_MODULE.split(";")
        version = subprocess.run([python, "-c", "import sys; print(*sys.version_info[:2], "
                                  "sep='.')"], capture_output=True, text=True, check=True,
                                 timeout=60).stdout.strip()
        site = os.path.join(prefix, "lib", f"python{version}", "site-packages")
        self.assertTrue(os.path.isfile(os.path.join(site, name)), os.listdir(prefix))
        done = subprocess.run([python, "-c", "import fuzzy_brake; print(fuzzy_brake.__file__, "
                               "fuzzy_brake.total_mui(24, 600, 4))"], capture_output=True,
                              text=True, timeout=60, check=False,
                              env=dict(os.environ, PYTHONPATH=site))
        self.assertEqual(done.stdout, f"{os.path.join(site, name)} 0.5\n", done.stderr)


if __name__ == "__main__":
    CMAKE, BUILD_DIR, SOURCE_DIR = sys.argv.pop(1), sys.argv.pop(1), sys.argv.pop(1)
    LIBDIR, PYTHON_MODULE = sys.argv.pop(1), sys.argv.pop(1)
    unittest.main(verbosity=2)
