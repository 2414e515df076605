"""Sets the owner that every entry of a zip records (the Info-ZIP Unix extra field) to uid 0
and gid 0, in place, so that the archive is the same whoever built it. CPack writes the
building user's. Usage: zip_owner.py ARCHIVE..."""

import struct
import sys

UNIX_OWNER = 0x7875  # version, uid size, uid, gid size, gid
CENTRAL_ENTRY = b"PK\x01\x02"
LOCAL_ENTRY = b"PK\x03\x04"
END_OF_DIRECTORY = b"PK\x05\x06"


def zero_owner(data: bytearray, start: int, length: int) -> None:
    """Zeroes the uid and gid in the extra fields at data[start:start + length]."""
    at, end = start, start + length
    while at + 4 <= end:
        tag, size = struct.unpack_from("<HH", data, at)
        if tag == UNIX_OWNER:
            uid_size = data[at + 5]
            data[at + 6:at + 6 + uid_size] = bytes(uid_size)
            gid_at = at + 6 + uid_size
            gid_size = data[gid_at]
            data[gid_at + 1:gid_at + 1 + gid_size] = bytes(gid_size)
        at += 4 + size


def normalise(path: str) -> None:
    with open(path, "rb") as archive:
        data = bytearray(archive.read())
    end = data.rfind(END_OF_DIRECTORY)
    assert end >= 0, f"{path}: no zip end of central directory"
    entries, _, directory = struct.unpack_from("<HII", data, end + 10)
    at = directory
    for _ in range(entries):
        assert data[at:at + 4] == CENTRAL_ENTRY, f"{path}: broken central directory"
        name, extra, comment = struct.unpack_from("<HHH", data, at + 28)
        local = struct.unpack_from("<I", data, at + 42)[0]
        zero_owner(data, at + 46 + name, extra)
        assert data[local:local + 4] == LOCAL_ENTRY, f"{path}: broken local header"
        local_name, local_extra = struct.unpack_from("<HH", data, local + 26)
        zero_owner(data, local + 30 + local_name, local_extra)
        at += 46 + name + extra + comment
    with open(path, "wb") as archive:
        archive.write(data)


if __name__ == "__main__":
    for archive_path in sys.argv[1:]:
        normalise(archive_path)
