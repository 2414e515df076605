"""The README's examples that a shell can run, run with the built binary: what each prints
is what the README shows."""

import os
import re
import subprocess
import sys
import tempfile
import unittest

README = ""
BINARY = ""
MODULE_DIR = ""  # where the Python module was built; empty where it was not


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
        # A command cut over lines would be taken for none and never run.
        with open(README, encoding="utf-8") as readme:
            for line in readme:
                if line.startswith("$ printf '"):
                    self.assertEqual(line.count("'") % 2, 0, line)
        self.assertTrue(any("--crisp" in command for command in commands), commands)
        self.assertTrue(any("--csv" in command for command in commands), commands)
        self.assertTrue(any("--table" in command for command in commands), commands)
        self.assertTrue(any("--rules examples/" in command for command in commands), commands)
        self.assertTrue(any(command.endswith("| fuzzy_brake") for command in commands), commands)

    def test_each_prints_what_the_readme_shows(self):
        for command, shown in examples():
            with self.subTest(command=command):
                # The program by its path; both streams as a terminal shows them, in order.
                runnable = command.replace("fuzzy_brake", BINARY)
                # From the README's folder, where its examples/ are.
                done = subprocess.run(["sh", "-c", runnable + " 2>&1"], capture_output=True,
                                      timeout=60, check=False, stdin=subprocess.DEVNULL,
                                      cwd=os.path.dirname(os.path.abspath(README)))
                self.assertEqual(done.stdout.decode(), shown)


# The reader's python3 is Debian's; this script may run under another.
DEBIAN_PYTHON = "/usr/bin/python3"


def debian_python_has(module: str) -> bool:
    return os.access(DEBIAN_PYTHON, os.X_OK) and subprocess.run(
        [DEBIAN_PYTHON, "-c", f"import {module}"], capture_output=True, timeout=60,
        check=False).returncode == 0


class ReadmePandasLine(unittest.TestCase):
    def pandas_line(self) -> str:
        with open(README, encoding="utf-8") as readme:
            found = re.findall(r"^\$ (fuzzy_brake --csv < queries\.csv \| python3 -c .*pandas.*)$",
                               readme.read(), re.M)
        self.assertEqual(len(found), 1, "the README's pandas line")
        return found[0]

    @unittest.skipUnless(debian_python_has("pandas"), "Debian's python3-pandas is not installed "
                                       "(scripts/install-prerequisites)")
    def test_reads_every_value_back_as_the_program_wrote_it(self):
        line = self.pandas_line()
        # The line's own reading of the rows, made to print each value in full.
        reading = re.search(r"pandas\.read_csv\([^)]*\)", line).group(0)
        script = ("import pandas, sys\n"
                  f"frame = {reading}\n"
                  "for row in frame.itertuples(index=False):\n"
                  "    print(*(repr(value) for value in row))\n")
        queries = b"24.999999999999996,600.1,4.5\n22.000000000000004,650,4.5\n41,700,4\n"
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "queries.csv"), "wb") as file:
                file.write(queries)
            rows = subprocess.run(["sh", "-c", f"{BINARY} --csv --exact --full-precision "
                                               "< queries.csv"], cwd=folder, capture_output=True,
                                  timeout=60, check=True).stdout
            read = subprocess.run([DEBIAN_PYTHON, "-c", script], input=rows, capture_output=True,
                                  timeout=60, check=True).stdout.decode().splitlines()
            # The README's line itself runs as written.
            shown = subprocess.run(["sh", "-c", line.replace("fuzzy_brake", BINARY, 1)],
                                   cwd=folder, capture_output=True, timeout=60, check=False,
                                   env=dict(os.environ, PATH="/usr/bin:/bin"))
        self.assertEqual((shown.returncode, shown.stderr), (0, b""))
        self.assertIn(b"total_mui", shown.stdout)
        wanted = [line.split(b",") for line in rows.splitlines()[1:]]
        self.assertEqual(len(read), len(wanted))
        for got, fields in zip(read, wanted):
            values = got.split(" ")
            for value, field in zip(values[:4], fields[:4]):
                if field:
                    self.assertEqual(float(value), float(field), (got, fields))
                else:
                    self.assertEqual(value, "nan")
            self.assertEqual(values[4], repr(fields[4].decode()))


def fenced_blocks(language: str) -> list:
    with open(README, encoding="utf-8") as readme:
        text = readme.read()
    return re.findall(rf"^```{language}\n(.*?)^```\n(?:\n```text\n(.*?)^```)?", text, re.S | re.M)


class ReadmePython(unittest.TestCase):
    def setUp(self):
        if not MODULE_DIR:
            self.skipTest("the Python module is not built")

    def run_example(self, module: str, folder: str) -> tuple:
        """The README's example that imports `module`, run in `folder` with Debian's python3:
        its code, what the README shows after it, and the run."""
        found = [block for block in fenced_blocks("python") if f"import {module}" in block[0]]
        self.assertEqual(len(found), 1, f"the README's {module} example")
        code, shown = found[0]
        environment = dict(os.environ, PYTHONPATH=MODULE_DIR, MPLBACKEND="Agg")
        done = subprocess.run([DEBIAN_PYTHON, "-c", code], cwd=folder, capture_output=True,
                              text=True, timeout=120, check=False, env=environment)
        self.assertEqual((done.stderr, done.returncode), ("", 0))
        return code, shown, done

    def test_there_are_a_pandas_and_a_matplotlib_example(self):
        codes = [code for code, _ in fenced_blocks("python")]
        self.assertTrue(any("import pandas" in code for code in codes), codes)
        self.assertTrue(any("import matplotlib" in code for code in codes), codes)

    @unittest.skipUnless(debian_python_has("pandas"), "Debian's python3-pandas is not installed")
    def test_the_pandas_example_prints_what_the_readme_shows(self):
        with tempfile.TemporaryDirectory() as folder:
            _, shown, done = self.run_example("pandas", folder)
        self.assertEqual(done.stdout, shown)

    @unittest.skipUnless(debian_python_has("matplotlib"),
                         "Debian's python3-matplotlib is not installed")
    def test_the_matplotlib_example_draws_its_picture(self):
        with tempfile.TemporaryDirectory() as folder:
            code, _, _ = self.run_example("matplotlib", folder)
            picture = re.search(r'savefig\("([^"]+)"\)', code).group(1)
            with open(os.path.join(folder, picture), "rb") as file:
                self.assertEqual(file.read(8), b"\x89PNG\r\n\x1a\n")


if __name__ == "__main__":
    README, BINARY = sys.argv.pop(1), sys.argv.pop(1)
    MODULE_DIR = sys.argv.pop(1) if len(sys.argv) > 1 else ""
    unittest.main(verbosity=2)
