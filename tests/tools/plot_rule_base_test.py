"""The committed pictures of the rule base and of its control surface are exactly what the
model draws now."""

import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

TOOL = ""
COMMITTED = ""
COMMITTED_SURFACE = ""
SVG = "{http://www.w3.org/2000/svg}"


def draw(*args: str) -> bytes:
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "picture.svg")
        subprocess.run([TOOL, *args, path], check=True, timeout=60)
        with open(path, "rb") as drawn:
            return drawn.read()


class RuleBasePicture(unittest.TestCase):
    def test_committed_picture_matches_the_model(self):
        with open(COMMITTED, "rb") as committed:
            self.assertTrue(committed.read() == draw(),
                            f"{COMMITTED} is out of date: regenerate it with "
                            f"plot_rule_base {COMMITTED}")

    def test_picture_labels_every_set_and_each_firing_brake_level(self):
        root = ElementTree.fromstring(draw())
        texts = [t.text for t in root.iter(SVG + "text")]
        for label in ["speed_20", "speed_28", "distance_700", "distance_500", "brake_4",
                      "brake_5", "Total_Mui"]:
            self.assertIn(label, texts)
        self.assertEqual([t for t in texts if t.startswith("brake = ")],
                         ["brake = 3", "brake = 4", "brake = 5", "brake = 6"])
        self.assertEqual(len(list(root.iter(SVG + "polyline"))), 6)


class ControlSurfacePicture(unittest.TestCase):
    def test_committed_picture_matches_the_model(self):
        with open(COMMITTED_SURFACE, "rb") as committed:
            self.assertTrue(committed.read() == draw("--control-surface"),
                            f"{COMMITTED_SURFACE} is out of date: regenerate it with "
                            f"plot_rule_base --control-surface {COMMITTED_SURFACE}")

    def test_cells_cover_the_grid_and_the_scale_spans_the_levels(self):
        root = ElementTree.fromstring(draw("--control-surface"))
        texts = [t.text for t in root.iter(SVG + "text")]
        for label in ["brake", "speed", "distance", "4", "4.25", "4.5", "4.75", "5"]:
            self.assertIn(label, texts)
        cells = [r for r in root.iter(SVG + "rect") if r.get("fill", "").startswith("#")
                 and r.get("height") not in (None, "14") and float(r.get("height")) < 20]
        rows = {}
        for cell in cells:
            rows.setdefault(cell.get("y"), []).append(cell)
        self.assertEqual(len(rows), 41)
        for y, row in rows.items():
            row.sort(key=lambda r: float(r.get("x")))
            # Each row runs from distance 0 to 1000 without a gap or an overlap.
            for left, right in zip(row, row[1:]):
                self.assertAlmostEqual(float(left.get("x")) + float(left.get("width")),
                                       float(right.get("x")), places=6, msg=y)
            self.assertEqual(float(row[0].get("x")), 80.0)
            self.assertAlmostEqual(float(row[-1].get("x")) + float(row[-1].get("width")), 740.0,
                                   places=6)
        fills = {cell.get("fill") for cell in cells}
        self.assertIn("#e4e4e4", fills)  # no rule fires
        self.assertIn("#440154", fills)  # brake 4, rule 1 alone
        self.assertIn("#fde725", fills)  # brake 5, rule 2 alone


if __name__ == "__main__":
    TOOL, COMMITTED, COMMITTED_SURFACE = sys.argv.pop(1), sys.argv.pop(1), sys.argv.pop(1)
    unittest.main(verbosity=2)
