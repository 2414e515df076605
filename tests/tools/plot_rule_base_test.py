"""The committed picture of the rule base is exactly what the model draws now."""

import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

TOOL = ""
COMMITTED = ""
SVG = "{http://www.w3.org/2000/svg}"


class RuleBasePicture(unittest.TestCase):
    def draw(self) -> bytes:
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "rule_base.svg")
            subprocess.run([TOOL, path], check=True, timeout=60)
            with open(path, "rb") as drawn:
                return drawn.read()

    def test_committed_picture_matches_the_model(self):
        with open(COMMITTED, "rb") as committed:
            self.assertTrue(committed.read() == self.draw(),
                            f"{COMMITTED} is out of date: regenerate it with "
                            f"plot_rule_base {COMMITTED}")

    def test_picture_labels_every_set_and_each_firing_brake_level(self):
        root = ElementTree.fromstring(self.draw())
        texts = [t.text for t in root.iter(SVG + "text")]
        for label in ["speed_20", "speed_28", "distance_700", "distance_500", "brake_4",
                      "brake_5", "Total_Mui"]:
            self.assertIn(label, texts)
        self.assertEqual([t for t in texts if t.startswith("brake = ")],
                         ["brake = 3", "brake = 4", "brake = 5", "brake = 6"])
        self.assertEqual(len(list(root.iter(SVG + "polyline"))), 6)


if __name__ == "__main__":
    TOOL, COMMITTED = sys.argv.pop(1), sys.argv.pop(1)
    unittest.main(verbosity=2)
