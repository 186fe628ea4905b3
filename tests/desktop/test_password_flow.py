"""A new user sets a screen password through the notice menu, finds it in force at the next
start (blue notice, lock window), changes it and clears it."""

import ctypes
import ctypes.util
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import Desktop, colours, wait_for  # noqa: E402

NOTICE_TITLE = "?お知らせ"
DIALOG_TITLE = "画面ﾊﾟｽﾜｰﾄﾞ の設定"

_sodium = ctypes.CDLL(ctypes.util.find_library("sodium") or "libsodium.so.23")
_sodium.sodium_init()
_sodium.crypto_pwhash_str_verify.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_ulonglong]


def verifies(stored, text):
    raw = text.encode("cp932")
    return _sodium.crypto_pwhash_str_verify(stored.encode("ascii"), raw, len(raw)) == 0


def stored_lock(d):
    return d.settings().get("PW", {}).get("LOCK")


def open_password_dialog(d, item):
    """"？" on the main window, then a right click on "パスワード設定・編集" and the item
    (0 "設定", 1 "解除・変更") chosen with the keyboard."""
    main = d.window("モリバン")
    d.click(*main.point(267, 253))
    notice = d.window(NOTICE_TITLE)
    d.settle()
    d.right_click(*notice.point(92, 36))
    d.choose_from_popup(item)
    dialog = d.window(DIALOG_TITLE)
    d.settle()
    return dialog


def blue_notice_shows(d):
    main = d.window("モリバン")
    return d.bounding_box((main.x, main.y, main.width, 40), colours.BLUE, tol=40) is not None


def main():
    with Desktop() as d:
        d.start()
        assert not blue_notice_shows(d), "no password yet, no notice"

        # Set: with nothing stored, "設定" asks for a first password; Enter stores it.
        open_password_dialog(d, 0)
        d.type_text("abc1")
        d.key("Return")
        wait_for(lambda: d.find(DIALOG_TITLE) is None, 5, "the dialog to close")
        lock = stored_lock(d)
        assert lock and lock.startswith("$argon2id$"), lock
        assert verifies(lock, "abc1")
        assert "abc1" not in d.settings_bytes().decode("cp932")

        # The next start shows the blue notice, and the lock holds.
        d.restart()
        wait_for(lambda: blue_notice_shows(d), 5, "the blue notice")
        main_window = d.window("モリバン")
        d.click(*main_window.point(79, 104))  # the first destination
        d.wait_region((0, 0, 800, 600), colours.BLACK, at_least=0.6, what="the away display")
        d.click(400, 580)
        lock_window = d.window(where=lambda w: w.width >= 790 and w.title != "モリバン")
        wait_for(lambda: d.find("モリバン") is None, 5, "the main window to stay hidden")
        d.settle()
        d.type_text("abc1")
        d.click(*lock_window.point(368 + 44, 272 + 16))  # OK
        d.window("モリバン")

        # Change: the current password, then the new one, stored by "解除・変更".
        dialog = open_password_dialog(d, 1)
        d.type_text("abc1")
        d.key("Return")
        d.settle()
        d.type_text("xyz2")
        d.click(*dialog.point(43, 72))
        wait_for(lambda: d.find(DIALOG_TITLE) is None, 5, "the dialog to close")
        lock = stored_lock(d)
        assert verifies(lock, "xyz2") and not verifies(lock, "abc1"), lock

        # Clear: the current password, then "解除・変更" with the field left empty.
        dialog = open_password_dialog(d, 1)
        d.type_text("xyz2")
        d.key("Return")
        d.settle()
        d.click(*dialog.point(43, 72))
        wait_for(lambda: d.find(DIALOG_TITLE) is None, 5, "the dialog to close")
        assert stored_lock(d) == "", d.settings()

        d.restart()
        d.settle()
        assert not blue_notice_shows(d), "the cleared password leaves no notice"
    print("ok")


if __name__ == "__main__":
    main()
