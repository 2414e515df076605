"""The package of a cross build: the Windows .zip, or the Linux ARM64 .deb, built with CPack
and its contents checked."""

import glob
import os
import re
import struct
import subprocess
import sys
import unittest
import zipfile

CMAKE = ""
BUILD_DIR = ""
TARGET = ""  # windows-x64 or linux-arm64
TIMEOUT = 300  # seconds; building the package checks that every target is current


def build_package(pattern: str) -> str:
    for old in glob.glob(os.path.join(BUILD_DIR, pattern)):
        os.remove(old)
    subprocess.run([CMAKE, "--build", BUILD_DIR, "--target", "package"], check=True,
                   stdout=subprocess.DEVNULL, timeout=TIMEOUT)
    packages = glob.glob(os.path.join(BUILD_DIR, pattern))
    assert len(packages) == 1, packages
    return packages[0]


def recorded_owner(extra: bytes):
    """The uid and gid an entry's Info-ZIP Unix extra field records, or None."""
    at = 0
    while at + 4 <= len(extra):
        tag, size = struct.unpack_from("<HH", extra, at)
        if tag == 0x7875:
            uid_size = extra[at + 5]
            uid = int.from_bytes(extra[at + 6:at + 6 + uid_size], "little")
            gid_size = extra[at + 6 + uid_size]
            gid_at = at + 7 + uid_size
            return uid, int.from_bytes(extra[gid_at:gid_at + gid_size], "little")
        at += 4 + size
    return None


class WindowsZip(unittest.TestCase):
    def setUp(self):
        if TARGET != "windows-x64":
            self.skipTest("a Windows build's package")

    def test_holds_the_program_its_readme_licence_and_manual(self):
        package = build_package("fuzzy-brake-*-win64.zip")
        self.assertEqual(os.path.basename(package), "fuzzy-brake-1.8.0-win64.zip")
        with zipfile.ZipFile(package) as archive:
            names = {name for name in archive.namelist() if not name.endswith("/")}
            folder = "fuzzy-brake-1.8.0-win64/"
            self.assertEqual(names, {folder + name for name in (
                "fuzzy_brake.exe", "README.md", "LICENSE.txt", "fuzzy_brake.txt",
                "docs/rule_base.svg", "docs/control_surface.svg", "examples/braking.fcl",
                "examples/climate.fcl", "examples/dosing.fcl", "examples/tipper.fcl")})
            readme = archive.read(folder + "README.md").decode("utf-8")
            links = [link for link in re.findall(r"\]\(([^)#\s]+)\)", readme)
                     if "://" not in link]
            self.assertIn("LICENSE.txt", links)
            for link in links:
                self.assertIn(folder + link, names, "a link of the README that goes nowhere")
            for entry in archive.infolist():
                self.assertEqual(recorded_owner(entry.extra), (0, 0), entry.filename)
            manual = archive.read(folder + "fuzzy_brake.txt").decode("ascii")
            self.assertIn("Total_Mui = 0.4975", manual)
            for option in ("--explain", "--table", "--help", "--version"):
                self.assertIn(option, manual)
            self.assertIn("Ctrl-Z, then Enter", manual)
            self.assertNotIn("\b", manual)  # no overstrike left from the terminal rendering
            program = archive.read(folder + "fuzzy_brake.exe")
        self.assertEqual(program[:2], b"MZ")
        # Linked statically: the only DLLs it needs come with every Windows.
        dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p",
                               os.path.join(BUILD_DIR, "fuzzy_brake.exe")],
                              capture_output=True, text=True, check=True, timeout=60).stdout
        dlls = {line.split(":", 1)[1].strip().lower() for line in dump.splitlines()
                if "DLL Name:" in line}
        self.assertEqual(dlls, {"kernel32.dll", "msvcrt.dll"})


class Arm64Deb(unittest.TestCase):
    def setUp(self):
        if TARGET != "linux-arm64":
            self.skipTest("an ARM64 build's package")

    def test_is_an_arm64_package_with_its_dependencies(self):
        package = build_package("fuzzy-brake_*.deb")
        self.assertEqual(os.path.basename(package), "fuzzy-brake_1.8.0_arm64.deb")
        def field(name: str) -> str:
            return subprocess.run(["dpkg-deb", "--field", package, name], capture_output=True,
                                  text=True, check=True, timeout=60).stdout.strip()

        self.assertEqual(field("Architecture"), "arm64")
        self.assertIn("libc6", field("Depends"))
        listing = subprocess.run(["dpkg-deb", "--contents", package], capture_output=True,
                                 text=True, check=True, timeout=60).stdout
        self.assertIn("./usr/bin/fuzzy_brake", listing)
        self.assertIn("./usr/share/doc/fuzzy-brake/README.md", listing)
        files = subprocess.run(["dpkg-deb", "--fsys-tarfile", package], capture_output=True,
                               check=True, timeout=60).stdout
        # The program inside is for ARM64: ELF machine 183 (EM_AARCH64) after a 64-bit header.
        elf = files.find(b"\x7fELF\x02\x01\x01")
        self.assertGreaterEqual(elf, 0)
        self.assertEqual(int.from_bytes(files[elf + 18:elf + 20], "little"), 183)


if __name__ == "__main__":
    CMAKE, BUILD_DIR, TARGET = sys.argv.pop(1), sys.argv.pop(1), sys.argv.pop(1)
    unittest.main(verbosity=2)
