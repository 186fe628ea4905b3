"""On weston (Debian 12), which offers neither the session lock nor the overlay layer to other
programs, the lock fails closed: the away display covers the output, and the session's own
lock (a stand-in MORIVAN_LOCK_COMMAND) takes over at the click on the black, and the lock
window then says that the desktop's lock took over. Weston's headless back end has no seat:
it takes no synthetic input, so the real windows are driven through their widgets by
wayland_probe, and no window has the keyboard focus to lose (test_wayland_sway shows the
focus loss, under sway's Xwayland)."""

import unittest

from harness import wait_for
from wayland_harness import require_tools, Weston, black_share, TOOK_OVER


class WestonFailsClosed(unittest.TestCase):
    def setUp(self):
        require_tools(self, ("MORIVAN_WAYLAND_PROBE", "wayland_probe"))

    def test_the_away_display_covers_the_output(self):
        with Weston() as weston:
            weston.start_probe()
            wait_for(lambda: black_share(weston.capture(), (0, 0, 800, 600)) > 0.6, 10,
                     "the away display over the whole output")
            self.assertEqual(weston.session_locks(), 0, "nothing took the focus yet")

    def test_the_session_lock_takes_over_at_the_click_and_the_notice_says_so(self):
        with Weston() as weston:
            probe = weston.start_probe()
            self.assertEqual(weston.ask(probe, "click-black"), ["clicked"])
            wait_for(lambda: weston.session_locks() == 1, 10, "the session's lock")
            state = wait_for(lambda: (lambda s: s[2] == "locked" and s)(weston.ask(probe, "state")),
                             10, "the session lock's outcome told")
            self.assertEqual(state[1], "failed", "no hold on weston")
            self.assertEqual(state[3], "1", "the lock window is up")
            self.assertEqual(state[4], TOOK_OVER)


if __name__ == "__main__":
    unittest.main()
