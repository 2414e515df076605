"""The README's examples that a shell can run, run with the built binary: what each prints
is what the README shows."""

import os
import re
import subprocess
import sys
import unittest

README = ""
BINARY = ""


def examples():
    """Each command of a text block that pipes into the program or runs it alone without
    reading input ("$ printf ... | fuzzy_brake ...", "$ fuzzy_brake --table ..."), with the
    lines shown after it."""
    with open(README, encoding="utf-8") as readme:
        text = readme.read()
    found = []
    for block in re.findall(r"^```text\n(.*?)^```", text, re.S | re.M):
        lines = block.split("\n")[:-1]
        for i, line in enumerate(lines):
            piped = line.startswith("$ printf ") and "| fuzzy_brake" in line
            if not (piped or line.startswith("$ fuzzy_brake --table")):
                continue
            shown = []
            for after in lines[i + 1:]:
                if after.startswith("$ "):
                    break
                shown.append(after)
            found.append((line[2:], "\n".join(shown) + "\n"))
    return found


class ReadmeExamples(unittest.TestCase):
    def test_there_are_examples(self):
        commands = [command for command, _ in examples()]
        self.assertTrue(any("--csv" in command for command in commands), commands)
        self.assertTrue(any("--table" in command for command in commands), commands)
        self.assertTrue(any(command.endswith("| fuzzy_brake") for command in commands), commands)

    def test_each_prints_what_the_readme_shows(self):
        for command, shown in examples():
            with self.subTest(command=command):
                # The program by its path; both streams as a terminal shows them, in order.
                runnable = command.replace("fuzzy_brake", BINARY)
                done = subprocess.run(["sh", "-c", runnable + " 2>&1"], capture_output=True,
                                      timeout=60, check=False)
                self.assertEqual(done.stdout.decode(), shown)


if __name__ == "__main__":
    README, BINARY = sys.argv.pop(1), sys.argv.pop(1)
    unittest.main(verbosity=2)
