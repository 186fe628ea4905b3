"""The typical use, step by step, on a real X desktop: start, a destination, the away display,
the return, and the lock with a wrong and then the right password."""

import os
import unittest

from flows import (AWAY_STRIP, BOARD_GAP, DEFAULT_DESTINATIONS, LOCK_CANCEL, LOCK_ENTRY, LOCK_OK,
                   LOCK_PROMPT, MAIN_CLIENT, NOTICE_LINE, PROMPT, caption_ink_width, centre,
                   choose_destination,
                   enter_password, hint_at, leave_away, lock_window, main_window, memo_box, on,
                   outer_origin, slot_box)
from harness import Desktop, colours, hash_password, text_width, wait_for


def prompt_ink(d):
    return d.bounding_box(LOCK_PROMPT, colours.AQUA, tol=60)


class TypicalUse(unittest.TestCase):
    def test_first_start_shows_the_board_with_ten_default_destinations(self):
        with Desktop() as d:
            d.start()
            main = main_window(d)
            self.assertEqual((main.width, main.height), MAIN_CLIENT)
            self.assertTrue(d.region_is(on(main, PROMPT), colours.YELLOW, 0.6),
                            "yellow prompt panel")
            self.assertTrue(d.region_is(on(main, BOARD_GAP), colours.SILVER, 0.95),
                            "silver board")
            self.assertEqual(d.fraction(on(main, NOTICE_LINE), colours.BLUE, 60), 0,
                             "no password notice without a password")
            for n, caption in enumerate(DEFAULT_DESTINATIONS, 1):
                expected = text_width(caption, 16, bold=True)
                self.assertAlmostEqual(caption_ink_width(d, main, n), expected,
                                       delta=4 + 0.1 * expected, msg="caption of button %d" % n)
            stored = d.settings()["MORIVAN"]
            self.assertEqual([stored["Data%d-A" % n] for n in range(1, 11)],
                             DEFAULT_DESTINATIONS)
            self.assertIn("社長室".encode("cp932"), d.settings_bytes())
            self.assertTrue(os.path.isdir(d.marker_dir), "first-start marker")
            # The visible windows: the main window alone.
            self.assertEqual([w.title for w in d.windows()], ["モリバン"])
            # Resting the mouse on a button shows its hint 右クリックで編集.
            hint = hint_at(d, *centre(on(main, slot_box(4))))
            self.assertGreater(hint.width, text_width("右クリックで編集", 12) * 0.8, hint)

    def test_destination_shows_the_away_display_and_a_click_on_black_returns(self):
        with Desktop() as d:
            d.start()
            away = choose_destination(d, 6)  # 会議室
            self.assertEqual((away.x, away.y, away.width, away.height), (0, 0, 800, 600))
            self.assertTrue(d.region_is((0, 0, 800, 600), colours.BLACK, 0.75),
                            "the screen is black around the box")
            box = memo_box(d)
            self.assertAlmostEqual(box[2], 620, delta=6)
            self.assertAlmostEqual(box[3], 135, delta=6)
            # The box drifts one pixel per tick to the right and downwards from its start.
            wait_for(lambda: (memo_box(d) or box)[0] > box[0] + 5 and
                     (memo_box(d) or box)[1] > box[1] + 5, 5, "the box to drift")
            # The destination is in the box, in black 64-pixel text.
            inside = memo_box(d)
            self.assertGreater(d.fraction(inside, colours.BLACK, 60), 0.02, "text in the box")
            # A click on the box itself does not return.
            current = memo_box(d)
            d.click(current[0] + current[2] // 2, current[1] + current[3] // 2)
            wait_for(lambda: memo_box(d) is not None and memo_box(d)[0] != current[0], 5,
                     "the display to go on after a click on the box")
            self.assertIsNone(d.find("モリバン", where=lambda w: w.width == MAIN_CLIENT[0]))

            leave_away(d)
            # The window leaves full screen first and takes its place a moment later.
            main = wait_for(lambda: d.find("モリバン", where=lambda w: outer_origin(w) == (200, 100)),
                            10, "the main window back at 200, 100")
            self.assertEqual((main.width, main.height), MAIN_CLIENT)
            self.assertGreater(main.y - main.frame()[1], 10, "with its title bar: %r" % main)
            wait_for(lambda: d.region_is(on(main, PROMPT), colours.YELLOW, 0.6), 5,
                     "the yellow prompt again")
            self.assertTrue(d.pointer_visible(), "the pointer shows again")
            self.assertTrue(d.region_is(AWAY_STRIP, colours.DESKTOP, 0.99), "no black display")
            self.assertEqual(len(d.windows()), 1, "no lock window without a password")

    def test_pointer_is_hidden_while_away_and_shown_after_the_return(self):
        with Desktop() as d:
            d.write_settings({"PW": {"LOCK": hash_password("Himitsu7")}})
            d.start()
            main = main_window(d)
            self.assertEqual(outer_origin(main), (235, 139), "designed place %r" % main)
            # The mouse rests where the user left it, on the button; the first tick hides it.
            choose_destination(d, 6)
            wait_for(lambda: not d.pointer_visible(), 2, "the pointer hidden on the away display")
            d.move(700, 500)
            self.assertFalse(d.pointer_visible(), "the pointer stays hidden when moved")
            leave_away(d)
            lock_window(d, holding=True)
            wait_for(d.pointer_visible, 2, "the pointer shown on the lock window")
            # CANCEL resumes the away display over the lock: hidden again, at rest.
            d.click(*centre(LOCK_CANCEL))
            wait_for(lambda: memo_box(d) is not None, 10, "the away display after CANCEL")
            wait_for(lambda: not d.pointer_visible(), 2, "the pointer hidden after CANCEL")
            leave_away(d)
            lock_window(d)
            wait_for(d.pointer_visible, 2, "the pointer shown on the lock window again")

    def test_password_stored_at_start_locks_the_return(self):
        with Desktop() as d:
            d.write_settings({"PW": {"LOCK": hash_password("Himitsu7")}})
            d.start()
            main = main_window(d)
            self.assertGreater(d.fraction(on(main, NOTICE_LINE), colours.BLUE, 60), 0.05,
                               "blue notice 画面パスワードが設定されています")
            choose_destination(d, 6)
            leave_away(d)
            lock = lock_window(d, holding=True)
            self.assertEqual((lock.x, lock.y), (0, 0))
            self.assertIsNone(d.find("モリバン"), "the main window stays hidden")
            d.wait_region(LOCK_ENTRY, colours.YELLOW, at_least=0.8, what="yellow entry field")
            self.assertTrue(d.region_is((600, 350, 200, 250), colours.BLACK, 0.99),
                            "the lock window is black")
            self.assertTrue(d.pointer_visible())
            please = prompt_ink(d)
            self.assertIsNotNone(please, "aqua prompt 画面パスワードをどうぞ")
            scale = please[2] / text_width("画面パスワードをどうぞ", 21, bold=True)

            # A wrong password (differing in letter case only) beeps and says so.
            bells = d.bells()
            d.click(*centre(LOCK_ENTRY))
            d.type_text("himitsu7")
            wait_for(lambda: d.fraction(LOCK_ENTRY, colours.BLACK, 60) > 0.01, 5,
                     "asterisks in the entry field")
            d.click(*centre(LOCK_OK))
            wait_for(lambda: d.bells() > bells, 5, "a beep for the wrong password")
            wrong = wait_for(lambda: (prompt_ink(d) or please)[2] != please[2] and prompt_ink(d),
                             5, "the prompt to change")
            self.assertAlmostEqual(wrong[2], scale * text_width("パスワードが不正です", 21, True),
                                   delta=4, msg="prompt パスワードが不正です")
            self.assertLess(d.fraction(LOCK_ENTRY, colours.BLACK, 60), 0.001, "entry emptied")
            self.assertIsNone(d.find("モリバン"))

            # CANCEL resumes the away display over the lock; its return shows the lock again.
            d.click(*centre(LOCK_CANCEL))
            wait_for(lambda: memo_box(d) is not None, 10, "the away display after CANCEL")
            leave_away(d)
            lock_window(d)
            wait_for(lambda: memo_box(d) is None, 10, "the away display to end")
            again = wait_for(lambda: prompt_ink(d), 5, "the prompt")
            self.assertEqual(again[2], please[2], "prompt 画面パスワードをどうぞ again")

            # The right password opens the board.
            bells = d.bells()
            enter_password(d, "Himitsu7")
            main = wait_for(lambda: d.find("モリバン", where=lambda w: outer_origin(w) == (200, 100)),
                            10, "the main window at 200, 100 after the password")
            self.assertEqual((main.width, main.height), MAIN_CLIENT)
            wait_for(lambda: d.find(where=lambda w: (w.width, w.height) == (800, 600)) is None,
                     5, "the lock window to go")
            self.assertEqual(d.bells(), bells, "no beep for the right password")
            self.assertTrue(d.pointer_visible())


if __name__ == "__main__":
    unittest.main()
