"""Keys and windows as a new user meets them: the password typed after the double click that
wakes the away display, Tab from the start, and windows minimised with the window manager
brought back by their openers."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from flows import (ABOUT_TITLE, AWAY_STRIP, LOCK_OK, MAIN_TITLE, MENU_PASSWORD,  # noqa: E402
                   MENU_VERSION, NOTICE_TITLE, PASSWORD_TITLE, QUESTION_BUTTON, away_showing,
                   centre, choose_destination, click_in, lock_window, main_window,
                   on, open_notice_menu, open_password_dialog, slot_box)
from harness import Desktop, hash_password, wait_for  # noqa: E402
from test_password_flow import verifies  # noqa: E402

DLG_GAP = (100, 88, 40, 12)    # the password dialog's silver between its buttons and its note
DLG_PROMPT = (8, 9, 60, 13)    # its prompt, Label1


def minimise(d, window):
    """The window manager's minimise (openbox offers it on every window)."""
    d._run(["xdotool", "windowminimize", "--sync", str(window.id)])
    wait_for(lambda: d.find(where=lambda w: w.id == window.id) is None, 5,
             "%r to be minimised" % window)


def in_front(d, window):
    """The window is on screen, the top of the window manager's stack, and active."""
    stack = d._run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], check=False)
    ids = [int(v, 16) for v in stack.split("#", 1)[-1].replace(",", " ").split()
           if v.startswith("0x")]
    active = d._run(["xdotool", "getactivewindow"], check=False).strip()
    return (d.find(where=lambda w: w.id == window.id) is not None and ids[-1:] == [window.id]
            and active == str(window.id))


class FocusAndRestore(unittest.TestCase):
    def test_password_typed_after_the_waking_double_click_opens_the_board(self):
        with Desktop() as d:
            d.write_settings({"PW": {"LOCK": hash_password("Himitsu1")}})
            d.start()
            choose_destination(d, 2)
            # A double click wakes the display; its second click lands on the lock window.
            d.double_click(AWAY_STRIP[0] + 1, d.height // 2)
            lock_window(d, holding=True)
            wait_for(lambda: d.find(MAIN_TITLE) is None and not away_showing(d), 5,
                     "the lock window alone")
            d.settle()
            bells = d.bells()
            d.type_text("Himitsu1")
            d.click(*centre(LOCK_OK))
            main_window(d, timeout=5)
            self.assertEqual(d.bells(), bells, "no beep: the password was right")

    def test_password_dialog_keeps_the_typing_after_clicks_on_its_background_and_prompt(self):
        with Desktop() as d:
            d.start()
            dialog = open_password_dialog(d, 0)
            d.settle()
            click_in(d, dialog, DLG_GAP)
            d.type_text("ab")
            click_in(d, dialog, DLG_PROMPT)
            d.type_text("c1")
            d.key("Return")
            wait_for(lambda: d.find(PASSWORD_TITLE) is None, 5, "the dialog to store and close")
            self.assertTrue(verifies(d.settings()["PW"]["LOCK"], "abc1"))

    def test_first_tab_after_start_reaches_the_second_destination(self):
        with Desktop() as d:
            d.start()
            main = main_window(d)
            second = on(main, slot_box(2))
            before = d.screenshot(second).tobytes()
            d.key("Tab")
            # The focus shows on 「総務部」 at once: its frame is drawn.
            wait_for(lambda: d.screenshot(second).tobytes() != before, 5,
                     "the focus frame on the second destination")
            d.key("space")
            wait_for(lambda: away_showing(d), 10, "the away display of the focused button")

    def test_openers_bring_back_the_windows_minimised_with_the_window_manager(self):
        with Desktop() as d:
            d.start()

            def back_through(title, opener):
                window = d.window(title)
                minimise(d, window)
                self.assertIsNotNone(d.find(MAIN_TITLE), "the main window stays")
                opener()
                wait_for(lambda: in_front(d, window), 5, "%s back in front" % title)

            def question():
                click_in(d, main_window(d), QUESTION_BUTTON)

            def set_item():
                click_in(d, d.window(NOTICE_TITLE), MENU_PASSWORD, button=3)
                d.choose_from_popup(0)

            def version():
                click_in(d, d.window(NOTICE_TITLE), MENU_VERSION)

            open_notice_menu(d)
            back_through(NOTICE_TITLE, question)
            set_item()
            back_through(PASSWORD_TITLE, set_item)
            # It lies over the menu's "バージョン情報"; its close box only hides it.
            d.close(d.window(PASSWORD_TITLE))
            wait_for(lambda: d.find(PASSWORD_TITLE) is None, 5, "the dialog to close")
            version()
            back_through(ABOUT_TITLE, version)


if __name__ == "__main__":
    unittest.main()
