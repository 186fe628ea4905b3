"""Screens larger than the board's 1030 x 785 panel: the away display is black over the whole
screen, a click anywhere on that black is the return, the box keeps its designed drift, and the
board comes back at its designed place and size."""

import time
import unittest

from flows import BOARD_GAP, MAIN_TITLE, memo_box, slot_box
from harness import Desktop, colours, hash_password, wait_for

# (screen width, height, QT_SCALE_FACTOR): 2560 x 1600 at 2 is 1280 x 800 for the program.
SCREENS = [(1280, 800, 1), (1920, 1080, 1), (2560, 1600, 2)]


def scaled(box, f):
    return tuple(v * f for v in box)


def beyond_panel(d, f):
    """The strips right of and below the panel's 1025 x 777 visible pixels, in device pixels."""
    w, h = d.width, d.height
    right = (1025 * f, 0, w - 1025 * f, h)
    bottom = (0, 777 * f, w, h - 777 * f)
    return right, bottom


def board(d, f):
    return wait_for(lambda: d.find(MAIN_TITLE, where=lambda w: (w.width, w.height) ==
                                   (297 * f, 273 * f)), 10, "the board")


class LargeScreens(unittest.TestCase):
    def go_away(self, d, f):
        main = board(d, f)
        x, y, w, h = scaled(slot_box(6), f)
        d.click(main.x + x + w // 2, main.y + y + h // 2)
        wait_for(lambda: memo_box(d) is not None, 10, "the away display")
        for strip in beyond_panel(d, f):
            d.wait_region(strip, colours.BLACK, 5, 0.999, what="black beyond the panel %r" % (strip,))

    def assert_board_back(self, d, f):
        main = wait_for(lambda: d.find(MAIN_TITLE, where=lambda w: (w.width, w.height) ==
                                       (297 * f, 273 * f) and (w.x, w.y) == (204 * f, 123 * f)),
                        10, "the board back at its place")
        gap = scaled(BOARD_GAP, f)
        self.assertTrue(d.region_is((main.x + gap[0], main.y + gap[1], gap[2], gap[3]),
                                    colours.SILVER, 0.9), "the silver board")

    def test_the_whole_screen_is_black_and_every_part_of_it_returns(self):
        for width, height, f in SCREENS:
            with self.subTest(screen=(width, height), scale=f), \
                    Desktop(width, height, env={"QT_SCALE_FACTOR": str(f)}) as d:
                d.start()
                self.go_away(d, f)
                # The box turns at its designed right limit, not at the screen's edge.
                rights = []
                start = time.monotonic()
                while time.monotonic() - start < 6:
                    box = memo_box(d)
                    if box:
                        rights.append(box[0] + box[2])
                    if len(rights) > 2 and rights[-1] < max(rights) - 4 * f:
                        break
                self.assertLess(rights[-1], max(rights), "the box turned back")
                self.assertLessEqual(max(rights), 800 * f)

                right, bottom = beyond_panel(d, f)
                # Far right, the bottom strip, and the corner beyond both.
                for x, y in ((right[0] + right[2] // 2, height // 3),
                             (width // 3, bottom[1] + bottom[3] // 2),
                             (width - 2, height - 2)):
                    d.click(x, y)
                    self.assert_board_back(d, f)
                    self.go_away(d, f)

    def test_under_a_lock_a_click_beyond_the_panel_brings_the_lock_window(self):
        with Desktop(1920, 1080) as d:
            d.write_settings({"PW": {"LOCK": hash_password("Himitsu1")}})
            d.start()
            self.go_away(d, 1)
            d.click(1900, 1060)
            wait_for(lambda: memo_box(d) is None and d.region_is((0, 0, 1920, 1080),
                                                                 colours.BLACK, 0.9),
                     10, "the black lock window")
            self.assertIsNone(d.find(MAIN_TITLE, where=lambda w: w.width == 297))


if __name__ == "__main__":
    unittest.main()
