"""The session lock protocol (ext-session-lock-v1), which no compositor in Debian 12 offers, run
against the tests' own compositor (session_lock_compositor, on QtWaylandCompositor): the away
display locks the session and is drawn on the lock surface, a click on its black there brings
the lock window with its notice, the password typed there and OK unlock the session. The real
windows start through their widgets (wayland_probe); the clicks and keys on the lock surface
come from the compositor's seat."""

import unittest

from harness import wait_for
from wayland_harness import SessionLockCompositor, _tool, require_tools

SESSION_LOCK_NOTICE = "コンポジタのセッションロックで画面をロックしています"
PASSWORD = "himitsu7"  # what the compositor's seat can type


class SessionLock(unittest.TestCase):
    def setUp(self):
        require_tools(self, ("MORIVAN_WAYLAND_PROBE", "wayland_probe"),
                      ("MORIVAN_SESSION_LOCK_COMPOSITOR", "session_lock_compositor"))

    def entry(self, probe):
        probe.stdin.write("entry\n")
        probe.stdin.flush()
        return int(probe.stdout.readline().split()[1])

    def test_the_away_display_and_the_lock_window_are_the_session_locks_surfaces(self):
        with SessionLockCompositor() as compositor:
            probe = compositor.start_program([_tool("MORIVAN_WAYLAND_PROBE", "wayland_probe")],
                                             password=PASSWORD, stdin=True)
            self.assertEqual(probe.stdout.readline().strip(), "away")
            wait_for(lambda: ["locked"] in compositor.said, 10, "the session locked")
            # Black with the drifting box drawn, over the whole surface: before that, the window
            # may not yet have the surface's size, and the click below would miss it.
            wait_for(lambda: (lambda f: f and 0.6 < f[0] < 1.0 and f[2:] == (800, 600))(
                compositor.last_frame()), 10, "the away display on the lock surface")
            compositor.command("click 2 300")  # the black left of the drifting box
            wait_for(lambda: (lambda f: f and f[1] > 100)(compositor.last_frame()), 10,
                     "the lock window's yellow entry on the lock surface")
            probe.stdin.write("state\n")
            probe.stdin.flush()
            state = probe.stdout.readline().rstrip("\n").split(" ", 4)
            self.assertEqual(state[1:4], ["held", "not-asked", "1"], state)
            self.assertEqual(state[4], SESSION_LOCK_NOTICE)
            self.assertNotIn(["unlocked"], compositor.said)

            # A key held down repeats, at the compositor's rate; a wrong entry opens nothing.
            compositor.command("press x")
            wait_for(lambda: self.entry(probe) > 3, 5, "the held key repeated")
            compositor.command("release x")
            compositor.command("click 412 288")  # OK
            wait_for(lambda: self.entry(probe) == 0, 5, "the wrong entry emptied")
            self.assertNotIn(["unlocked"], compositor.said)

            compositor.command("type " + PASSWORD)
            wait_for(lambda: self.entry(probe) == len(PASSWORD), 5, "the password typed")
            compositor.command("click 412 288")  # OK
            wait_for(lambda: ["unlocked"] in compositor.said, 10, "the session unlocked")
            probe.stdin.write("state\n")
            probe.stdin.flush()
            self.assertEqual(probe.stdout.readline().split()[3], "0", "the lock window is gone")
            self.assertEqual(compositor.session_locks(), 0)


if __name__ == "__main__":
    unittest.main()
