"""The rule file's modes stand on the library's public headers alone: no file
of src/console/rules includes, directly or through another header, a header of
the model's own (src/fuzzy/ outside src/fuzzy/include), so that what the
program does with a rule file, any program can do."""

import os
import re
import sys
import unittest

SOURCE = ""
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def roots() -> list:
    return [os.path.join(SOURCE, "src"), os.path.join(SOURCE, "src", "fuzzy", "include")]


def resolve(name: str, including: str) -> str:
    for folder in [os.path.dirname(including), *roots()]:
        path = os.path.normpath(os.path.join(folder, name))
        if os.path.isfile(path):
            return path
    raise AssertionError(f"{including}: \"{name}\" is found in no include folder")


def closure(path: str) -> set:
    seen = set()
    waiting = [path]
    while waiting:
        current = waiting.pop()
        with open(current, encoding="utf-8") as text:
            for name in INCLUDE.findall(text.read()):
                found = resolve(name, current)
                if found not in seen:
                    seen.add(found)
                    waiting.append(found)
    return seen


def is_model_internal(path: str) -> bool:
    model = os.path.join(SOURCE, "src", "fuzzy") + os.sep
    public = os.path.join(SOURCE, "src", "fuzzy", "include") + os.sep
    return path.startswith(model) and not path.startswith(public)


class RuleModesUsePublicHeaders(unittest.TestCase):
    def test_no_rule_mode_reaches_the_models_own_headers(self):
        folder = os.path.join(SOURCE, "src", "console", "rules")
        files = sorted(os.path.join(folder, name) for name in os.listdir(folder))
        self.assertTrue(files)
        for path in files:
            with self.subTest(file=os.path.relpath(path, SOURCE)):
                internal = sorted(os.path.relpath(p, SOURCE) for p in closure(path)
                                  if is_model_internal(p))
                self.assertEqual(internal, [])

    def test_the_check_sees_an_internal_header(self):
        # A file that includes the controller's header directly is caught.
        self.assertTrue(is_model_internal(
            os.path.join(SOURCE, "src", "fuzzy", "rules", "controller.hpp")))
        self.assertTrue(any(is_model_internal(p) for p in closure(
            os.path.join(SOURCE, "src", "console", "command_line.hpp"))))


if __name__ == "__main__":
    SOURCE = sys.argv.pop(1)
    unittest.main()
