"""Another program cannot take the lock apart: the lock window and the black covers that it
unmaps, moves, resizes, reparents or destroys are back at once, and the right password still
opens the lock."""

import ctypes
import unittest

from flows import (LOCK_ENTRY, COVER_TITLE, choose_destination, enter_password, leave_away,
                   lock_window, main_window)
from harness import Desktop, _x11, colours, wait_for
from test_lock_holds import PASSWORD, OtherClient, start_locked

for name, args in [("XUnmapWindow", [ctypes.c_ulong]), ("XDestroyWindow", [ctypes.c_ulong]),
                   ("XMoveResizeWindow", [ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                          ctypes.c_uint, ctypes.c_uint]),
                   ("XReparentWindow", [ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_int])]:
    getattr(_x11, name).argtypes = [ctypes.c_void_p] + args

WHOLE = (0, 0, 800, 600)


def locked_screen_shows(d):
    """The lock window is up (its yellow entry) and nothing of the desktop shows around it."""
    return (d.region_is(LOCK_ENTRY, colours.YELLOW, 0.95)
            and d.fraction(WHOLE, colours.DESKTOP, 8) < 0.001)


class Restored(unittest.TestCase):
    def test_what_another_client_does_to_the_lock_is_undone(self):
        def unmap(other, lock, covers):
            for window in [lock] + covers:
                _x11.XUnmapWindow(other.dpy, window)

        def move(other, lock, covers):
            for window in [lock] + covers:
                _x11.XMoveResizeWindow(other.dpy, window, 300, 200, 100, 100)

        def reparent(other, lock, covers):
            holder = other.cover(50, 50, (0, 0, 255))
            for window in [lock] + covers:
                _x11.XReparentWindow(other.dpy, window, holder, 0, 0)

        def destroy_lock(other, lock, covers):
            _x11.XDestroyWindow(other.dpy, lock)

        def destroy_all(other, lock, covers):
            for window in covers + [lock]:
                _x11.XDestroyWindow(other.dpy, window)

        cases = [("unmapped", unmap), ("moved and resized", move), ("reparented", reparent),
                 ("the lock window destroyed", destroy_lock),
                 ("the covers and the lock window destroyed", destroy_all)]
        with Desktop() as d:
            for what, attack in cases:
                with self.subTest(what):
                    self.addCleanup(d.stop)
                    start_locked(d)
                    choose_destination(d, 1)
                    leave_away(d)
                    lock = lock_window(d, holding=True)
                    wait_for(lambda: locked_screen_shows(d), 5, "the lock window")
                    covers = [w.id for w in d.windows() if w.title == COVER_TITLE]
                    self.assertTrue(covers)
                    with OtherClient(d.display) as other:
                        attack(other, lock.id, covers)
                        _x11.XSync(other.dpy, 0)
                        wait_for(lambda: locked_screen_shows(d), 10,
                                 "the lock back after " + what)
                    enter_password(d, PASSWORD)
                    main_window(d)
                d.stop()


if __name__ == "__main__":
    unittest.main()
