"""packaging/zip_owner.py: the owner every entry of a zip records becomes uid 0 and gid 0,
whoever built it, and nothing else of the archive changes."""

import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging",
                      "zip_owner.py")


def unix_owner(uid: int, gid: int) -> bytes:
    """An Info-ZIP Unix extra field, as libarchive writes it: 4-byte uid and gid."""
    return struct.pack("<HHBBIBI", 0x7875, 11, 1, 4, uid, 4, gid)


def time_stamp() -> bytes:
    return struct.pack("<HHBI", 0x5455, 5, 1, 1797768000)


def owners(path: str) -> list:
    """Every (uid, gid) the archive's local headers and central directory record."""
    with open(path, "rb") as archive:
        data = archive.read()
    found = []
    at = data.find(b"\x75\x78\x0b\x00")
    while at >= 0:
        found.append(struct.unpack_from("<II", data, at + 6)[0:1] +
                     struct.unpack_from("<I", data, at + 11))
        at = data.find(b"\x75\x78\x0b\x00", at + 1)
    return found


class ZipOwner(unittest.TestCase):
    def test_every_entry_is_owned_by_root_and_reads_the_same(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "package.zip")
            contents = {"package/fuzzy_brake.exe": b"MZ" + bytes(range(256)) * 40,
                        "package/README.md": b"# fuzzy_brake\n" * 100, "package/docs/": b""}
            with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
                for number, (name, data) in enumerate(contents.items()):
                    entry = zipfile.ZipInfo(name, (2026, 12, 19, 12, 0, 0))
                    entry.extra = time_stamp() + unix_owner(1000 + number, 1000 + 2 * number)
                    archive.writestr(entry, data)
            self.assertEqual(len(owners(path)), 6)
            self.assertNotIn((0, 0), owners(path))
            with open(path, "rb") as archive:
                before = archive.read()
            subprocess.run([sys.executable, SCRIPT, path], check=True, timeout=60)
            with open(path, "rb") as archive:
                after = archive.read()
            self.assertEqual(owners(path), [(0, 0)] * 6)
            self.assertEqual(len(after), len(before))
            changed = [at for at in range(len(before)) if before[at] != after[at]]
            self.assertTrue(changed)
            with zipfile.ZipFile(path) as archive:
                self.assertIsNone(archive.testzip())
                for name, data in contents.items():
                    self.assertEqual(archive.read(name), data)
                for entry in archive.infolist():
                    self.assertIn(time_stamp(), entry.extra)


if __name__ == "__main__":
    unittest.main(verbosity=2)
