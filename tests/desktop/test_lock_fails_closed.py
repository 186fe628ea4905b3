"""The lock fails closed: when the program ends while the screen is locked (killed from another
terminal here, as a crash or the out-of-memory killer would end it), its guard runs the
desktop's own lock at once; ended while the board shows, or closed as usual, it runs nothing.
MORIVAN_LOCK_COMMAND (set by the harness) records each call."""

import os
import signal
import unittest

from flows import (LOCK_CANCEL, MAIN_TITLE, away_showing, centre, choose_destination,
                   enter_password, leave_away, lock_window, main_window)
from harness import Desktop, hash_password, wait_for

PASSWORD = "Himitsu7"


def kill(d):
    """SIGKILL, as from another terminal: the program gets no chance to say anything."""
    guard = d.guard_pid()
    assert guard, "the program runs without its guard"
    d.program.send_signal(signal.SIGKILL)
    d.program.wait()
    return guard


def gone(pid):
    # The guard is the program's child; killed, the program leaves it to init, which reaps it.
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split(") ", 1)[1].startswith("Z")
    except FileNotFoundError:
        return True


def to_lock_window(d):
    choose_destination(d, 1)
    leave_away(d)
    return lock_window(d, holding=True)


class FailsClosed(unittest.TestCase):
    def test_a_kill_while_locked_locks_the_session_within_a_second(self):
        cases = [
            ("the away display under the lock", lambda d: choose_destination(d, 1)),
            ("the lock window", to_lock_window),
            ("the away display over the lock window after CANCEL",
             lambda d: (to_lock_window(d), d.click(*centre(LOCK_CANCEL)),
                        wait_for(lambda: away_showing(d), 10, "the away display again"))),
        ]
        with Desktop() as d:
            d.write_settings({"PW": {"LOCK": hash_password(PASSWORD)}})
            for calls, (what, reach) in enumerate(cases, start=1):
                with self.subTest(what):
                    d.start()
                    reach(d)
                    guard = kill(d)
                    wait_for(lambda: d.lock_calls() == calls, 1.0,
                             "the desktop's lock after a kill on " + what)
                    wait_for(lambda: gone(guard), 5, "the guard to end")
                    self.assertEqual(d.lock_calls(), calls)

    def test_an_end_while_the_screen_is_open_locks_nothing(self):
        def back_through_the_lock(d):
            to_lock_window(d)
            enter_password(d, PASSWORD)
            main_window(d)

        def close_main_window(d):
            guard = d.guard_pid()
            d.close(main_window(d))
            d.program.wait(10)
            return guard

        cases = [
            ("a kill while the board shows", lambda d: None, kill),
            ("a kill after the right password", back_through_the_lock, kill),
            ("closing the main window", lambda d: None, close_main_window),
            ("closing the main window after the right password", back_through_the_lock,
             close_main_window),
        ]
        with Desktop() as d:
            d.write_settings({"PW": {"LOCK": hash_password(PASSWORD)}})
            for what, reach, end in cases:
                with self.subTest(what):
                    d.start()
                    reach(d)
                    guard = end(d)
                    self.assertTrue(guard, "the program ran without its guard")
                    # Once the guard has ended, it has run whatever it was going to run.
                    wait_for(lambda: gone(guard), 5, "the guard to end")
                    self.assertEqual(d.lock_calls(), 0, what)

    def test_the_guard_cannot_be_taken_away_quietly(self):
        with Desktop() as d:
            d.write_settings({"PW": {"LOCK": hash_password(PASSWORD)}})
            with self.subTest("the guard killed first, then the program"):
                d.start()
                to_lock_window(d)
                first = d.guard_pid()
                os.kill(first, signal.SIGKILL)
                second = wait_for(lambda: d.guard_pid() not in (None, first) and d.guard_pid(),
                                  1.0, "a new guard")
                self.assertEqual(d.log().count("lock's guard (process %d) has ended" % first), 1,
                                 d.log())
                self.assertEqual(d.lock_calls(), 0)
                self.assertEqual(kill(d), second)
                wait_for(lambda: d.lock_calls() == 1, 1.0, "the desktop's lock from the new guard")
            with self.subTest("the guard stopped: the program locks the session itself"):
                d.start()
                to_lock_window(d)
                guard = d.guard_pid()
                os.kill(guard, signal.SIGSTOP)
                try:
                    wait_for(lambda: d.lock_calls() == 2, 1.5, "the program's own lock")
                finally:
                    os.kill(guard, signal.SIGCONT)
                enter_password(d, PASSWORD)
                main_window(d)
                self.assertEqual(d.lock_calls(), 2)

    def test_no_password_no_lock_on_a_kill_in_the_away_display(self):
        with Desktop() as d:
            d.start()
            choose_destination(d, 1)
            guard = kill(d)
            wait_for(lambda: gone(guard), 5, "the guard to end")
            self.assertEqual(d.lock_calls(), 0)


if __name__ == "__main__":
    unittest.main()
