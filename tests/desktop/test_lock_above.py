"""Nothing of another program is drawn above the lock: a window that bypasses the window
manager, raised by another client every millisecond, never shows in captures of the whole
screen over the away display or the lock window, also while the program is stopped (SIGSTOP),
when the guard locks the session as well."""

import ctypes
import os
import signal
import threading
import time
import unittest

from flows import choose_destination, enter_password, leave_away, lock_window, main_window
from harness import Desktop, _x11, colours, wait_for
from test_lock_holds import PASSWORD, OtherClient, start_locked

_x11.XRaiseWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XFlush.argtypes = [ctypes.c_void_p]
RED_BOX = (100, 100, 200, 200)  # the other client's window, over the board's place


class RaisedInALoop:
    """Another client's red window, raised every millisecond while the loop runs."""

    def __init__(self, d):
        self.other = OtherClient(d.display)
        self.window = self.other.cover(300, 300)
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self._run)
        self.raises = 0

    def _run(self):
        while not self.stop.is_set():
            _x11.XRaiseWindow(self.other.dpy, self.window)
            _x11.XFlush(self.other.dpy)
            self.raises += 1
            time.sleep(0.001)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stop.set()
        self.thread.join()
        self.other.uncover(self.window)
        self.other.close()
        return False


def red_captures(d, seconds):
    """How many captures of the screen showed any of the red window, out of how many."""
    shown = samples = 0
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        shown += d.fraction(RED_BOX, colours.RED, 40) > 0.0
        samples += 1
    return shown, samples


class NothingAbove(unittest.TestCase):
    def test_a_window_raised_every_millisecond_never_shows(self):
        with Desktop() as d:
            start_locked(d)
            choose_destination(d, 1)
            with self.subTest("over the away display"), RaisedInALoop(d) as loop:
                shown, samples = red_captures(d, 2)
                self.assertGreater(loop.raises, 500)
                self.assertEqual(shown, 0, "%d of %d captures" % (shown, samples))
            leave_away(d)
            lock_window(d, holding=True)
            with self.subTest("over the lock window"), RaisedInALoop(d):
                shown, samples = red_captures(d, 2)
                self.assertEqual(shown, 0, "%d of %d captures" % (shown, samples))
            with self.subTest("while the program is stopped"), RaisedInALoop(d):
                d.program.send_signal(signal.SIGSTOP)
                try:
                    shown, samples = red_captures(d, 2)
                    wait_for(lambda: d.lock_calls() == 1, 2, "the guard's lock of the session")
                finally:
                    d.program.send_signal(signal.SIGCONT)
                self.assertEqual(shown, 0, "%d of %d captures" % (shown, samples))
            enter_password(d, PASSWORD)
            main_window(d)


if __name__ == "__main__":
    unittest.main()
