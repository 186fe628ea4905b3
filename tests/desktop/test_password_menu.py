"""The screen password through the notice menu on a real X desktop: set it, a restart shows the
notice and locks, change it, clear it."""

import unittest

from flows import (DLG_CHANGE, DLG_ENTRY, DLG_NOTE, DLG_OK, MAIN_TITLE, NOTICE_LINE,
                   PASSWORD_TITLE, choose_destination, click_in, enter_password, leave_away,
                   lock_window, main_window, on, open_password_dialog)
from harness import Desktop, colours, hash_password, wait_for

SET, CHANGE = 0, 1


def stored_lock(d):
    return d.settings().get("PW", {}).get("LOCK", "")


def notice_shown(d):
    return d.fraction(on(main_window(d), NOTICE_LINE), colours.BLUE, 60) > 0.05


def dialog_gone(d):
    wait_for(lambda: d.find(PASSWORD_TITLE) is None, 5, "the password dialog to close")


def type_into_dialog(d, dlg, text):
    click_in(d, dlg, DLG_ENTRY)
    if text:
        d.type_text(text)


def change_password(d, current, new):
    dlg = open_password_dialog(d, CHANGE)
    # Verify look: the change button is there but greyed, not red.
    wait_for(lambda: d.fraction(on(dlg, DLG_CHANGE), colours.RED, 60) == 0, 5, "greyed button")
    type_into_dialog(d, dlg, current)
    click_in(d, dlg, DLG_OK)
    wait_for(lambda: d.fraction(on(dlg, DLG_CHANGE), colours.RED, 60) > 0.02, 5,
             "the red 解除・変更 button after the right current password")
    type_into_dialog(d, dlg, new)
    click_in(d, dlg, DLG_CHANGE)
    dialog_gone(d)


def assert_locks_with(test, d, refused, accepted):
    choose_destination(d, 1)
    leave_away(d)
    lock_window(d)
    test.assertIsNone(d.find("モリバン"))
    for wrong in refused:
        bells = d.bells()
        enter_password(d, wrong)
        wait_for(lambda: d.bells() > bells, 5, "a beep for %r" % wrong)
        test.assertIsNone(d.find("モリバン"), "%r must not open the lock" % wrong)
    enter_password(d, accepted)
    wait_for(lambda: d.find("モリバン"), 10, "the board after %r" % accepted)


def assert_no_lock(test, d):
    choose_destination(d, 1)
    leave_away(d)
    # The away display is the board itself, full screen until it is back at its size.
    wait_for(lambda: d.find(MAIN_TITLE, where=lambda w: (w.width, w.height) != (800, 600)), 10,
             "the board back at its size")
    test.assertIsNone(d.find(where=lambda w: (w.width, w.height) == (800, 600)),
                      "no lock window")


class PasswordThroughNoticeMenu(unittest.TestCase):
    def test_set_takes_effect_at_the_next_start(self):
        with Desktop() as d:
            d.start()
            dlg = open_password_dialog(d, SET)
            self.assertEqual((dlg.width, dlg.height), (244, 157))
            self.assertGreater(d.fraction(on(dlg, DLG_NOTE), colours.RED, 60), 0.03,
                               "the red note about the next start")
            type_into_dialog(d, dlg, "Tsukue42")
            wait_for(lambda: d.fraction(on(dlg, DLG_ENTRY), colours.BLACK, 60) > 0.01, 5,
                     "asterisks in the entry field")
            click_in(d, dlg, DLG_OK)
            dialog_gone(d)
            lock = stored_lock(d)
            self.assertTrue(lock.startswith("$argon2id$"), lock)
            self.assertNotIn(b"Tsukue42", d.settings_bytes())
            # Set during the run: no notice and no lock until the next start.
            self.assertFalse(notice_shown(d))
            assert_no_lock(self, d)

            d.restart()
            self.assertTrue(notice_shown(d), "blue notice after the restart")
            assert_locks_with(self, d, refused=["tsukue42", ""], accepted="Tsukue42")

    def test_change_needs_the_current_password_and_locks_with_the_new_one_after_restart(self):
        with Desktop() as d:
            d.write_settings({"PW": {"LOCK": hash_password("alpha1")}})
            d.start()
            before = stored_lock(d)
            # A wrong current password keeps the change button away and stores nothing.
            dlg = open_password_dialog(d, CHANGE)
            type_into_dialog(d, dlg, "alpha2")
            click_in(d, dlg, DLG_OK)
            d.settle()
            self.assertEqual(d.fraction(on(dlg, DLG_CHANGE), colours.RED, 60), 0)
            self.assertIsNotNone(d.find(PASSWORD_TITLE), "the dialog stays for another try")
            self.assertEqual(stored_lock(d), before)

            change_password(d, "alpha1", "beta22")
            after = stored_lock(d)
            self.assertTrue(after.startswith("$argon2id$") and after != before, after)
            # Until the next start the lock still wants the password stored at start.
            assert_locks_with(self, d, refused=["beta22"], accepted="alpha1")

            d.restart()
            self.assertTrue(notice_shown(d))
            assert_locks_with(self, d, refused=["alpha1"], accepted="beta22")

    def test_clear_leaves_no_notice_and_no_lock_after_restart(self):
        with Desktop() as d:
            d.write_settings({"PW": {"LOCK": hash_password("gamma3")}})
            d.start()
            change_password(d, "gamma3", "")
            self.assertEqual(stored_lock(d), "")
            self.assertIn(b"LOCK=", d.settings_bytes(), "cleared by an empty value")
            self.assertTrue(notice_shown(d), "the notice stays until the next start")

            d.restart()
            self.assertFalse(notice_shown(d))
            assert_no_lock(self, d)


if __name__ == "__main__":
    unittest.main()
