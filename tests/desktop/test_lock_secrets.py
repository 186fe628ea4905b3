"""No typed password stays in the program's memory once it has been checked: a core image taken
after a wrong and after a right entry, in the lock window and in the password dialog, holds no
copy of either, as UTF-8, Shift-JIS or UTF-16."""

import os
import subprocess
import tempfile
import unittest

from flows import (PASSWORD_TITLE, choose_destination, enter_password, leave_away, lock_window,
                   main_window, open_password_dialog)
from harness import Desktop, hash_password, wait_for

RIGHT = "ひみつRight8"
WRONG = "ちがうWrong9"
GUESS = "Guess0nly7x"  # ASCII: its UTF-8 and Shift-JIS bytes are the same


def copies(d, secrets):
    """{secret in an encoding: occurrences} in a core image of the running program."""
    with tempfile.TemporaryDirectory() as folder:
        prefix = os.path.join(folder, "core")
        subprocess.run(["gcore", "-o", prefix, str(d.program.pid)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        with open("%s.%d" % (prefix, d.program.pid), "rb") as f:
            image = f.read()
    assert len(image) > 1 << 20, "no core image"
    found = {}
    for secret in secrets:
        for encoding in ("utf-8", "cp932", "utf-16-le"):
            found["%s as %s" % (secret, encoding)] = image.count(secret.encode(encoding))
    return found


class NoSecretLeftBehind(unittest.TestCase):
    def test_no_copy_of_an_entry_after_its_check(self):
        with Desktop() as d:
            d.write_settings({"PW": {"LOCK": hash_password(RIGHT)}})
            d.start()
            # A control: an entry still in the field is found, so the search finds what is there.
            choose_destination(d, 1)
            leave_away(d)
            lock_window(d, holding=True)
            enter_password(d, WRONG)
            wait_for(lambda: d.bells() >= 1, 5, "the bell of the wrong entry")
            d.type_text(GUESS)
            d.settle()
            held = copies(d, [GUESS])
            self.assertGreaterEqual(sum(held.values()), 1, held)

            # The control's text deleted unchecked: gone as well.
            d.key("ctrl+a")
            d.key("BackSpace")
            d.settle()
            with self.subTest("the lock window, after a wrong entry"):
                found = copies(d, [WRONG, GUESS])
                self.assertEqual(sum(found.values()), 0, found)

            with self.subTest("the lock window, after the right entry"):
                enter_password(d, RIGHT)
                main_window(d)
                found = copies(d, [WRONG, RIGHT, GUESS])
                self.assertEqual(sum(found.values()), 0, found)

            with self.subTest("the password dialog, after a wrong and the right entry"):
                open_password_dialog(d, 1)
                d.type_text(GUESS)
                d.key("Return")
                d.settle()
                d.type_text(RIGHT)
                d.key("Return")
                d.settle()
                self.assertIsNotNone(d.find(PASSWORD_TITLE))
                found = copies(d, [WRONG, RIGHT, GUESS])
                self.assertEqual(sum(found.values()), 0, found)


if __name__ == "__main__":
    unittest.main()
