"""A HiDPI screen (QT_SCALE_FACTOR=2 on a 1600 x 1200 screen) shows the windows scaled, not
tiny: the designed sizes double in device pixels."""

import unittest

from flows import NOTICE_TITLE, PROMPT, QUESTION_BUTTON, main_window, memo_box, slot_box
from harness import Desktop, colours, wait_for


def scaled(box, factor=2):
    return tuple(v * factor for v in box)


class HiDpi(unittest.TestCase):
    def test_windows_are_drawn_at_twice_their_designed_size(self):
        with Desktop(1600, 1200, env={"QT_SCALE_FACTOR": "2"}) as d:
            d.start()
            main = main_window(d)
            self.assertEqual((main.width, main.height), (594, 546))
            # The yellow prompt fills its doubled place.
            prompt = scaled(PROMPT)
            self.assertTrue(d.region_is((main.x + prompt[0], main.y + prompt[1],
                                         prompt[2], prompt[3]), colours.YELLOW, 0.6))
            question = scaled(QUESTION_BUTTON)
            d.click(main.x + question[0] + question[2] // 2,
                    main.y + question[1] + question[3] // 2)
            menu = d.window(NOTICE_TITLE)
            self.assertEqual((menu.width, menu.height), (370, 390))
            d.close(menu)
            wait_for(lambda: d.find(menu.title) is None, 5, "the notice menu to close")

            # The away display covers the whole screen; the box is 1240 x 270 device pixels.
            slot = scaled(slot_box(6))
            d.click(main.x + slot[0] + slot[2] // 2, main.y + slot[1] + slot[3] // 2)
            strip = (1597, 0, 3, 1200)
            wait_for(lambda: d.region_is(strip, colours.BLACK, 0.99) and memo_box(d), 10,
                     "the away display")
            box = memo_box(d)
            self.assertAlmostEqual(box[2], 1240, delta=12)
            self.assertAlmostEqual(box[3], 270, delta=12)
            d.click(1598, 600)
            main = wait_for(lambda: d.find("モリバン", where=lambda w: w.width < 1600), 10,
                            "the main window back")
            self.assertEqual((main.width, main.height), (594, 546))

if __name__ == "__main__":
    unittest.main()
