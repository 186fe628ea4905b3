"""The away-and-return cycle on a real X desktop, with and without a screen password stored at
start: the black screen with the drifting aqua box, the hidden pointer, the return to 200, 100,
and the lock window that refuses a wrong entry and lets the right one through."""

import unittest

from harness import Desktop, colours, hash_password, wait_for

TITLE = "モリバン"
SCREEN = (0, 0, 800, 600)
STRIP = (797, 0, 3, 600)         # right of x = 796: the box never reaches it
LOCK_ENTRY = (224, 224, 257, 41)  # the lock window's entry field, at its designed place
LOCK_OK = (368, 272, 88, 33)
LOCK_CANCEL = (248, 272, 89, 33)


def centre(box):
    return (box[0] + box[2] // 2, box[1] + box[3] // 2)


def slot_centre(window, n):
    # Buttons lie on Panel1 at 24 or 165, 100 + 28 * row; Panel1 sits at -5, -8.
    left = (24 if n % 2 else 165) - 5
    top = 100 + 28 * ((n - 1) // 2) - 8
    return (window.x + left + 60, window.y + top + 12)


def aqua_box(d):
    box = d.bounding_box(SCREEN, colours.AQUA, tol=8)
    return box if box and box[2] >= 500 and box[3] >= 100 else None


def away_showing(d):
    return d.region_is(STRIP, colours.BLACK, 0.99) and aqua_box(d) is not None


def is_board(w):
    return (w.width, w.height) == (297, 273)


def board(d):
    return d.window(TITLE, where=is_board)


class AwayCycle(unittest.TestCase):
    def go_away(self, d, slot):
        main = board(d)
        d.click(*slot_centre(main, slot))
        wait_for(lambda: away_showing(d), 10, "the black away display with the aqua box")

    def assert_drifting_without_pointer(self, d):
        first = aqua_box(d)
        wait_for(lambda: (aqua_box(d) or first)[0] != first[0]
                 and (aqua_box(d) or first)[1] != first[1], 5, "the box to drift")
        self.assertGreater(d.fraction(SCREEN, colours.BLACK), 0.6, "the screen is black")
        wait_for(lambda: not d.pointer_visible(), 5, "the pointer hidden where it was")
        for x, y in ((400, 300), (10, 590), (790, 10)):
            d.move(x, y)
            wait_for(lambda: not d.pointer_visible(), 5, "the pointer hidden at %d, %d" % (x, y))

    def assert_board_back(self, d):
        # Outer 200, 100 with the fixed frame metrics (4 pixels each side, a 19-pixel caption)
        # puts the client area at 204, 123, whatever frame the window manager draws. The window
        # leaves full screen first and is placed a moment later, so wait for the place.
        def placed():
            w = d.find(TITLE, where=is_board)
            return w is not None and (w.x, w.y) == (204, 123)
        wait_for(placed, 10, "the board back at 200, 100")
        main = board(d)
        d.move(main.x + 150, main.y + 260)
        wait_for(lambda: d.pointer_visible(), 5, "the pointer to show again")
        self.assertTrue(d.region_is((main.x + 141, main.y + 95, 17, 140), colours.SILVER, 0.9),
                        "the silver board")

    def test_without_a_password_the_click_on_black_returns_to_the_board(self):
        with Desktop() as d:
            d.start()
            self.go_away(d, 6)
            self.assert_drifting_without_pointer(d)
            d.click(STRIP[0] + 1, 300)
            self.assert_board_back(d)
            # A second away display starts from where the return put the memo.
            self.go_away(d, 2)
            self.assert_drifting_without_pointer(d)
            d.click(STRIP[0] + 1, 300)
            self.assert_board_back(d)

    def test_quick_returns_each_bring_the_framed_board_back(self):
        # The return hides the full-screen window and shows it again at once: each time it must
        # come back out of full screen, in the window manager's frame, at its place.
        with Desktop() as d:
            d.start()
            for slot in (6, 1, 6, 4, 6, 9):
                self.go_away(d, slot)
                d.click(STRIP[0] + 1, 300)
                main = wait_for(lambda: d.find(TITLE, where=lambda w: is_board(w) and
                                               (w.x, w.y) == (204, 123)),
                                10, "the board back at 200, 100 after slot %d" % slot)
                wait_for(lambda: main.frame()[2] > main.width and main.frame()[3] > main.height,
                         5, "the window manager's frame around the board after slot %d" % slot)

    def test_with_a_password_the_lock_window_wants_it(self):
        with Desktop() as d:
            d.write_settings({"PW": {"LOCK": hash_password("Himitsu1")}})
            d.start()
            # The file was written before the first start: the seeding puts the defaults in.
            self.go_away(d, 3)
            self.assert_drifting_without_pointer(d)
            d.click(STRIP[0] + 1, 300)
            wait_for(lambda: d.region_is(SCREEN, colours.BLACK, 0.7)
                     and aqua_box(d) is None, 10, "the black lock window")
            self.assertIsNone(d.find(TITLE, where=is_board), "the board stays hidden")
            wait_for(lambda: d.pointer_visible(), 5, "the pointer over the lock window")

            bells = d.bells()
            d.click(*centre(LOCK_ENTRY))
            d.type_text("himitsu1")
            d.click(*centre(LOCK_OK))
            wait_for(lambda: d.bells() > bells, 5, "the bell for a wrong entry")
            self.assertIsNone(d.find(TITLE, where=is_board), "a wrong entry does not open the lock")

            # CANCEL: the away display again over the lock; a click on it brings the lock back.
            d.click(*centre(LOCK_CANCEL))
            wait_for(lambda: away_showing(d), 10, "the away display over the lock")
            d.click(STRIP[0] + 1, 300)
            wait_for(lambda: aqua_box(d) is None, 5, "the lock window again")
            self.assertIsNone(d.find(TITLE, where=is_board))

            d.click(*centre(LOCK_ENTRY))
            d.type_text("Himitsu1")
            d.click(*centre(LOCK_OK))
            self.assert_board_back(d)
            self.assertEqual(d.bells(), bells + 1)


if __name__ == "__main__":
    unittest.main()
