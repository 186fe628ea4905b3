"""The away display under the lock holds off the desktop's screen saver and power saving, and
gives them back when the board shows; without a stored password it leaves them alone, so that
the desktop's own idle lock stays. The X server's own screen saver stands for the first part
(`xset s 3 s noblank`: after 3 idle seconds it covers the screen with the desktop's background),
a stand-in screen saver service on a private session bus for the second."""

import ctypes
import os
import re
import subprocess
import time
import unittest

from flows import (LOCK_CANCEL, away_showing, centre, choose_destination, enter_password,
                   leave_away, lock_window, main_window)
import harness
from harness import Desktop, hash_password, wait_for

PASSWORD = "Himitsu7"
HERE = os.path.dirname(os.path.abspath(__file__))
SAVER_TIMEOUT = 3
PROBE = (797, 100, 3, 400)   # right of x = 796, where the box never goes: black while away


class _SaverInfo(ctypes.Structure):
    _fields_ = [("window", ctypes.c_ulong), ("state", ctypes.c_int), ("kind", ctypes.c_int),
                ("til_or_since", ctypes.c_ulong), ("idle", ctypes.c_ulong),
                ("event_mask", ctypes.c_ulong)]


_xss = ctypes.CDLL("libXss.so.1")
_xss.XScreenSaverQueryInfo.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                       ctypes.POINTER(_SaverInfo)]
_SCREEN_SAVER_ON = 1


def saver_on(d):
    """The X server's screen saver is active, and the screen shows it over the black display."""
    info = _SaverInfo()
    if not _xss.XScreenSaverQueryInfo(d._x.dpy, d._x.root, ctypes.byref(info)):
        raise RuntimeError("the X server has no MIT-SCREEN-SAVER extension")
    return info.state == _SCREEN_SAVER_ON and d.region_is(PROBE, harness.colours.DESKTOP)


def dpms_enabled(d):
    out = d._run(["xset", "q"])
    if "DPMS is Enabled" in out:
        return True
    if "DPMS is Disabled" in out:
        return False
    return None  # no DPMS on this server


def stays_unsaved(d, seconds):
    """Polls for `seconds` that the screen saver never comes over the away display."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        assert not saver_on(d), "the screen saver came over the locked away display"
        assert away_showing(d), "the away display went"
        time.sleep(0.1)


class XScreenSaver(unittest.TestCase):
    def test_held_off_under_the_lock_and_given_back_at_the_board(self):
        with Desktop() as d:
            d._run(["xset", "s", str(SAVER_TIMEOUT), "s", "noblank", "+dpms"])
            has_dpms = dpms_enabled(d) is not None

            with self.subTest("without a stored password the screen saver comes"):
                d.start()
                choose_destination(d, 1)
                wait_for(lambda: saver_on(d), 10, "the screen saver over the away display")
                d.stop()

            with self.subTest("under the lock it does not, from the away display to the board"):
                d.write_settings({"PW": {"LOCK": hash_password(PASSWORD)}})
                d.start()
                choose_destination(d, 1)
                if has_dpms:
                    wait_for(lambda: dpms_enabled(d) is False, 10, "power saving off")
                stays_unsaved(d, 10)
                leave_away(d)
                lock_window(d, holding=True)
                d.click(*centre(LOCK_CANCEL))
                wait_for(lambda: away_showing(d), 10, "the away display after CANCEL")
                stays_unsaved(d, 2 * SAVER_TIMEOUT)
                leave_away(d)
                lock_window(d, holding=True)
                enter_password(d, PASSWORD)
                main_window(d)
                if has_dpms:
                    wait_for(lambda: dpms_enabled(d) is True, 10, "power saving back on")
                # The board shows: the desktop's screen saver works again.
                info = _SaverInfo()
                wait_for(lambda: _xss.XScreenSaverQueryInfo(d._x.dpy, d._x.root,
                                                            ctypes.byref(info))
                         and info.state == _SCREEN_SAVER_ON, 10, "the screen saver again")

            if has_dpms:
                with self.subTest("power saving that was off stays off"):
                    d.stop()
                    d._run(["xset", "-dpms"])
                    d.start()
                    choose_destination(d, 1)
                    leave_away(d)
                    lock_window(d, holding=True)
                    enter_password(d, PASSWORD)
                    main_window(d)
                    d.settle()
                    self.assertIs(dpms_enabled(d), False)


class SessionBus:
    """A private session bus with the stand-in screen saver service on it."""

    def __init__(self, folder):
        self.log_path = os.path.join(folder, "screensaver-calls")
        open(self.log_path, "w").close()
        self.daemon = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
             "--address=unix:dir=" + folder],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
            preexec_fn=harness._die_with_parent)
        self.address = self.daemon.stdout.readline().strip()
        if not self.address:
            raise RuntimeError("dbus-daemon gave no address")
        self.service = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(HERE, "screensaver_standin.py"), self.address,
             self.log_path], stdout=subprocess.PIPE, text=True,
            preexec_fn=harness._die_with_parent)
        if self.service.stdout.readline().strip() != "ready":
            raise RuntimeError("the stand-in screen saver service did not start")

    def calls(self):
        with open(self.log_path) as f:
            return [line.split() for line in f.read().splitlines()]

    def close(self):
        for proc in (self.service, self.daemon):
            proc.terminate()
            proc.wait(5)
            proc.stdout.close()


class ScreenSaverService(unittest.TestCase):
    def test_one_inhibit_and_one_release_per_away_display_under_the_lock_only(self):
        with Desktop() as d:
            bus = SessionBus(d.runtime_dir)
            try:
                env = {"DBUS_SESSION_BUS_ADDRESS": bus.address}
                # Without a stored password first: whatever it sent is on the bus before the
                # program has ended, and so before anything of the second run.
                d.start(env)
                choose_destination(d, 1)
                leave_away(d)
                main_window(d)
                d.stop()

                d.write_settings({"PW": {"LOCK": hash_password(PASSWORD)}})
                d.start(env)
                for round_ in (1, 2):
                    choose_destination(d, 1)
                    wait_for(lambda: len(bus.calls()) == 2 * round_ - 1, 10, "an Inhibit")
                    leave_away(d)
                    lock_window(d, holding=True)
                    d.click(*centre(LOCK_CANCEL))  # the hold goes back to the away display
                    wait_for(lambda: away_showing(d), 10, "the away display after CANCEL")
                    leave_away(d)
                    lock_window(d, holding=True)
                    enter_password(d, PASSWORD)
                    main_window(d)
                    wait_for(lambda: len(bus.calls()) == 2 * round_, 10, "an UnInhibit")
                d.stop()

                calls = bus.calls()
                self.assertEqual([c[0] for c in calls],
                                 ["Inhibit", "UnInhibit", "Inhibit", "UnInhibit"], calls)
                # Each release gives back the cookie of its own Inhibit.
                self.assertEqual(calls[0][2], calls[1][2])
                self.assertEqual(calls[2][2], calls[3][2])
            finally:
                bus.close()


if __name__ == "__main__":
    unittest.main()
