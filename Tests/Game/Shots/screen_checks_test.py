#!/usr/bin/env python3
"""The gallery script's screen checks on small made-up screens: the contrast ratio against values
worked out by hand from the relative-luminance formula, overlapping and touching controls, texts
past their box or the screen, a PNG written and read back pixel for pixel, and the frames a visit's
steps land on in its input script."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "Tools"))
import shots  # noqa: E402


def screen_png(folder, width, height, fill, patches=()):
    """A PNG of one colour with rectangles (x, y, w, h, colour) painted on it, top row first."""
    rows = [bytearray(bytes(fill) * width) for _ in range(height)]
    for x, y, w, h, colour in patches:
        for py in range(y, y + h):
            rows[py][3 * x:3 * (x + w)] = bytes(colour) * w
    path = os.path.join(folder, "screen.png")
    shots.write_png(path, width, height, rows)
    return path


def layout(width, height, controls=(), texts=()):
    return {"tick": 0, "frame": 1, "width": width, "height": height,
            "controls": [{"rect": r, "name": n} for n, r in controls],
            "texts": [{"rect": r, "box": b, "colour": c, "name": n} for n, r, b, c in texts]}


class Contrast(unittest.TestCase):
    def test_ratios_by_the_formula(self):
        # White on black is (1 + 0.05) / (0 + 0.05); #777777 on white is the classic 4.48:1 that
        # just fails; #767676 just passes.
        cases = [((255, 255, 255), (0, 0, 0), 21.0), ((0x77,) * 3, (255, 255, 255), 4.48),
                 ((0x76,) * 3, (255, 255, 255), 4.54), ((255, 0, 0), (255, 255, 255), 4.0),
                 ((10, 20, 30), (10, 20, 30), 1.0)]
        for ink, backing, expected in cases:
            with self.subTest(ink=ink, backing=backing):
                self.assertAlmostEqual(expected, shots.contrast(ink, backing), delta=0.01)
                self.assertAlmostEqual(shots.contrast(backing, ink), shots.contrast(ink, backing))


class Screens(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="screen-checks-")

    def test_png_round_trip(self):
        path = screen_png(self.folder, 7, 5, (1, 2, 3), [(2, 1, 3, 2, (200, 100, 50))])
        width, height, rows = shots.read_png(path)
        self.assertEqual((7, 5), (width, height))
        self.assertEqual(bytes((200, 100, 50)), bytes(rows[1][6:9]))
        self.assertEqual(bytes((1, 2, 3)), bytes(rows[0][6:9]))
        self.assertEqual(bytes((1, 2, 3)), bytes(rows[3][6:9]))

    def test_a_clean_screen_has_no_fault(self):
        # Dark text on a light button, inside its box and the screen; two controls side by side
        # that share an edge.
        png = screen_png(self.folder, 100, 60, (30, 30, 30), [(10, 10, 40, 20, (240, 240, 230)),
                                                              (16, 16, 8, 5, (20, 20, 20))])
        screen = layout(100, 60, controls=[("A", (10, 10, 40, 20)), ("B", (50, 10, 40, 20))],
                        texts=[("A", (14, 14, 20, 10), (10, 10, 40, 20), (0.08, 0.08, 0.08, 1))])
        self.assertEqual([], shots.check_screen("clean", screen, png))

    def test_each_fault_is_named(self):
        # White text on cream (1.1:1), a text past its box and past the screen's right edge, and
        # two controls that overlap by 10 pixels.
        png = screen_png(self.folder, 100, 60, (250, 240, 215), [(75, 42, 10, 5, (255, 255, 255))])
        screen = layout(100, 60, controls=[("PLAY", (10, 10, 40, 20)), ("QUIT", (40, 20, 40, 20))],
                        texts=[("NOTICE", (70, 40, 40, 10), (70, 40, 30, 10), (1, 1, 1, 1))])
        faults = shots.check_screen("faulty", screen, png)
        self.assertEqual(4, len(faults), faults)
        self.assertTrue(any("'PLAY'" in f and "'QUIT'" in f and "overlap" in f for f in faults), faults)
        self.assertTrue(any("past its box" in f for f in faults), faults)
        self.assertTrue(any("past the screen" in f for f in faults), faults)
        self.assertTrue(any("contrast 1.1" in f for f in faults), faults)

    def test_a_faded_text_is_not_judged(self):
        png = screen_png(self.folder, 40, 20, (255, 255, 255))
        screen = layout(40, 20, texts=[("gone", (30, 5, 30, 5), (0, 0, 40, 20), (1, 1, 1, 0))])
        self.assertEqual([], shots.check_screen("faded", screen, png))

    def test_a_text_of_unknown_colour_is_read_from_its_pixels(self):
        png = screen_png(self.folder, 40, 20, (255, 255, 255), [(5, 5, 6, 4, (0xee, 0xee, 0xee))])
        screen = layout(40, 20, texts=[("pale", (2, 2, 20, 10), (0, 0, 40, 20), None)])
        faults = shots.check_screen("pale", screen, png)
        self.assertEqual(1, len(faults), faults)
        self.assertIn("contrast 1.1", faults[0])


class Report(unittest.TestCase):
    def test_the_last_frame_is_read(self):
        folder = tempfile.mkdtemp(prefix="screen-report-")
        path = os.path.join(folder, "layout.txt")
        with open(path, "w") as f:
            f.write("frame 3 6 800 600\ncontrol 1 2 3 4 Old\n"
                    "frame 9 12 800 600\ncontrol 10.5 20 30 40 PLAY LEVEL\n"
                    "text 1 2 3 4 0 0 800 600 - - - - two\\nlines\n"
                    "text 5 6 7 8 5 6 70 80 1.000 0.500 0.000 1.000 ok\n")
        frame = shots.read_layout(path)
        self.assertEqual((9, 12, 800, 600), (frame["tick"], frame["frame"], frame["width"], frame["height"]))
        self.assertEqual([{"rect": (10.5, 20.0, 30.0, 40.0), "name": "PLAY LEVEL"}], frame["controls"])
        self.assertIsNone(frame["texts"][0]["colour"])
        self.assertEqual((1.0, 0.5, 0.0, 1.0), frame["texts"][1]["colour"])
        self.assertEqual((5.0, 6.0, 70.0, 80.0), frame["texts"][1]["box"])


class Visits(unittest.TestCase):
    def test_steps_land_on_their_frames_in_each_profiles_way(self):
        # A tap on the frame after a wait, a key down and up over two frames, a finger (the mouse
        # on the desktop) held from the frame after the wait for its frames, placed on the screen
        # from its top left.
        visit = shots.Visit("v", shots.MENU, [("wait", 10), ("tap", "PLAY LEVEL"), ("key", 27), ("hold", 0.5, 0.25, 5),
                                              ("wait", 3)])
        lines, frames = shots.input_script(visit, "ipad")
        self.assertEqual(["11 tap PLAY LEVEL", "13 key down 27", "14 key up 27", "15 touch 2 began 1024 1152",
                          "19 touch 2 ended 1024 1152"], lines)
        self.assertEqual(22, frames)
        lines, frames = shots.input_script(visit, "desktop")
        self.assertEqual(["11 tap PLAY LEVEL", "13 key down 27", "14 key up 27", "15 pointer move 640 540",
                          "15 pointer down 0 640 540", "19 pointer up 0 640 540"], lines)
        self.assertEqual(22, frames)


if __name__ == "__main__":
    unittest.main()
