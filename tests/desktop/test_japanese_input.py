"""Japanese typed on a real X desktop reaches the destination memo and is stored in CP932."""

import unittest

from flows import PROMPT, choose_destination, click_in, edit_slot, leave_away, main_window, \
    memo_box, on, slot_box
from harness import Desktop, colours, text_width, wait_for

# Kanji, hiragana, katakana, half-width katakana, full-width digits and letters: a destination
# that fits the memo's first line, and a note.
DESTINATION = "第２会議室ﾃｽﾄ"
NOTE = "内線１２３４ですＡ"


def caption_width(d, main):
    x, y, w, h = on(main, slot_box(3))
    ink = d.bounding_box((x + 4, y + 4, w - 8, h - 8), colours.BLACK, tol=90)
    return ink[2] if ink else 0


class JapaneseInput(unittest.TestCase):
    def test_typed_japanese_is_saved_in_cp932_and_shown_after_a_restart(self):
        with Desktop() as d:
            d.start()
            main = main_window(d)
            edit_slot(d, 3)
            # The edit face: the aqua memo in the place of the yellow prompt, the button red.
            d.wait_region(on(main, PROMPT), colours.AQUA, at_least=0.5, what="the memo shown")
            wait_for(lambda: d.fraction(on(main, slot_box(3)), colours.RED, 60) > 0.02, 5,
                     "the red 登録 button")
            d.key("ctrl+a", "Delete")
            d.type_text(DESTINATION + "\n" + NOTE)
            click_in(d, main, slot_box(3))
            d.wait_region(on(main, PROMPT), colours.YELLOW, at_least=0.5, what="the prompt back")

            raw = d.settings_bytes()
            self.assertIn(b"Data3-A=" + DESTINATION.encode("cp932") + b"\r\n", raw)
            self.assertIn(b"Data3-B=" + NOTE.encode("cp932") + b"\r\n", raw)
            stored = d.settings()["MORIVAN"]
            self.assertEqual((stored["Data3-A"], stored["Data3-B"]), (DESTINATION, NOTE))
            self.assertEqual(d.fraction(on(main, slot_box(3)), colours.RED, 60), 0,
                             "the caption is black again")
            expected = text_width(DESTINATION, 16, bold=True)
            self.assertAlmostEqual(caption_width(d, main), expected, delta=4 + 0.1 * expected,
                                   msg="the button shows the new destination")

            # The away display shows it, and after a restart the button does as well.
            choose_destination(d, 3)
            self.assertIsNotNone(memo_box(d))
            leave_away(d)
            main_window(d)
            d.restart()
            main = main_window(d)
            self.assertAlmostEqual(caption_width(d, main), expected, delta=4 + 0.1 * expected,
                                   msg="the saved caption after a restart")


if __name__ == "__main__":
    unittest.main()
