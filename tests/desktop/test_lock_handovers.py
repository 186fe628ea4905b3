"""The lock leaves no gap where one of its windows hands over to the other: at the click on the
black (away display to lock window), at CANCEL (lock window to away display) and at the next
click on the black, keys sent every millisecond and middle clicks sent right after the click
reach no other window, and the desktop never shows. The clicks and keys are sent through XTEST
on a thread of their own, timed against the click itself. The lock window itself goes through
each hand-over once: its own structure events show no map, unmap or window manager's frame in
between."""

import ctypes
import ctypes.util
import threading
import time
import unittest

from flows import (AWAY_STRIP, LOCK_CANCEL, LOCK_ENTRY, away_showing, centre, choose_destination,
                   enter_password, leave_away, lock_window, main_window, slot_box)
import harness
from harness import Desktop, Window, colours, wait_for
from test_lock_holds import (PASSWORD, OtherClient, Xterm, _SetWindowAttributes,
                             _CW_BACK_PIXEL, start_locked, unlock)

_x11 = harness._x11
_xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                    ctypes.c_ulong]
_xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                       ctypes.c_ulong]
_xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_int, ctypes.c_ulong]
_x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XKeysymToKeycode.restype = ctypes.c_ubyte
_x11.XFlush.argtypes = [ctypes.c_void_p]

CYCLES = 10         # a click on the black and CANCEL each cycle, and a last click on the black
KEYS_FOR_MS = 150   # a distinct key every millisecond from the click on
MIDDLE_AT_MS = (2, 6, 10)
WATCH_FOR_MS = 300  # how long the screen is watched after each hand-over


class Sender:
    """A connection of its own that clicks and then sends keys and middle clicks at fixed
    times after the click."""

    def __init__(self, display):
        self.dpy = _x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + display)
        # Letters, digits and Return: distinct keys that a shell would take.
        syms = [ord(c) for c in "abcdefghijklmnopqrstuvwxyz0123456789"] + [0xFF0D]
        self.keys = [_x11.XKeysymToKeycode(self.dpy, s) for s in syms]
        self.ctrl = _x11.XKeysymToKeycode(self.dpy, 0xFFE3)
        self.c = _x11.XKeysymToKeycode(self.dpy, ord("c"))

    def close(self):
        _x11.XCloseDisplay(self.dpy)

    def _button(self, button, x, y):
        _xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        _xtst.XTestFakeButtonEvent(self.dpy, button, 1, 0)
        _xtst.XTestFakeButtonEvent(self.dpy, button, 0, 0)
        _x11.XFlush(self.dpy)

    def _key(self, code):
        _xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        _xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        _x11.XFlush(self.dpy)

    def click_then_attack(self, x, y, middle_at, from_ms=0):
        """Clicks at x, y, then from from_ms on sends a key every millisecond for KEYS_FOR_MS
        (Ctrl+C among them) and a middle click at each time of MIDDLE_AT_MS after from_ms, over
        middle_at's place."""
        self._button(1, x, y)
        start = time.perf_counter()
        middles = sorted(from_ms + ms for ms in MIDDLE_AT_MS)
        for ms in range(from_ms, from_ms + KEYS_FOR_MS):
            while (time.perf_counter() - start) * 1000 < ms:
                pass
            if middles and ms >= middles[0]:
                middles.pop(0)
                self._button(2, *middle_at)
                _xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
            if ms % 25 == 0:  # Ctrl+C, which would end the shell's job
                _xtst.XTestFakeKeyEvent(self.dpy, self.ctrl, 1, 0)
                self._key(self.c)
                _xtst.XTestFakeKeyEvent(self.dpy, self.ctrl, 0, 0)
            else:
                self._key(self.keys[ms % len(self.keys)])
        _x11.XFlush(self.dpy)


_CW_EVENT_MASK = 1 << 11
_KEY_PRESS, _BUTTON_PRESS = 2, 4
_KEY_PRESS_MASK, _BUTTON_PRESS_MASK = 1 << 0, 1 << 2


class Listener:
    """A window of another program, managed by the window manager and so under the lock, that
    counts the key presses and button presses it is given."""

    def __init__(self, d, other):
        self.dpy = other.dpy
        attrs = _SetWindowAttributes()
        attrs.background_pixel = 0xFFFFFF
        attrs.event_mask = _KEY_PRESS_MASK | _BUTTON_PRESS_MASK
        self.id = harness._x11.XCreateWindow(
            self.dpy, other.root, 560, 380, 200, 150, 0, 0, 1, None,
            _CW_BACK_PIXEL | _CW_EVENT_MASK, ctypes.byref(attrs))
        harness._x11.XMapRaised(self.dpy, self.id)
        harness._x11.XSync(self.dpy, 0)
        self.window = wait_for(lambda: Window(d, self.id) if Window(d, self.id).viewable else None,
                               10, "the listening window")
        self.presses = []

    def centre(self):
        w = self.window.refresh()
        return (w.x + w.width // 2, w.y + w.height // 2)

    def count(self):
        harness._x11.XSync(self.dpy, 0)
        event = ctypes.create_string_buffer(192)  # sizeof(XEvent)
        while harness._x11.XPending(self.dpy):
            harness._x11.XNextEvent(self.dpy, event)
            kind = ctypes.c_int.from_buffer(event, 0).value
            if kind in (_KEY_PRESS, _BUTTON_PRESS):
                self.presses.append(kind)
        return len(self.presses)


class Watcher:
    """Captures a box of the screen as fast as XGetImage allows (about one a millisecond), on a
    thread of its own, and keeps the largest share of the given colour seen in any capture."""

    def __init__(self, display, box, colour):
        self.conn = harness._XConnection(display)
        self.box, self.colour = box, colour
        self.worst = 0.0
        self.frames = 0
        self._stop = threading.Event()
        self._thread = None

    def start(self):
        self._stop.clear()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def stop(self):
        self._stop.set()
        self._thread.join()

    def _run(self):
        # Captured first and looked at afterwards, so that the captures come as fast as they can.
        x, y, w, h = self.box
        images = []
        while not self._stop.is_set():
            images.append(self.conn.grab(x, y, w, h))
        for img in images:
            mask = harness._colour_mask(img, self.colour, 40)
            self.worst = max(self.worst, mask.histogram()[255] / max(1, w * h))
        self.frames += len(images)

    def close(self):
        self.conn.close()


_STRUCTURE_NOTIFY_MASK = 1 << 17
_EVENT_NAMES = {18: "unmap", 19: "map", 21: "reparent"}


class StructureEvents:
    """A connection of its own that watches one window's own maps, unmaps and reparentings
    (the window manager taking it into a frame or giving it back; the program's own moves
    between the root and the overlay window of its hold are no frame, and are left out)."""

    def __init__(self, display, window):
        self.dpy = _x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + display)
        self.window = window
        self.root = _x11.XDefaultRootWindow(self.dpy)
        _x11.XSelectInput(self.dpy, window, _STRUCTURE_NOTIFY_MASK)
        _x11.XSync(self.dpy, 0)
        self.in_overlay = harness.overlay_window(self.dpy, self.root) not in (0, None) and (
            window in harness.children_of(self.dpy, harness.overlay_window(self.dpy, self.root)))

    def _server_owned(self, window):
        # The overlay window is the X server's own, in its first range of ids (client 0); the
        # root is too, and a window manager's frame is not.
        return window != self.root and window < 0x200000

    def close(self):
        _x11.XCloseDisplay(self.dpy)

    def take(self):
        """The events seen since the last take, in order, e.g. ["unmap"]."""
        _x11.XSync(self.dpy, 0)
        seen = []
        event = ctypes.create_string_buffer(192)  # sizeof(XEvent)
        while _x11.XPending(self.dpy):
            _x11.XNextEvent(self.dpy, event)
            kind = ctypes.c_int.from_buffer(event, 0).value
            window = ctypes.c_ulong.from_buffer(event, 40).value  # XMapEvent.window and the like
            if window != self.window or kind not in _EVENT_NAMES:
                continue
            if _EVENT_NAMES[kind] == "reparent":
                parent = ctypes.c_ulong.from_buffer(event, 48).value
                was_in_overlay, self.in_overlay = self.in_overlay, self._server_owned(parent)
                if self.in_overlay or (was_in_overlay and parent == self.root):
                    continue  # into the overlay window, or from it back onto the root
            seen.append(_EVENT_NAMES[kind])
        return seen


def hand_overs(d, do_hand_over):
    """Two hand-overs, CYCLES times over, and a last one: each runs do_hand_over(x, y) for its
    click and then waits for the window it leads to."""
    for _ in range(CYCLES):
        do_hand_over(AWAY_STRIP[0] + 1, d.height // 2)  # the black -> the lock window
        lock_window(d, holding=True)
        do_hand_over(*centre(LOCK_CANCEL))  # CANCEL -> the away display
        wait_for(lambda: away_showing(d), 10, "the away display after CANCEL")
    do_hand_over(AWAY_STRIP[0] + 1, d.height // 2)
    lock_window(d, holding=True)


class LockHandOvers(unittest.TestCase):
    def test_keys_and_middle_clicks_at_each_hand_over_reach_no_other_window(self):
        with Desktop() as d:
            start_locked(d)
            with Xterm(d) as xterm, OtherClient(d.display) as other:
                xterm.take_a_first_line()
                listener = Listener(d, other)
                choose_destination(d, 6)
                wait_for(lambda: other.can_grab() == (False, False), 5,
                         "the away display to hold")
                listener.count()  # nothing before the away display counts
                listener.presses = []
                sender = Sender(d.display)
                try:
                    middle_at = listener.centre()
                    hand_overs(d, lambda x, y: sender.click_then_attack(x, y, middle_at))
                finally:
                    sender.close()
                self.assertEqual(listener.count(), 0, "clicks or keys reached the window behind")
                unlock(d)
                wait_for(lambda: other.can_grab() == (True, True), 10, "the input given back")
                self.assertIsNone(xterm.proc.poll(), "Ctrl+C reached the xterm and ended it")
                self.assertEqual(xterm.lines_after_a_last_one(), "before\nafter\n")

    def test_keys_and_middle_clicks_from_the_click_on_a_destination_reach_no_other_window(self):
        # The click takes the hold itself, before the first tick draws the away display: from
        # 10 ms after it on, nothing reaches another window.
        with Desktop() as d:
            start_locked(d)
            with Xterm(d) as xterm, OtherClient(d.display) as other:
                xterm.take_a_first_line()
                listener = Listener(d, other)
                main = main_window(d)
                d.activate(main)
                listener.count()
                listener.presses = []
                sender = Sender(d.display)
                try:
                    for round_ in range(3):
                        with self.subTest(round_):
                            slot = main.point(*centre(slot_box(1)))
                            # The lock window just left may still be what a click there reaches.
                            wait_for(lambda: d.on_top_at(main, *slot), 10, "the board on top")
                            sender.click_then_attack(*slot, listener.centre(), from_ms=10)
                            wait_for(lambda: away_showing(d), 10, "the away display")
                            self.assertEqual(listener.count(), 0,
                                             "clicks or keys reached the window behind")
                            leave_away(d)
                            lock_window(d, holding=True)
                            unlock(d)
                            main = main_window(d)
                finally:
                    sender.close()
                self.assertIsNone(xterm.proc.poll(), "Ctrl+C reached the xterm and ended it")
                self.assertEqual(xterm.lines_after_a_last_one(), "before\nafter\n")

    def test_the_desktop_never_shows_at_a_hand_over(self):
        with Desktop() as d:
            start_locked(d)
            with Xterm(d) as xterm:
                # The xterm's white is the desktop that must not show.
                box = xterm.window.box
                self.assertGreater(d.fraction(box, colours.WHITE, 40), 0.5)
                choose_destination(d, 6)
                watcher = Watcher(d.display, box, colours.WHITE)
                sender = Sender(d.display)
                try:
                    def hand_over(x, y):
                        watcher.start()
                        sender._button(1, x, y)
                        time.sleep(WATCH_FOR_MS / 1000)
                        watcher.stop()
                    hand_overs(d, hand_over)
                finally:
                    sender.close()
                    watcher.close()
                # About one capture a millisecond over the 21 hand-overs' 300 ms each.
                self.assertGreater(watcher.frames, 2000, "the screen was watched")
                self.assertLess(watcher.worst, 0.01,
                                "the xterm showed at a hand-over (share of its white)")
                unlock(d)

    def test_no_menu_takes_the_input_over_during_the_lock(self):
        # A menu would hold the keyboard and the pointer itself while open, and Qt lets go of
        # them as it closes: the input would be free until the lock took it back.
        with Desktop() as d:
            start_locked(d)
            choose_destination(d, 6)
            d.click(AWAY_STRIP[0] + 1, d.height // 2)
            lock_window(d, holding=True)
            with OtherClient(d.display) as other:
                sender = Sender(d.display)
                escape = harness._x11.XKeysymToKeycode(sender.dpy, 0xFF1B)
                menu_key = harness._x11.XKeysymToKeycode(sender.dpy, 0xFF67)
                taken = 0
                try:
                    for open_menu in (lambda: d.right_click(*centre(LOCK_ENTRY)),
                                      lambda: sender._key(menu_key)):
                        open_menu()
                        sender._key(escape)
                        end = time.monotonic() + 0.2
                        while time.monotonic() < end:
                            if other.hold_keyboard():
                                other.release_keyboard()
                                taken += 1
                finally:
                    sender.close()
                self.assertEqual(taken, 0, "another program took the keyboard meanwhile")
                self.assertIsNone(d.find(where=lambda w: (w.width, w.height) != d.screen_size),
                                  "no menu opened")
                unlock(d)

    def test_the_lock_window_maps_and_unmaps_once_at_each_step(self):
        with Desktop() as d:
            start_locked(d)
            choose_destination(d, 6)
            leave_away(d)
            lock = lock_window(d, holding=True)
            events = StructureEvents(d.display, lock.id)
            try:
                # CANCEL: the lock window stays as it is under the away display that comes back,
                # and a click on the black finds it there.
                d.click(*centre(LOCK_CANCEL))
                # Any step of the lock window comes before the away display's map.
                wait_for(lambda: away_showing(d), 10, "the away display after CANCEL")
                self.assertEqual(events.take(), [], "CANCEL and the away display")
                leave_away(d)
                lock_window(d, holding=True)
                d.settle()
                self.assertEqual(events.take(), [], "the click on the black over the lock")

                # OK with the right password: one unmap, no frame around it on the way.
                enter_password(d, PASSWORD)
                main_window(d)
                d.settle()
                self.assertEqual(events.take(), ["unmap"], "OK with the right password")

                # The next click on the black maps it once, bypassing the window manager.
                choose_destination(d, 6)
                self.assertEqual(events.take(), [], "the away display")
                leave_away(d)
                self.assertEqual(lock_window(d, holding=True).id, lock.id)
                d.settle()
                self.assertEqual(events.take(), ["map"], "the click on the black")
                unlock(d)
                main_window(d)
            finally:
                events.close()


if __name__ == "__main__":
    unittest.main()
