"""The program's windows send their pixels to the X server over the connection, not through a
shared image (whose wait before each repaint costs more than a caret's few pixels), and the
commands it starts get the environment it was given, whatever it chose for itself."""

import os
import signal
import unittest

from flows import choose_destination, leave_away, lock_window
from harness import Desktop, hash_password, wait_for

SHARED_IMAGE_MAPS = ("/memfd:xorg", "/dev/shm/", "/SYSV")


def shared_images(pid):
    with open("/proc/%d/maps" % pid) as f:
        return [line.split(None, 5)[-1].strip() for line in f
                if any(name in line for name in SHARED_IMAGE_MAPS)]


class Repaints(unittest.TestCase):
    def test_no_shared_image_and_the_commands_see_the_environment_as_given(self):
        cases = [("not set", {}, "unset"), ("set by the user", {"QT_XCB_NO_MITSHM": "1"}, "1")]
        with Desktop() as d:
            d.write_settings({"PW": {"LOCK": hash_password("Himitsu7")}})
            seen = os.path.join(d.home, "seen-by-the-lock-command")
            command = 'echo "${QT_XCB_NO_MITSHM-unset}" > \'%s\'; echo locked >> \'%s\'' % (
                seen, d.lock_record)
            for calls, (what, env, expected) in enumerate(cases, start=1):
                with self.subTest(what):
                    d.start(env=dict(env, MORIVAN_LOCK_COMMAND=command))
                    choose_destination(d, 1)
                    leave_away(d)
                    lock_window(d, holding=True)
                    mapped = shared_images(d.program.pid)
                    # Killed while locked, the guard runs the desktop's lock command.
                    d.program.send_signal(signal.SIGKILL)
                    d.program.wait()
                    self.assertEqual(mapped, [])
                    wait_for(lambda: d.lock_calls() == calls, 5, "the lock command")
                    with open(seen) as f:
                        self.assertEqual(f.read().strip(), expected)


if __name__ == "__main__":
    unittest.main()
