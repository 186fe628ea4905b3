"""On sway 1.7 (Debian 12), which offers the overlay layer and the input inhibitor, the lock
holds: the away display covers every output, another program's window gets no key even when
the compositor is told to focus it, the click on the black of either output brings the lock
window, the password and OK bring the board back, and the guard locks the session when the
program dies meanwhile. An X11 program under sway's Xwayland cannot hold: there the session's
own lock (a stand-in MORIVAN_LOCK_COMMAND) takes over at a focus loss and at the click."""

import signal
import subprocess
import time
import unittest

import harness
from harness import wait_for
from wayland_harness import require_tools, PASSWORD, Sway, _tool, black_share

BOARD = "モリバン"
OVERLAY_NOTICE = "最前面のレイヤーで画面をロックしています。終了するとデスクトップのロックがかかります"


def in_box(image, box, colour):
    left, top, right, bottom = box
    return any(image.getpixel((x, y)) == colour
               for y in range(top, bottom, 2) for x in range(left, right, 2))


class SwayHold(unittest.TestCase):
    def setUp(self):
        require_tools(self, ("MORIVAN_WAYLAND_POINTER", "wayland_pointer"),
                      ("MORIVAN_WAYLAND_WITNESS", "wayland_witness"),
                      ("MORIVAN_WAYLAND_PROBE", "wayland_probe"))

    def witness(self, sway):
        witness = subprocess.Popen([_tool("MORIVAN_WAYLAND_WITNESS", "wayland_witness")],
                                   env=dict(sway.client_env(), QT_QPA_PLATFORM="wayland"),
                                   stdout=subprocess.PIPE, text=True,
                                   preexec_fn=harness._die_with_parent)
        sway.programs.append(witness)
        self.assertEqual(witness.stdout.readline().strip(), "shown")
        return witness

    def start_board(self, sway, x_display=None):
        proc = sway.start_program(x_display=x_display)
        rect = wait_for(lambda: sway.window(BOARD), 15, "the board on sway")
        return proc, rect

    def away(self, sway, rect):
        # The first destination's button: client 19 + 60, 92 + 12.
        sway.click(rect["x"] + 79, rect["y"] + 104)
        first, second = sway.outputs
        wait_for(lambda: (lambda image: black_share(image, (0, 0, 1024, 768)) > 0.6 and
                          black_share(image, (1024, 0, 1824, 600)) == 1.0)(sway.capture()),
                 10, "the away display black on both outputs")

    def test_the_overlay_covers_every_output_and_keeps_keys_from_other_windows(self):
        with Sway() as sway:
            witness = self.witness(sway)
            _, rect = self.start_board(sway)
            # Without the hold the witness takes keys once the compositor focuses it.
            sway.message(0, '[title="witness"] focus')
            sway.type("a")
            self.assertEqual(witness.stdout.readline().strip(), "key a")

            self.away(sway, rect)
            sway.message(0, '[title="witness"] focus')
            sway.type("b")
            # The lock window takes what is typed: a click on the second output's black is the
            # return, and the lock window shows on the first.
            sway.click(1400, 300)
            image = wait_for(lambda: (lambda i: in_box(i, (224, 224, 481, 265), (255, 255, 0))
                                      and i)(sway.capture()), 10, "the lock window's entry")
            # The pointer, drawn into the output by the headless back end, is all that shows.
            self.assertGreater(black_share(image, (1024, 0, 1824, 600)), 0.999,
                               "the second output stays black under the lock window")
            sway.type(PASSWORD)
            sway.click(412, 288)  # OK
            wait_for(lambda: not in_box(sway.capture(), (224, 224, 481, 265), (255, 255, 0)),
                     10, "the board back")
            witness.terminate()
            said = witness.stdout.read()
            self.assertNotIn("key", said, "the witness got a key during the hold")
            self.assertEqual(sway.session_locks(), 0, "the hold needed no session lock")

    def test_the_guard_locks_the_session_when_the_program_dies_under_the_hold(self):
        with Sway() as sway:
            proc, rect = self.start_board(sway)
            self.away(sway, rect)
            self.assertEqual(sway.session_locks(), 0)
            proc.send_signal(signal.SIGKILL)
            proc.wait(10)
            wait_for(lambda: sway.session_locks() == 1, 10, "the guard's session lock")

    def test_without_a_password_the_away_display_covers_every_output_and_either_returns(self):
        with Sway() as sway:
            proc = sway.start_program(password=False)
            rect = wait_for(lambda: sway.window(BOARD), 15, "the board on sway")
            self.away(sway, rect)
            sway.click(1400, 300)  # the black of the second output
            wait_for(lambda: (lambda r: r and r["width"] < 400)(sway.window(BOARD)), 10,
                     "the board back at its size")
            self.assertIsNone(proc.poll())
            self.assertEqual(sway.session_locks(), 0)

    def test_the_lock_window_says_that_the_overlay_holds(self):
        with Sway() as sway:
            probe = sway.start_program([_tool("MORIVAN_WAYLAND_PROBE", "wayland_probe")],
                                       stdin=True)
            self.assertEqual(probe.stdout.readline().strip(), "away")
            probe.stdin.write("click-black\nstate\n")
            probe.stdin.flush()
            self.assertEqual(probe.stdout.readline().strip(), "clicked")
            state = probe.stdout.readline().rstrip("\n").split(" ", 4)
            self.assertEqual(state[1:4], ["held", "not-asked", "1"], state)
            self.assertEqual(state[4], OVERLAY_NOTICE)

    def test_under_xwayland_the_session_lock_takes_over_at_a_focus_loss_and_at_the_click(self):
        # An X11 program's hold keeps nothing of a Wayland desktop out: it fails closed.
        with Sway() as sway:
            self.witness(sway)
            _, rect = self.start_board(sway, x_display=sway.x_display())
            self.away(sway, rect)
            self.assertEqual(sway.session_locks(), 0, "the away display alone locks nothing")
            wait_for(lambda: sway.window(BOARD, focused=True), 10, "the away display focused")
            sway.message(0, '[title="witness"] focus')
            wait_for(lambda: sway.session_locks() >= 1, 10, "the session's lock at the focus loss")
            # The stand-in locks nothing: the click on the black beside the drifting box gives
            # the focus back, and is the session lock's moment again.
            time.sleep(0.5)
            before = sway.session_locks()
            sway.click(1000, 740)
            wait_for(lambda: sway.session_locks() > before, 10, "the session's lock at the click")

    def test_under_xwayland_the_session_lock_takes_over_at_a_close_and_at_a_new_output(self):
        with Sway() as sway:
            _, rect = self.start_board(sway, x_display=sway.x_display())
            self.away(sway, rect)
            wait_for(lambda: sway.window(BOARD, focused=True), 10, "the away display focused")
            self.assertEqual(sway.session_locks(), 0)
            sway.message(0, '[title="%s"] kill' % BOARD)  # the compositor closes the window
            wait_for(lambda: sway.session_locks() >= 1, 10, "the session's lock at the close")
            time.sleep(0.5)
            before = sway.session_locks()
            sway.message(0, "create_output")
            wait_for(lambda: sway.session_locks() > before, 10,
                     "the session's lock at the new output")

    def test_the_hold_covers_an_output_plugged_in_meanwhile(self):
        with Sway() as sway:
            _, rect = self.start_board(sway)
            self.away(sway, rect)
            sway.message(0, "create_output")
            # The new output comes to the right of the others, at the headless default size.
            wait_for(lambda: (lambda image: image.width > sway.width and black_share(
                image, (sway.width, 0, image.width, 200)) == 1.0)(sway.capture()), 10,
                "the new output black")
            self.assertEqual(sway.session_locks(), 0, "the hold needed no session lock")


if __name__ == "__main__":
    unittest.main()
