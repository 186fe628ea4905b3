"""The lock holds when the settings file fails it: a file deleted or emptied while the screen is
locked (a sync tool, a clean-up script) leaves the lock window alone, and a first start that
cannot seed still locks with the password the file holds."""

import os
import unittest

from flows import (LOCK_CANCEL, MAIN_TITLE, NOTICE_LINE, away_showing, centre,
                   choose_destination, enter_password, leave_away, lock_window, memo_box, on)
from harness import Desktop, colours, hash_password, wait_for

PASSWORD = "Himitsu3"
BOARD_CLIENT = (297, 273)


def delete(path):
    os.remove(path)


def empty(path):
    open(path, "wb").close()


def read_only(d):
    os.chmod(d.settings_path, 0o444)


def marker_folder_is_a_file(d):
    # Root writes into a read-only folder, so a file stands where the folder would be made.
    with open(d.marker_dir, "w") as f:
        f.write("x")


class LockSettingsFaults(unittest.TestCase):
    def assert_locked_alone(self, d):
        """After a click on the black: the lock window, no away display, no board."""
        lock_window(d, holding=True)
        wait_for(lambda: memo_box(d) is None, 10, "the away display to give way to the lock")
        d.settle()
        self.assertIsNone(d.find(MAIN_TITLE), "the board stays hidden behind the lock")
        self.assertGreater(d.fraction((0, 0, d.width, d.height), colours.BLACK), 0.7,
                           "the black lock window covers the screen")

    def assert_opens_with_the_password(self, d):
        enter_password(d, PASSWORD)
        wait_for(lambda: d.find(MAIN_TITLE, where=lambda w: (w.width, w.height) == BOARD_CLIENT),
                 10, "the board back after the right password")

    def test_settings_file_lost_while_locked(self):
        for name, lose in (("deleted", delete), ("emptied", empty)):
            with self.subTest(name), Desktop() as d:
                d.write_settings({"PW": {"LOCK": hash_password(PASSWORD)}})
                d.start()
                choose_destination(d, 3)
                leave_away(d)
                self.assert_locked_alone(d)
                d.click(*centre(LOCK_CANCEL))
                wait_for(lambda: away_showing(d), 10, "the away display over the lock")

                lose(d.settings_path)
                leave_away(d)
                self.assert_locked_alone(d)
                self.assert_opens_with_the_password(d)

    def test_failed_first_start_seeding_still_locks(self):
        for name, block in (("read-only settings file", read_only),
                            ("marker folder unusable", marker_folder_is_a_file)):
            with self.subTest(name), Desktop() as d:
                d.write_settings({"MORIVAN": {"Data3-A": "会議室"},
                                  "PW": {"LOCK": hash_password(PASSWORD)}})
                block(d)
                d.start(wait=False)
                # The error box comes first, titled as the program; the board is not up yet.
                box = d.window(MAIN_TITLE, timeout=15)
                self.assertNotEqual((box.width, box.height), BOARD_CLIENT, "the error box")
                d.activate(box)
                d.key("Return")
                main = wait_for(lambda: d.find(MAIN_TITLE, where=lambda w: (w.width, w.height)
                                               == BOARD_CLIENT), 10, "the board after the box")
                wait_for(lambda: d.bounding_box(on(main, NOTICE_LINE), colours.BLUE, tol=40),
                         5, "the blue notice of a stored password")

                choose_destination(d, 3)
                leave_away(d)
                self.assert_locked_alone(d)
                self.assert_opens_with_the_password(d)


if __name__ == "__main__":
    unittest.main()
