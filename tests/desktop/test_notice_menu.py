"""The notice menu and its two information windows on a real X desktop."""

import unittest

from flows import (ABOUT_ICON, ABOUT_TITLE, INTRO_TITLE, MENU_INTRO, MENU_PASSWORD, MENU_VERSION,
                   NOTICE_TITLE, PASSWORD_TITLE, centre, click_in, hint_at, on, open_notice_menu,
                   outer_origin)
from harness import Desktop, colours, text_width, wait_for


class NoticeMenu(unittest.TestCase):
    def test_menu_opens_the_introduction_and_version_windows_and_stays_open(self):
        with Desktop() as d:
            d.start()
            menu = open_notice_menu(d)
            self.assertEqual((menu.width, menu.height), (185, 195))
            self.assertEqual(outer_origin(menu), (345, 226), "designed place")

            hint = hint_at(d, *centre(on(menu, MENU_PASSWORD)))
            self.assertGreater(hint.width, text_width("マウスの右ボタンをクリック", 12) * 0.8, hint)
            # A left click on the password button does nothing; its popup needs the right one.
            click_in(d, menu, MENU_PASSWORD)
            d.settle()
            self.assertEqual(sorted(w.title for w in d.windows()),
                             sorted(["モリバン", NOTICE_TITLE]))
            self.assertIsNone(d.find(PASSWORD_TITLE))

            # The introduction: maximized, black text on white, the menu still open.
            click_in(d, menu, MENU_INTRO)
            intro = d.window(INTRO_TITLE)
            self.assertGreaterEqual(intro.width, 790, "maximized: %r" % intro)
            self.assertGreaterEqual(intro.height, 520, "maximized: %r" % intro)
            d.settle()
            text = (intro.x, intro.y, min(intro.width, 700), min(intro.height, 500))
            self.assertGreater(d.fraction(text, colours.WHITE, 8), 0.5, "white memo")
            self.assertGreater(d.fraction(text, colours.BLACK, 90), 0.005, "text")
            self.assertIsNotNone(d.find(NOTICE_TITLE))
            # Read-only: typing into it changes nothing on the screen.
            d.click(intro.x + 300, intro.y + 200)
            d.settle()
            before = d.screenshot(text).tobytes()
            d.type_text("abc")
            d.key("Return", "BackSpace", "BackSpace")
            d.settle()
            self.assertEqual(d.screenshot(text).tobytes(), before, "the text cannot change")
            d.close(intro)
            wait_for(lambda: d.find(INTRO_TITLE) is None, 5, "the introduction to close")
            self.assertTrue(d.running(), "closing the introduction does not end the program")
            click_in(d, d.window(NOTICE_TITLE), MENU_INTRO)
            again = d.window(INTRO_TITLE)
            self.assertGreaterEqual(again.width, 790, "maximized again")
            d.close(again)
            wait_for(lambda: d.find(INTRO_TITLE) is None, 5, "the introduction to close")

            # The version window with the silver-ground signpost icon.
            menu = d.window(NOTICE_TITLE)
            click_in(d, menu, MENU_VERSION)
            about = d.window(ABOUT_TITLE)
            self.assertEqual((about.width, about.height), (233, 126))
            d.settle()
            self.assertGreater(d.fraction(on(about, ABOUT_ICON), colours.YELLOW, 30), 0.1,
                               "the yellow sign of the icon")
            self.assertGreater(d.fraction(on(about, ABOUT_ICON), colours.SILVER, 8), 0.1,
                               "the icon's silver ground")
            place = outer_origin(about)
            d.close(about)
            wait_for(lambda: d.find(ABOUT_TITLE) is None, 5, "the version window to close")
            click_in(d, d.window(NOTICE_TITLE), MENU_VERSION)
            self.assertEqual(outer_origin(d.window(ABOUT_TITLE)), place, "opens where it was")

            # The menu's close box only hides it; the main window's ends the program.
            d.close(d.window(NOTICE_TITLE))
            wait_for(lambda: d.find(NOTICE_TITLE) is None, 5, "the notice menu to close")
            self.assertTrue(d.running())
            d.close(d.window("モリバン"))
            wait_for(lambda: not d.running(), 10, "the program to end with its main window")


if __name__ == "__main__":
    unittest.main()
