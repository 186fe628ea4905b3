"""Makes the README's screenshots of every window from the real program on Xvfb (800 x 600,
openbox), driven with xdotool like a user: screenshots.py OUTPUT_DIR."""

import os
import sys

from flows import (INTRO_TITLE, MENU_INTRO, MENU_VERSION, ABOUT_TITLE, choose_destination,
                   click_in, edit_slot, leave_away, lock_window, main_window, memo_box,
                   open_notice_menu, open_password_dialog, PROMPT, on)
from harness import Desktop, colours, hash_password, wait_for


def save_window(d, window, path, margin=6):
    x, y, w, h = window.frame()
    d.settle()
    d.screenshot((x - margin, y - margin, w + 2 * margin, h + 2 * margin)).save(path)
    print("screenshots: " + path)


def save_screen(d, path):
    d.settle()
    d.save_screenshot(path)
    print("screenshots: " + path)


def main():
    out = os.path.abspath(sys.argv[1])
    os.makedirs(out, exist_ok=True)
    shot = lambda name: os.path.join(out, name + ".png")  # noqa: E731

    with Desktop() as d:
        d.start()
        d.move(790, 590)
        save_window(d, main_window(d), shot("main"))

        edit_slot(d, 6)
        main = main_window(d)
        d.wait_region(on(main, PROMPT), colours.AQUA, at_least=0.5)
        d.key("ctrl+a", "Delete")
        d.type_text("第２会議室\n内線１２３４")
        d.move(790, 590)
        save_window(d, main, shot("edit"))
        click_in(d, main, (160, 148, 120, 25))  # 登録
        d.wait_region(on(main, PROMPT), colours.YELLOW, at_least=0.5)

        choose_destination(d, 6)
        # Let the box drift into the middle of the screen.
        wait_for(lambda: (memo_box(d) or (0, 0))[1] > 150, 20, "the box to drift")
        save_screen(d, shot("away"))
        leave_away(d)

        menu = open_notice_menu(d)
        d.move(790, 590)
        save_window(d, menu, shot("notice"))
        dlg = open_password_dialog(d, 0)
        d.move(790, 590)
        save_window(d, dlg, shot("password"))
        d.close(dlg)
        wait_for(lambda: d.find(dlg.title) is None, 5, "the dialog to close")

        click_in(d, d.window(menu.title), MENU_VERSION)
        about = d.window(ABOUT_TITLE)
        d.move(790, 590)
        save_window(d, about, shot("version"))
        d.close(about)
        wait_for(lambda: d.find(ABOUT_TITLE) is None, 5, "the version window to close")

        click_in(d, d.window(menu.title), MENU_INTRO)
        d.window(INTRO_TITLE)
        d.move(790, 590)
        save_screen(d, shot("introduction"))

    with Desktop() as d:
        d.write_settings({"PW": {"LOCK": hash_password("password")}})
        d.start()
        d.move(790, 590)
        save_window(d, main_window(d), shot("main-password"))
        choose_destination(d, 1)
        leave_away(d)
        lock_window(d)
        d.move(790, 590)
        save_screen(d, shot("lock"))

    # Two monitors side by side: the box drifts on the board's, the other is black too.
    with Desktop(monitors=2) as d:
        d.start()
        main_window(d)
        choose_destination(d, 6)
        wait_for(lambda: (memo_box(d) or (0, 0))[1] > 150, 20, "the box to drift")
        save_screen(d, shot("away-two-monitors"))


if __name__ == "__main__":
    main()
