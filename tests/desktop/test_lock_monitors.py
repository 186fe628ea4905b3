"""The away display and the lock on a desk with two monitors side by side (800 x 600 each):
the away display is black on both, its box drifting on the main window's monitor, and a click
on the black of either returns; under the lock, the second monitor is black and takes no input,
and a monitor added meanwhile is covered at once."""

import unittest

from flows import (COVER_TITLE, LOCK_CANCEL, LOCK_ENTRY, LOCK_OK, away_showing, centre, choose_destination,
                   click_in, covers, leave_away, lock_window, main_window, memo_box, on, slot_box)
from harness import Desktop, colours, wait_for
from test_lock_holds import PASSWORD, OtherClient, Xterm, start_locked, unlock

SECOND = (800, 0, 800, 600)  # the second monitor, right of the first
FIRST = (0, 0, 800, 600)
SMALL_MODE = ["640x480_60", "23.75", "640", "664", "720", "800", "480", "483", "487", "500",
              "-hsync", "+vsync"]


def second_monitor_black(d):
    return d.region_is(SECOND, colours.BLACK, 0.999)


class TwoMonitors(unittest.TestCase):
    def test_away_display_is_black_on_both_and_a_click_on_either_returns(self):
        with Desktop(monitors=2) as d:
            d.start()
            main_window(d)
            self.assertFalse(second_monitor_black(d), "the desktop shows there before")
            choose_destination(d, 6)
            wait_for(lambda: second_monitor_black(d), 5, "the second monitor black")
            self.assertEqual(covers(d), [SECOND], "one cover, over the other monitor")
            # The box drifts on the first monitor, nothing of it on the second.
            first = memo_box(d)
            wait_for(lambda: memo_box(d) not in (None, first), 5, "the box to drift")
            self.assertEqual(d.fraction(SECOND, colours.AQUA, 8), 0)
            self.assertTrue(d.region_is((797, 0, 3, 600), colours.BLACK, 0.99))
            # A click on the second monitor's black is the return.
            d.click(1200, 300)
            main_window(d)
            wait_for(lambda: covers(d) == [], 5, "the cover gone with the away display")
            self.assertFalse(second_monitor_black(d))
            # And the first monitor's black returns as before.
            choose_destination(d, 6)
            wait_for(lambda: second_monitor_black(d), 5, "the second monitor black again")
            leave_away(d)
            main_window(d)

    def test_under_the_lock_the_second_monitor_is_black_and_takes_nothing(self):
        with Desktop(monitors=2) as d:
            start_locked(d)
            with Xterm(d, "40x5+900+100") as xterm, OtherClient(d.display) as other:
                xterm.take_a_first_line()
                choose_destination(d, 6)
                wait_for(lambda: other.can_grab() == (False, False), 5, "the hold")
                wait_for(lambda: second_monitor_black(d), 5, "the second monitor black")
                d.type_text("away\n")
                # A click on the xterm's place is a click on the black: the lock comes up.
                d.click(xterm.window.x + 40, xterm.window.y + 30)
                lock = lock_window(d, holding=True)
                self.assertEqual(lock.box, FIRST, "the lock window on the board's monitor")
                self.assertTrue(second_monitor_black(d), "the second monitor stays black")
                for at in ((xterm.window.x + 40, xterm.window.y + 30), (1500, 500)):
                    d.click(*at)
                    d.click(*at, button=2)
                d.type_text("lock\n")
                d.key("alt+Tab")
                self.assertTrue(lock.refresh().viewable, "clicks on the black change nothing")
                self.assertIsNone(d.find("モリバン"), "the board stays hidden")
                self.assertTrue(second_monitor_black(d))
                self.assertEqual(other.can_grab(), (False, False))

                unlock(d)  # the typing went to the lock's entry field
                wait_for(lambda: not second_monitor_black(d), 5, "the second monitor free")
                self.assertEqual(xterm.lines_after_a_last_one(), "before\nafter\n")

    def test_on_the_board_moved_to_the_second_monitor_the_box_drifts_there(self):
        for locked in (False, True):
            with self.subTest(locked=locked), Desktop(monitors=2) as d:
                if locked:
                    start_locked(d)
                else:
                    d.start()
                board = main_window(d)
                d._run(["xdotool", "windowmove", str(board.id), "1000", "100"])
                wait_for(lambda: main_window(d).refresh().x >= 800, 5, "the board moved")
                click_in(d, main_window(d), slot_box(6))
                wait_for(lambda: d.bounding_box(SECOND, colours.AQUA, tol=8) is not None, 5,
                         "the box on the second monitor")
                self.assertTrue(d.region_is(FIRST, colours.BLACK, 0.999), "the first is black")
                self.assertIn(FIRST, covers(d))
                d.click(400, 300)  # the first monitor's black
                if locked:
                    lock = lock_window(d, holding=True)
                    self.assertEqual(lock.box, SECOND, "the lock where the board was")
                    self.assertTrue(d.region_is(FIRST, colours.BLACK, 0.999))
                    d.click(*centre(on(lock, LOCK_ENTRY)))
                    d.type_text(PASSWORD)
                    d.click(*centre(on(lock, LOCK_OK)))
                    main_window(d)
                else:
                    main_window(d)

    def test_the_covers_are_made_ahead_and_show_only_with_the_hold(self):
        # Soon after the start the program has made a cover for each monitor, unmapped, so that
        # the first hold only maps them; until then the desk shows as it was.
        with Desktop(monitors=2) as d:
            start_locked(d)
            main_window(d)

            def made_ahead():
                return sorted(w.id for w in d.windows(visible=False)
                              if w.title == COVER_TITLE and not w.viewable)

            ahead = wait_for(lambda: len(made_ahead()) == 2 and made_ahead(), 5,
                             "a cover made ahead for each monitor")
            self.assertEqual(covers(d), [], "none shows")
            self.assertFalse(second_monitor_black(d), "the desktop shows on the second monitor")
            choose_destination(d, 6)
            shown = sorted(w.id for w in d.windows() if w.title == COVER_TITLE)
            self.assertEqual(shown, ahead, "the hold shows the covers made ahead")
            self.assertTrue(second_monitor_black(d))
            leave_away(d)
            lock_window(d, holding=True)
            unlock(d)
            wait_for(lambda: not second_monitor_black(d), 5, "the second monitor free")

    def test_a_monitor_added_while_locked_is_covered_at_once(self):
        with Desktop(monitors=2) as d:
            d.remove_monitor()
            start_locked(d)
            choose_destination(d, 6)
            leave_away(d)
            lock_window(d, holding=True)
            d.add_monitor()
            wait_for(lambda: second_monitor_black(d), 2, "the added monitor covered")
            self.assertIn(SECOND, covers(d))
            # A new resolution of the second monitor: its cover follows.
            d._run(["xrandr", "--newmode"] + SMALL_MODE)
            d._run(["xrandr", "--addmode", "DUMMY1", SMALL_MODE[0]])
            d._run(["xrandr", "--output", "DUMMY1", "--mode", SMALL_MODE[0]])
            wait_for(lambda: (800, 0, 640, 480) in covers(d), 5, "the cover resized")
            d._run(["xrandr", "--output", "DUMMY1", "--mode", "800x600_60"])
            wait_for(lambda: SECOND in covers(d), 5, "the cover back to its size")
            wait_for(lambda: second_monitor_black(d), 2, "the second monitor black")
            # CANCEL brings the away display back over both, and the lock over both again.
            d.click(*centre(LOCK_CANCEL))
            wait_for(lambda: away_showing(d), 10, "the away display")
            self.assertTrue(second_monitor_black(d))
            d.remove_monitor()
            wait_for(lambda: covers(d) == [FIRST] or covers(d) == [], 5,
                     "the cover of the removed monitor gone")
            leave_away(d)
            lock_window(d, holding=True)
            unlock(d)


if __name__ == "__main__":
    unittest.main()
