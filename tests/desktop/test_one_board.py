"""One board per user and display: a second start on the same display brings the running board
to the front and ends with status 0, starts at the same moment agree on one board, a board that
was killed holds nothing, and another display gets its own board. Without a session bus the
program starts none of its own."""

import os
import re
import signal
import subprocess
import time
import unittest

from flows import MAIN_TITLE, choose_destination, leave_away, lock_window, main_window
from harness import Desktop, hash_password, wait_for


def main_windows_on(d):
    """The program's visible main windows on the display, whichever process made them."""
    out = d._run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % MAIN_TITLE],
                 check=False)
    return out.split()


def active_window(d):
    out = d._run(["xprop", "-root", "_NET_ACTIVE_WINDOW"])
    return int(out.split()[-1], 16)


def bus_daemons_of(home):
    """dbus-daemon and dbus-launch processes started from an environment with this HOME."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                name = os.path.basename(f.read().split(b"\0")[0])
            with open("/proc/%s/environ" % pid, "rb") as f:
                env = f.read().split(b"\0")
        except OSError:
            continue
        if name in (b"dbus-daemon", b"dbus-launch") and ("HOME=" + home).encode() in env:
            found.append(int(pid))
    return found


class OneBoard(unittest.TestCase):
    def later_start(self, d, extra=None):
        return subprocess.run([Desktop.binary()], env=d.env(extra), cwd=d.home,
                              capture_output=True, text=True, timeout=30)

    def test_a_second_start_brings_the_board_to_the_front_and_ends_with_0(self):
        with Desktop() as d:
            d.start()
            board = main_window(d)
            for hide in (["windowminimize", str(board.id)],  # minimized
                         None):  # behind another program's window
                with self.subTest(hidden_by=hide and hide[0] or "another window"):
                    other = None
                    if hide:
                        d._run(["xdotool"] + hide)
                        wait_for(lambda: not main_windows_on(d), 5, "the board minimized")
                    else:
                        other = subprocess.Popen(["xterm", "-geometry", "120x50+0+0"],
                                                 env=d.env())
                        wait_for(lambda: active_window(d) not in (0, board.id), 10,
                                 "the other window in front")
                    res = self.later_start(d)
                    self.assertEqual((res.returncode, res.stdout, res.stderr), (0, "", ""))
                    wait_for(lambda: active_window(d) == board.id, 5, "the board in front")
                    self.assertEqual(main_windows_on(d), [str(board.id)], "one board")
                    self.assertTrue(d.running())
                    if other:
                        other.terminate()
                        other.wait(5)

    def test_starts_at_the_same_moment_leave_one_board(self):
        with Desktop() as d:
            starts = [subprocess.Popen([Desktop.binary()], env=d.env(), cwd=d.home,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                      for _ in range(3)]
            try:
                wait_for(lambda: sum(p.poll() is not None for p in starts) == 2, 20,
                         "all starts but one to end")
                self.assertEqual(sorted(p.poll() for p in starts if p.poll() is not None), [0, 0])
                wait_for(lambda: main_windows_on(d), 15, "the board")
                time.sleep(0.5)
                self.assertEqual(len(main_windows_on(d)), 1)
            finally:
                for p in starts:
                    Desktop._end(p)

    def test_a_killed_board_holds_nothing(self):
        with Desktop() as d:
            d.start()
            d.program.send_signal(signal.SIGKILL)
            d.program.wait(5)
            d.start()  # waits for its main window
            res = self.later_start(d)
            self.assertEqual(res.returncode, 0, res.stderr)
            self.assertEqual(len(main_windows_on(d)), 1)

    def test_a_board_that_does_not_answer_is_said_after_a_while(self):
        with Desktop() as d:
            d.start()
            d.program.send_signal(signal.SIGSTOP)
            try:
                started = time.monotonic()
                res = self.later_start(d)
                waited = time.monotonic() - started
            finally:
                d.program.send_signal(signal.SIGCONT)
            self.assertEqual(res.returncode, 1)
            self.assertIn("the running board does not answer", res.stderr)
            self.assertGreater(waited, 3, "it waited for a board still starting")
            self.assertEqual(len(main_windows_on(d)), 1)
            self.assertEqual(self.later_start(d).returncode, 0, "answers once it runs again")

    def test_another_display_gets_its_own_board(self):
        with Desktop() as d, Desktop() as other:
            d.start()
            # the same user: the same home, settings and runtime folder, on another display
            same_user = {k: v for k, v in d.env().items()
                         if k in ("HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME",
                                  "XDG_RUNTIME_DIR")}
            other.home = d.home
            other.start(same_user)
            self.assertTrue(d.running() and other.running())
            self.assertEqual(len(main_windows_on(d)), 1)
            self.assertEqual(len(main_windows_on(other)), 1)
            # ":N" and ":N.0" are one display
            res = self.later_start(d, {"DISPLAY": d.display + ".0"})
            self.assertEqual(res.returncode, 0, res.stderr)
            self.assertEqual(len(main_windows_on(d)), 1)

    def test_under_the_lock_a_second_start_brings_up_nothing_and_no_bus_is_started(self):
        with Desktop() as d:
            d.write_settings({"PW": {"LOCK": hash_password("abc")}})
            d.start()  # the harness gives the program no DBUS_SESSION_BUS_ADDRESS
            self.assertNotIn("DBUS_SESSION_BUS_ADDRESS", d.env())
            # the away display and the lock ask the desktop's screen saver over the bus
            choose_destination(d, 1)
            leave_away(d)
            lock = lock_window(d, holding=True)
            res = self.later_start(d)
            self.assertEqual(res.returncode, 0, res.stderr)
            time.sleep(0.5)
            self.assertEqual(main_windows_on(d), [], "the board stays under the lock")
            self.assertTrue(d.find(where=lambda w: w.id == lock.id))
            self.assertEqual(bus_daemons_of(d.home), [])
            d.stop()
            time.sleep(0.5)
            self.assertEqual(bus_daemons_of(d.home), [])

    def test_the_users_bus_in_the_runtime_folder_is_used(self):
        with Desktop() as d:
            address = "unix:path=" + os.path.join(d.runtime_dir, "bus")
            bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                    "--address=" + address, "--print-address"],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            try:
                bus.stdout.readline()  # listening
                d.write_settings({"PW": {"LOCK": hash_password("abc")}})
                d.start()
                choose_destination(d, 1)  # the hold asks the screen saver over the bus
                leave_away(d)
                lock_window(d, holding=True)

                def program_on_bus():
                    names = subprocess.run(
                        ["dbus-send", "--bus=" + address, "--print-reply",
                         "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus.ListNames"],
                        capture_output=True, text=True).stdout
                    for name in re.findall(r'string "(:[0-9.]+)"', names):
                        pid = subprocess.run(
                            ["dbus-send", "--bus=" + address, "--print-reply",
                             "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus.GetConnectionUnixProcessID",
                             "string:" + name], capture_output=True, text=True).stdout
                        if re.search(r"uint32 %d\b" % d.program.pid, pid):
                            return True
                    return False

                wait_for(program_on_bus, 10, "the program on the user's bus")
                self.assertEqual(bus_daemons_of(d.home), [])
            finally:
                Desktop._end(bus)
                bus.stdout.close()


if __name__ == "__main__":
    unittest.main()
