"""Peak resident memory of the built binary over a batch of 1000 queries."""

import os
import subprocess
import sys
import tempfile
import unittest

BINARY = ""
LIMIT_MIB = 58  # the three tables take about 54 MiB; nothing else may be of size


class PeakMemory(unittest.TestCase):
    def test_thousand_queries_stay_within_the_limit(self):
        queries = [b"24 600 4\n", b"26 520 5\n", b"41 700 4\n", b"abc 1 2\n"]
        with tempfile.TemporaryFile() as batch:
            batch.write(b"".join(queries[i % len(queries)] for i in range(1000)))
            batch.seek(0)
            proc = subprocess.Popen([BINARY], stdin=batch, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            _, status, usage = os.wait4(proc.pid, 0)
            proc.returncode = os.waitstatus_to_exitcode(status)
        self.assertEqual(proc.returncode, 1)  # the rejected "abc" lines
        peak_mib = usage.ru_maxrss / 1024
        print(f"peak resident memory: {peak_mib:.1f} MiB")
        self.assertLessEqual(peak_mib, LIMIT_MIB)


if __name__ == "__main__":
    BINARY = sys.argv.pop(1)
    unittest.main(verbosity=2)
