"""The lock holds on a real X desktop: while the screen is locked, keys, clicks and the window
manager's own keys reach no other window, the lock stays above every window (one that bypasses
the window manager included), and the board, once it shows, gives the desktop back. An xterm
that writes what it is typed to a file stands for the user's other programs."""

import ctypes
import os
import subprocess
import unittest

from flows import (LOCK_ENTRY, LOCK_OK, MAIN_TITLE, away_showing, centre, choose_destination,
                   enter_password, leave_away, lock_window, main_window, open_notice_menu)
import harness
from harness import Desktop, Window, colours, hash_password, wait_for

PASSWORD = "Himitsu7"
NOTICE = (224, 320, 520, 20)  # the lock window's yellow line: the screen is not locked

# The harness's Xlib, with the calls for grabs and windows of another client declared here.
_x11 = harness._x11
_x11.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                               ctypes.c_int, ctypes.c_ulong]
_x11.XUngrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XGrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_int, ctypes.c_int, ctypes.c_ulong, ctypes.c_ulong,
                              ctypes.c_ulong]
_x11.XUngrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XCreateWindow.restype = ctypes.c_ulong
_x11.XCreateWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                               ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_int,
                               ctypes.c_uint, ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
_x11.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]

_GRAB_SUCCESS = 0
_GRAB_MODE_ASYNC = 1
_CURRENT_TIME = 0
_BUTTON_PRESS_MASK = 1 << 2
_CW_BACK_PIXEL = 1 << 1
_CW_OVERRIDE_REDIRECT = 1 << 9
_SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
_MAP_NOTIFY = 19
_REPARENT_NOTIFY = 21


class _SetWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("background_pixmap", ctypes.c_ulong), ("background_pixel", ctypes.c_ulong),
        ("border_pixmap", ctypes.c_ulong), ("border_pixel", ctypes.c_ulong),
        ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
        ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
        ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
        ("event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("colormap", ctypes.c_ulong),
        ("cursor", ctypes.c_ulong),
    ]


class OtherClient:
    """Another program on the display: it tries to take the keyboard and the pointer, holds the
    keyboard, or maps a window that bypasses the window manager (as menus and other programs'
    full-screen windows do)."""

    def __init__(self, display):
        self.dpy = _x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + display)
        self.root = _x11.XDefaultRootWindow(self.dpy)

    def close(self):
        _x11.XCloseDisplay(self.dpy)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def hold_keyboard(self):
        status = _x11.XGrabKeyboard(self.dpy, self.root, 0, _GRAB_MODE_ASYNC, _GRAB_MODE_ASYNC,
                                    _CURRENT_TIME)
        _x11.XSync(self.dpy, 0)
        return status == _GRAB_SUCCESS

    def release_keyboard(self):
        _x11.XUngrabKeyboard(self.dpy, _CURRENT_TIME)
        _x11.XSync(self.dpy, 0)

    def can_grab(self):
        """(keyboard, pointer): which of them another program could take now."""
        keyboard = self.hold_keyboard()
        if keyboard:
            self.release_keyboard()
        pointer = _x11.XGrabPointer(self.dpy, self.root, 0, _BUTTON_PRESS_MASK, _GRAB_MODE_ASYNC,
                                    _GRAB_MODE_ASYNC, 0, 0, _CURRENT_TIME) == _GRAB_SUCCESS
        if pointer:
            _x11.XUngrabPointer(self.dpy, _CURRENT_TIME)
        _x11.XSync(self.dpy, 0)
        return (keyboard, pointer)

    def watch_maps(self):
        """From now on, the maps and reparentings of top-level windows are recorded, those in
        the overlay window (where the lock's windows are while it holds) included."""
        _x11.XSelectInput(self.dpy, self.root, _SUBSTRUCTURE_NOTIFY_MASK)
        overlay = harness.overlay_window(self.dpy, self.root)
        if overlay:
            _x11.XSelectInput(self.dpy, overlay, _SUBSTRUCTURE_NOTIFY_MASK)
        _x11.XSync(self.dpy, 0)

    def maps(self):
        """(window, bypasses the window manager) of each map seen on the root since
        watch_maps, and the windows the window manager took into its frames."""
        _x11.XSync(self.dpy, 0)
        mapped, framed = [], []
        event = ctypes.create_string_buffer(192)  # sizeof(XEvent)
        while _x11.XPending(self.dpy):
            _x11.XNextEvent(self.dpy, event)
            kind = ctypes.c_int.from_buffer(event, 0).value
            window = ctypes.c_ulong.from_buffer(event, 40).value
            if kind == _MAP_NOTIFY:
                mapped.append((window, ctypes.c_int.from_buffer(event, 48).value != 0))
            elif kind == _REPARENT_NOTIFY:
                # Into a frame (a child of the root), not into the overlay window.
                parent = ctypes.c_ulong.from_buffer(event, 48).value
                if parent in harness.children_of(self.dpy, self.root):
                    framed.append(window)
        return mapped, framed

    def cover(self, width, height, rgb=(255, 0, 0)):
        """Maps a window over the whole screen that the window manager does not handle."""
        attrs = _SetWindowAttributes()
        attrs.override_redirect = 1
        attrs.background_pixel = (rgb[0] << 16) | (rgb[1] << 8) | rgb[2]
        window = _x11.XCreateWindow(self.dpy, self.root, 0, 0, width, height, 0, 0, 1, None,
                                    _CW_BACK_PIXEL | _CW_OVERRIDE_REDIRECT, ctypes.byref(attrs))
        _x11.XMapRaised(self.dpy, window)
        _x11.XSync(self.dpy, 0)
        return window

    def uncover(self, window):
        _x11.XDestroyWindow(self.dpy, window)
        _x11.XSync(self.dpy, 0)


class Xterm:
    """An xterm (by default in the lower left corner, away from the board) whose shell writes
    every line it is typed to a file."""

    def __init__(self, d, geometry="40x5+0+480"):
        self.d = d
        self.path = os.path.join(d.home, "typed.txt")
        self.proc = subprocess.Popen(
            ["xterm", "-geometry", geometry, "-e", "sh", "-c", 'cat > "$0"', self.path],
            env=d.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wid = wait_for(lambda: self._window_id(), 15, "the xterm's window")
        self.window = Window(d, wid)
        wait_for(lambda: self.window.refresh().viewable and os.path.exists(self.path), 15,
                 "the xterm ready")

    def _window_id(self):
        out = xdotool(self.d, "search", "--pid", str(self.proc.pid), check=False)
        ids = [int(w) for w in out.split()]
        return ids[0] if ids else None

    def text(self):
        with open(self.path) as f:
            return f.read()

    def take_a_first_line(self):
        self.d.activate(self.window)
        self.d.type_text("before\n")
        wait_for(lambda: self.text() == "before\n", 10, "the xterm to take typing")

    def lines_after_a_last_one(self):
        """Types a last line and returns all that the shell wrote: "before\nafter\n" when
        nothing reached it in between (a key that got through would stand before "after")."""
        self.d.activate(self.window)
        self.d.type_text("after\n")
        wait_for(lambda: "after" in self.text(), 10, "the xterm to take typing again")
        return self.text()

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(5)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


def xdotool(d, *args, check=True):
    res = subprocess.run(["xdotool"] + list(args), env=d.env(), capture_output=True, text=True,
                         timeout=30)
    if check and res.returncode != 0:
        raise RuntimeError("xdotool %s failed: %s" % (" ".join(args), res.stderr.strip()))
    return res.stdout


def try_to_reach(d, xterm, tag):
    """Everything a user (or a program) can do to get keys to the xterm."""
    # Events sent to the window itself (xterm refuses sent events by default, so these are only
    # a part of the attempt).
    xdotool(d, "type", "--window", str(xterm.window.id), tag + "-sent\n")
    # Ask the window manager to activate it, and set the focus on it directly; neither waits,
    # since the xterm may never become active.
    xdotool(d, "windowactivate", str(xterm.window.id), check=False)
    xdotool(d, "windowfocus", str(xterm.window.id), check=False)
    d.type_text(tag + "-typed\n")
    d.key("alt+Tab")
    d.type_text(tag + "-tabbed\n")
    d.key("super+Tab", "ctrl+alt+Right")


def start_locked(d):
    d.write_settings({"PW": {"LOCK": hash_password(PASSWORD)}})
    d.start()


def unlock(d):
    """OK first empties whatever the tries typed into the entry; then the password opens."""
    d.click(*centre(LOCK_OK))
    enter_password(d, PASSWORD)
    main_window(d)


HELD = (False, False)
FREE = (True, True)


class LockHolds(unittest.TestCase):
    def test_keys_clicks_and_window_manager_keys_reach_no_other_window(self):
        with Desktop() as d:
            start_locked(d)
            with Xterm(d) as xterm, OtherClient(d.display) as other:
                xterm.take_a_first_line()
                self.assertEqual(other.can_grab(), FREE, "nothing is held at the board")

                # The away display under the lock holds already.
                choose_destination(d, 6)
                wait_for(lambda: other.can_grab() == HELD, 10, "the away display to hold")
                try_to_reach(d, xterm, "away")
                self.assertTrue(away_showing(d), "the away display is still what shows")

                # A click aimed at the xterm lands on the black and brings up the lock (left of
                # x = 10, where the drifting box never goes).
                d.click(xterm.window.x + 5, xterm.window.y + 30)
                lock = lock_window(d)
                wait_for(lambda: other.can_grab() == HELD, 5, "the lock window to hold")
                try_to_reach(d, xterm, "lock")
                d.click(xterm.window.x + 40, xterm.window.y + 30)
                d.key("alt+F4")
                self.assertTrue(lock.refresh().viewable, "Alt+F4 leaves the lock up")
                self.assertIsNone(d.find(MAIN_TITLE), "the board stays hidden")
                self.assertTrue(d.region_is(xterm.window.box, colours.BLACK, 0.99),
                                "the lock covers the xterm")
                self.assertEqual(other.can_grab(), HELD)

                # The lock window's own entry field and buttons work under the grab.
                unlock(d)
                wait_for(lambda: other.can_grab() == FREE, 5, "the board to give the input back")
                # It handles its input in order: nothing typed during the lock came before.
                self.assertEqual(xterm.lines_after_a_last_one(), "before\nafter\n")

    def test_lock_stays_above_a_window_that_bypasses_the_window_manager(self):
        with Desktop() as d:
            start_locked(d)
            with OtherClient(d.display) as other:
                choose_destination(d, 6)
                cover = other.cover(d.width, d.height)
                wait_for(lambda: away_showing(d), 10, "the away display above the cover")
                other.uncover(cover)

                # The lock bypasses the window manager from its first map: mapped first as the
                # window manager's, it would leave the screen open until it maps again.
                other.watch_maps()
                leave_away(d)
                lock = lock_window(d, holding=True)
                d.wait_region(LOCK_ENTRY, colours.YELLOW, at_least=0.8, what="the lock window")
                mapped, framed = other.maps()
                self.assertNotIn(lock.id, framed, "the window manager never had the lock")
                self.assertEqual([bypass for window, bypass in mapped if window == lock.id],
                                 [True], "the lock maps once, bypassing the window manager")
                cover = other.cover(d.width, d.height)
                d.wait_region(LOCK_ENTRY, colours.YELLOW, timeout=5, at_least=0.8,
                              what="the lock window above the cover")
                self.assertTrue(d.region_is((600, 350, 200, 250), colours.BLACK, 0.99),
                                "nothing of the cover shows")
                # Clicks on the screen still come to the lock window.
                enter_password(d, PASSWORD)
                main_window(d)
                wait_for(lambda: other.can_grab() == FREE, 5, "the board to give the input back")
                other.uncover(cover)

    def test_lock_says_so_while_another_program_holds_the_keyboard(self):
        with Desktop() as d:
            start_locked(d)
            with OtherClient(d.display) as other:
                self.assertTrue(other.hold_keyboard(), "the other program takes the keyboard")
                choose_destination(d, 6)
                leave_away(d)
                lock_window(d)
                d.wait_region(NOTICE, colours.YELLOW, timeout=5, at_least=0.05, tol=60,
                              what="the line saying the screen is not locked")

                other.release_keyboard()
                wait_for(lambda: d.fraction(NOTICE, colours.YELLOW, 60) == 0, 5,
                         "the line to go once the lock holds")
                self.assertEqual(other.can_grab(), HELD)
                enter_password(d, PASSWORD)
                main_window(d)

    def test_board_next_to_the_lock_window_leaves_the_desktop_free(self):
        with Desktop() as d:
            start_locked(d)
            with OtherClient(d.display) as other:
                choose_destination(d, 6)
                wait_for(lambda: other.can_grab() == HELD, 10, "the away display to hold")
                d.write_settings({"PW": {"LOCK": ""}})  # cleared since start
                leave_away(d)
                main_window(d)
                lock_window(d)
                wait_for(lambda: other.can_grab() == FREE, 5, "nothing held with the board up")
                open_notice_menu(d)  # the board can be used


if __name__ == "__main__":
    unittest.main()
