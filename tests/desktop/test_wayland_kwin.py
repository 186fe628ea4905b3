"""On kwin_wayland (Debian 12), which offers the overlay layer but no input inhibitor and no
session lock, the lock fails closed: at the click on the black the session's own lock (a
stand-in MORIVAN_LOCK_COMMAND) takes over, and the lock window then says that the desktop's
lock took over. Its virtual framebuffer has no input devices and no capture a client may take,
so the real windows are driven through their widgets by wayland_probe."""

import shutil
import unittest

from harness import wait_for
from wayland_harness import require_tools, Kwin, TOOK_OVER


class KwinFailsClosed(unittest.TestCase):
    def setUp(self):
        if not shutil.which("kwin_wayland"):
            self.skipTest("kwin_wayland is not installed (scripts/setup installs kwin-wayland)")
        require_tools(self, ("MORIVAN_WAYLAND_PROBE", "wayland_probe"))

    def test_the_session_lock_takes_over_at_the_click_and_the_notice_says_so(self):
        with Kwin() as kwin:
            probe = kwin.start_probe()
            self.assertEqual(kwin.session_locks(), 0, "nothing ran the session's lock yet")
            self.assertEqual(kwin.ask(probe, "click-black"), ["clicked"])
            wait_for(lambda: kwin.session_locks() == 1, 10, "the session's lock")
            state = wait_for(lambda: (lambda s: s[2] == "locked" and s)(kwin.ask(probe, "state")),
                             10, "the session lock's outcome told")
            self.assertEqual(state[1], "failed", "no hold on kwin")
            self.assertEqual(state[3], "1", "the lock window is up")
            self.assertEqual(state[4], TOOK_OVER)


if __name__ == "__main__":
    unittest.main()
