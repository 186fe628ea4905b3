"""Title bars as the windows' border icons and fixed sizes say: the window manager offers the
fixed-size windows no maximizing and no resizing, and their client areas stay where the program
puts them."""

import subprocess
import unittest

from flows import main_window, open_notice_menu, open_password_dialog, outer_origin
from harness import Desktop

MAXIMIZE = {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"}
RESIZE = "_NET_WM_ACTION_RESIZE"


def allowed_actions(d, window):
    out = subprocess.run(["xprop", "-id", str(window.id), "_NET_WM_ALLOWED_ACTIONS"],
                         env=d.env(), capture_output=True, text=True, timeout=20).stdout
    return {a.strip() for a in out.split("=", 1)[-1].split(",") if a.strip()}


class TitleBars(unittest.TestCase):
    def test_board_can_be_minimized_and_closed_but_neither_maximized_nor_resized(self):
        with Desktop() as d:
            d.start()
            main = main_window(d)
            actions = allowed_actions(d, main)
            self.assertTrue(actions, "the window manager lists what the user may do")
            self.assertFalse(actions & MAXIMIZE, actions)
            self.assertNotIn(RESIZE, actions)
            self.assertIn("_NET_WM_ACTION_MINIMIZE", actions)
            self.assertIn("_NET_WM_ACTION_CLOSE", actions)

            # A double click on the title bar, the window manager's way to maximize, leaves
            # the window as it is.
            before = main.box
            x, y, w, _ = main.frame()
            d.double_click(x + w // 3, y + 8)
            d.settle()
            self.assertEqual(main.refresh().box, before)
            self.assertEqual(outer_origin(main), (235, 139))

    def test_notice_menu_and_password_dialog_offer_no_maximizing(self):
        with Desktop() as d:
            d.start()
            menu = open_notice_menu(d)
            dlg = open_password_dialog(d, 0)
            for window in (menu, dlg):
                actions = allowed_actions(d, window)
                self.assertTrue(actions, window)
                self.assertFalse(actions & MAXIMIZE, (window, actions))
                self.assertNotIn(RESIZE, actions, window)
                self.assertIn("_NET_WM_ACTION_CLOSE", actions, window)


if __name__ == "__main__":
    unittest.main()
