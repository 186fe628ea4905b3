"""The real program on a virtual X desktop, for end-to-end tests.

Each test gets its own X server (Xvfb, 800 x 600 x 24), the openbox window manager and a fresh
temporary HOME, XDG_CONFIG_HOME and XDG_STATE_HOME; the program is driven with xdotool and
checked by reading the screen, the window list and the settings file, never its internals.

    from harness import Desktop, wait_for, colours

    with Desktop() as d:                      # Xvfb + openbox + fresh folders
        d.start()                             # MORIVAN_BIN; waits for the main window
        main = d.window("モリバン")            # a visible window by exact title
        d.click(main.x + 79, main.y + 104)    # screen coordinates
        wait_for(lambda: d.colour_at(400, 300) == colours.BLACK, 5, "black away display")
        assert not d.pointer_visible()
        d.restart()                           # same folders, new process

Environment: MORIVAN_BIN (the program, default build/morivan next to this tree), MORIVAN_DISPLAY
(the display number to use; when it is taken, a free one is chosen). After a failure the
temporary folder is kept, with failure.png, the screen at that moment, and program.log;
MORIVAN_KEEP=1 keeps it always.

Desktop(width=800, height=600, env=None, monitors=1)
                                           context manager; tears everything down on any exit.
                                           monitors=2: Xorg with the dummy driver instead of
                                           Xvfb, two 800 x 600 monitors side by side (RandR)
    display              ":N"
    add_monitor(); remove_monitor()        turn the second monitor on or off (monitors=2)
    home, config_dir, state_dir            the fresh folders (config_dir is XDG_CONFIG_HOME)
    settings_path        XDG_CONFIG_HOME/morivan/MORIVAN.ini
    marker_dir           XDG_STATE_HOME/morivan
    start(env=None, wait=True)             start the program; wait for "モリバン" to be visible
    stop()                                 end the program (SIGTERM, then SIGKILL)
    restart(env=None)                      stop(), then start() with the same folders
    running()                              the program's process is alive
    log()                                  the program's stdout and stderr so far
    windows(visible=True)                  the program's top-level windows: [Window]
    window(title=None, visible=True, timeout=10, where=None)
                                           wait for one window, by exact title and/or a
                                           predicate on Window; returns it or raises
    find(title=None, visible=True, where=None)   the same without waiting: Window or None
    screenshot(box=None)                   PIL RGB image of the screen (or of box x, y, w, h)
    colour_at(x, y)                        (r, g, b) at a screen point
    fraction(box, colour, tol=24)          share of the pixels of box near colour, 0.0..1.0
    region_is(box, colour, at_least=0.9, tol=24)
    wait_region(box, colour, timeout=10, at_least=0.9, tol=24, what=None)
    bounding_box(box, colour, tol=24)      the box of the pixels near colour inside box, or None
    pointer_position(); move(x, y); click(x, y, button=1); right_click(x, y); double_click(x, y)
    type_text(text)                        xdotool type (Japanese works: keysyms are remapped)
    key(*names)                            xdotool key, e.g. key("Return"), key("alt+F4")
    activate(window); close(window)        focus a window; close it as its close box does
    popup(); choose_from_popup(index)      the open popup menu; choose its item by keyboard
    pointer_visible()                      the cursor image shown now has any opaque pixel
    bells()                                how many times the display bell has rung so far
    settings_bytes()                       the settings file as bytes (b"" when missing)
    settings()                             {section: {key: value}}, decoded from CP932
    write_settings(sections)               write the settings file (CP932, CRLF) before start
    save_screenshot(path)                  PNG of the whole screen
    guard_pid()                            the pid of the program's lock guard, or None
    lock_calls()                           how many times the guard has run the desktop's lock
                                           command: MORIVAN_LOCK_COMMAND records each call (a
                                           test never locks the session it runs in)

Window: id, title, x, y, width, height (client area, screen coordinates), viewable,
    box (x, y, width, height), frame() -> outer box incl. the window manager's frame,
    point(cx, cy) -> screen point of a client point, refresh().

wait_for(condition, timeout=10, what=None, interval=0.05): polls until condition() is truthy and
returns its value; raises AssertionError naming `what` (and the last value) on timeout.
text_width(text, px, bold=False): advance width of text in IPA P Gothic, the stand-in face.
hash_password(text): the Argon2id stored form that the program writes (libsodium, CP932 bytes).
colours: the named colours of the program (BLACK, SILVER, AQUA, YELLOW, RED, BLUE, WHITE) and
    DESKTOP, the root window's background.
"""

import ctypes
import ctypes.util
import errno
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
from types import SimpleNamespace

from PIL import Image, ImageChops

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_ROOT = os.path.dirname(os.path.dirname(HERE))
MAIN_TITLE = "モリバン"

colours = SimpleNamespace(
    BLACK=(0, 0, 0),
    SILVER=(192, 192, 192),
    AQUA=(0, 255, 255),
    YELLOW=(255, 255, 0),
    RED=(255, 0, 0),
    BLUE=(0, 0, 255),
    WHITE=(255, 255, 255),
    DESKTOP=(58, 110, 165),  # the root window's background
)


def wait_for(condition, timeout=10, what=None, interval=0.05):
    deadline = time.monotonic() + timeout
    last = None
    while True:
        last = condition()
        if last:
            return last
        if time.monotonic() >= deadline:
            raise AssertionError(
                "timed out after %.1f s waiting for %s (last value: %r)"
                % (timeout, what or getattr(condition, "__name__", "a condition"), last)
            )
        time.sleep(interval)


def near(c1, c2, tol=24):
    return all(abs(a - b) <= tol for a, b in zip(c1, c2))


# --- Xlib through ctypes: screen reading, the cursor image and the bell ------------------------

_x11 = ctypes.CDLL("libX11.so.6")
_xfixes = ctypes.CDLL("libXfixes.so.3")
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XPending.argtypes = [ctypes.c_void_p]
_x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
_x11.XGetImage.restype = ctypes.c_void_p
_x11.XGetImage.argtypes = [
    ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
    ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
]
_x11.XDestroyImage.argtypes = [ctypes.c_void_p]
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                            ctypes.c_void_p]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                       ctypes.c_int, ctypes.c_int, ctypes.POINTER(ctypes.c_int),
                                       ctypes.POINTER(ctypes.c_int),
                                       ctypes.POINTER(ctypes.c_ulong)]
_x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                            ctypes.POINTER(ctypes.c_ulong),
                            ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                            ctypes.POINTER(ctypes.c_uint)]
_x11.XkbQueryExtension.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_int)] * 5
_x11.XkbSelectEvents.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
# A window that went between two requests (the overlay window, released as the lock ends) is
# no failure of the test: the request reports it, and Xlib's default handler would end the
# whole run.
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_x11.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
_ignore_x_errors = _ERROR_HANDLER(lambda dpy, error: 0)
_x11.XSetErrorHandler(_ignore_x_errors)

_ZPIXMAP = 2
_XKB_USE_CORE_KBD = 0x100
_XKB_BELL_NOTIFY = 8
_XKB_BELL_NOTIFY_MASK = 1 << 8


class _XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
    ]


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class _CursorImage(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_short), ("y", ctypes.c_short),
        ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
        ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
        ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
        ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p),
    ]


_xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_CursorImage)
_xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
_xfixes.XFixesQueryExtension.argtypes = [
    ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]


def children_of(dpy, window):
    root, parent = ctypes.c_ulong(), ctypes.c_ulong()
    children = ctypes.POINTER(ctypes.c_ulong)()
    count = ctypes.c_uint()
    if not _x11.XQueryTree(dpy, window, ctypes.byref(root), ctypes.byref(parent),
                           ctypes.byref(children), ctypes.byref(count)):
        return []
    found = [children[i] for i in range(count.value)]
    if children:
        _x11.XFree(children)
    return found


def overlay_window(dpy, root):
    """The Composite overlay window while it is up (the program's lock puts its windows there),
    or 0. The X server keeps it out of the root's tree, so xdotool does not find what is in it:
    it is the topmost window at a point of the screen that is none of the root's children."""
    _x11.XSync(dpy, 0)
    x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
    if not _x11.XTranslateCoordinates(dpy, root, root, 1, 1, ctypes.byref(x), ctypes.byref(y),
                                      ctypes.byref(child)):
        return 0
    if not child.value or child.value in children_of(dpy, root):
        return 0
    return child.value


class _XConnection:
    def __init__(self, display):
        self.dpy = _x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + display)
        self.root = _x11.XDefaultRootWindow(self.dpy)
        ev, err = ctypes.c_int(), ctypes.c_int()
        if not _xfixes.XFixesQueryExtension(self.dpy, ctypes.byref(ev), ctypes.byref(err)):
            raise RuntimeError("the X server has no XFIXES extension")
        opcode, major, minor = ctypes.c_int(), ctypes.c_int(1), ctypes.c_int(0)
        self.xkb_event = ctypes.c_int()
        if not _x11.XkbQueryExtension(self.dpy, ctypes.byref(opcode), ctypes.byref(self.xkb_event),
                                      ctypes.byref(err), ctypes.byref(major), ctypes.byref(minor)):
            raise RuntimeError("the X server has no XKEYBOARD extension")
        _x11.XkbSelectEvents(self.dpy, _XKB_USE_CORE_KBD, _XKB_BELL_NOTIFY_MASK,
                             _XKB_BELL_NOTIFY_MASK)
        _x11.XSync(self.dpy, 0)
        self.bell_count = 0

    def close(self):
        if self.dpy:
            _x11.XCloseDisplay(self.dpy)
            self.dpy = None

    def overlay_children(self):
        overlay = overlay_window(self.dpy, self.root)
        return children_of(self.dpy, overlay) if overlay else []

    def windows_at(self, x, y):
        """The windows at a point of the screen, from the root's topmost child there down to the
        innermost: where a click there goes (the overlay window included)."""
        _x11.XSync(self.dpy, 0)
        chain, window = [], self.root
        tx, ty, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        while _x11.XTranslateCoordinates(self.dpy, self.root, window, x, y, ctypes.byref(tx),
                                         ctypes.byref(ty), ctypes.byref(child)) and child.value:
            window = child.value
            chain.append(window)
        return chain

    def grab(self, x, y, w, h):
        _x11.XSync(self.dpy, 0)
        ptr = _x11.XGetImage(self.dpy, self.root, x, y, w, h, 0xFFFFFFFF, _ZPIXMAP)
        if not ptr:
            raise RuntimeError("XGetImage failed")
        try:
            img = _XImage.from_address(ptr)
            if img.bits_per_pixel != 32:
                raise RuntimeError("unexpected %d bits per pixel" % img.bits_per_pixel)
            data = ctypes.string_at(img.data, img.bytes_per_line * h)
            return Image.frombuffer("RGB", (w, h), data, "raw", "BGRX", img.bytes_per_line, 1)
        finally:
            _x11.XDestroyImage(ptr)

    def cursor_opaque_pixels(self):
        ptr = _xfixes.XFixesGetCursorImage(self.dpy)
        if not ptr:
            raise RuntimeError("XFixesGetCursorImage failed")
        try:
            ci = ptr.contents
            return sum(1 for i in range(ci.width * ci.height) if (ci.pixels[i] >> 24) & 0xFF)
        finally:
            _x11.XFree(ptr)

    def request_close(self, wid):
        """Asks the window manager to close a window (_NET_CLOSE_WINDOW), as its close box or a
        task bar does; the window manager sends the window WM_DELETE_WINDOW."""
        ev = _XClientMessageEvent()
        ev.type = 33  # ClientMessage
        ev.send_event = 1
        ev.window = wid
        ev.message_type = _x11.XInternAtom(self.dpy, b"_NET_CLOSE_WINDOW", 0)
        ev.format = 32
        ev.data[1] = 2  # from a pager: the user asked for it
        buf = ctypes.create_string_buffer(192)
        ctypes.memmove(buf, ctypes.byref(ev), ctypes.sizeof(ev))
        mask = (1 << 19) | (1 << 20)  # SubstructureNotify | SubstructureRedirect
        if not _x11.XSendEvent(self.dpy, self.root, 0, mask, buf):
            raise RuntimeError("XSendEvent failed")
        _x11.XSync(self.dpy, 0)

    def bells(self):
        _x11.XSync(self.dpy, 0)
        buf = ctypes.create_string_buffer(192)  # sizeof(XEvent)
        while _x11.XPending(self.dpy):
            _x11.XNextEvent(self.dpy, buf)
            ev_type = ctypes.c_int.from_buffer(buf, 0).value
            xkb_type = ctypes.c_int.from_buffer(buf, 40).value  # XkbAnyEvent.xkb_type
            if ev_type == self.xkb_event.value and xkb_type == _XKB_BELL_NOTIFY:
                self.bell_count += 1
        return self.bell_count


def hash_password(text):
    """The stored form the program writes: libsodium Argon2id over the CP932 bytes."""
    sodium = ctypes.CDLL(ctypes.util.find_library("sodium") or "libsodium.so.23")
    if sodium.sodium_init() < 0:
        raise RuntimeError("sodium_init failed")
    sodium.crypto_pwhash_opslimit_interactive.restype = ctypes.c_ulonglong
    sodium.crypto_pwhash_memlimit_interactive.restype = ctypes.c_size_t
    sodium.crypto_pwhash_str.argtypes = [
        ctypes.c_char_p, ctypes.c_char_p, ctypes.c_ulonglong, ctypes.c_ulonglong, ctypes.c_size_t]
    out = ctypes.create_string_buffer(128)
    raw = text.encode("cp932")
    if sodium.crypto_pwhash_str(out, raw, len(raw), sodium.crypto_pwhash_opslimit_interactive(),
                                sodium.crypto_pwhash_memlimit_interactive()) != 0:
        raise RuntimeError("crypto_pwhash_str failed")
    return out.value.decode("ascii")


def _die_with_parent():
    # Children go when the test process goes, also when ctest kills it on a timeout.
    libc = ctypes.CDLL(None)
    libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


# The second monitor's mode (the dummy driver's outputs other than the first have none).
_SECOND_MODE = ["800x600_60", "38.25", "800", "832", "912", "1024", "600", "603", "607", "624",
                "-hsync", "+vsync"]

_XORG_DUMMY_CONF = """Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual %d %d
    EndSubSection
EndSection
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
"""


class Window:
    def __init__(self, desktop, wid):
        self.desktop = desktop
        self.id = wid
        self.refresh()

    def refresh(self):
        info = self.desktop._run(["xwininfo", "-id", str(self.id)], check=False)
        def field(name):
            m = re.search(r"^\s*%s:\s*(-?\d+)" % re.escape(name), info, re.M)
            return int(m.group(1)) if m else 0
        self.x = field("Absolute upper-left X")
        self.y = field("Absolute upper-left Y")
        self.width = field("Width")
        self.height = field("Height")
        self.viewable = "Map State: IsViewable" in info
        self.bypasses_wm = "Override Redirect State: yes" in info
        self.title = self.desktop._run(["xdotool", "getwindowname", str(self.id)],
                                       check=False).rstrip("\n")
        return self

    @property
    def box(self):
        return (self.x, self.y, self.width, self.height)

    def frame(self):
        """The outer box, the window manager's frame and title bar included."""
        extents = self.desktop._run(["xprop", "-id", str(self.id), "_NET_FRAME_EXTENTS"],
                                    check=False)
        m = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", extents)
        left, right, top, bottom = (int(v) for v in m.groups()) if m else (0, 0, 0, 0)
        return (self.x - left, self.y - top, self.width + left + right,
                self.height + top + bottom)

    def point(self, cx, cy):
        return (self.x + cx, self.y + cy)

    def __repr__(self):
        return "Window(0x%x %r %dx%d+%d+%d%s)" % (
            self.id, self.title, self.width, self.height, self.x, self.y,
            "" if self.viewable else " unmapped")


class Desktop:
    def __init__(self, width=800, height=600, env=None, monitors=1):
        self.width = width
        self.height = height
        self.monitors = monitors
        self.screen_size = (width, height)  # the root window's, all monitors together
        self.extra_env = dict(env or {})
        self.program = None
        self._xvfb = None
        self._wm = None
        self._x = None
        self._tmp = None
        self._log = None
        self._spare_keycodes = None
        self._bound = {}

    # --- set-up and tear-down ---------------------------------------------------------------

    def __enter__(self):
        try:
            self._tmp = tempfile.mkdtemp(prefix="morivan-desktop-")
            self.home = os.path.join(self._tmp, "home")
            self.config_dir = os.path.join(self.home, ".config")
            self.state_dir = os.path.join(self.home, ".local", "state")
            self.runtime_dir = os.path.join(self._tmp, "runtime")
            for path in (self.config_dir, self.state_dir, self.runtime_dir):
                os.makedirs(path, mode=0o700)
            self.settings_path = os.path.join(self.config_dir, "morivan", "MORIVAN.ini")
            self.lock_record = os.path.join(self._tmp, "lock-calls")
            self.marker_dir = os.path.join(self.state_dir, "morivan")
            self._start_x()
            self._start_wm()
            return self
        except BaseException:
            self.__exit__(None, None, None)
            raise

    def __exit__(self, exc_type, exc, tb):
        failed = exc_type is not None and self._tmp is not None
        if failed and self._x is not None:
            try:
                self.save_screenshot(os.path.join(self._tmp, "failure.png"))
            except Exception:  # the screen may be gone with the failure
                pass
        if failed and self.program is not None:
            status = self.program.poll()
            print("---- program %s; its output ----\n%s" % (
                "running" if status is None else "ended with status %d" % status, self.log()))
        for proc_name in ("program", "_wm"):
            proc = getattr(self, proc_name)
            if proc is not None:
                self._end(proc)
                setattr(self, proc_name, None)
        # Xlib ends the process when the server goes away under an open connection.
        if self._x is not None:
            self._x.close()
            self._x = None
        if self._xvfb is not None:
            self._end(self._xvfb)
            self._xvfb = None
        if self._log is not None:
            self._log.close()
        if self._tmp and not failed and not os.environ.get("MORIVAN_KEEP"):
            shutil.rmtree(self._tmp, ignore_errors=True)
        elif self._tmp:
            print("kept " + self._tmp + (" (failure.png: the screen at the failure)"
                                         if failed else ""))
        return False

    @staticmethod
    def _end(proc):
        if proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()

    def _display_free(self, n):
        return not (os.path.exists("/tmp/.X%d-lock" % n) or
                    os.path.exists("/tmp/.X11-unix/X%d" % n))

    def _start_x(self):
        wanted = os.environ.get("MORIVAN_DISPLAY")
        launch = self._launch_xvfb if self.monitors == 1 else self._launch_xorg
        # The display asked for, unless another server has it (another test run, say); then the
        # first free one.
        if not (wanted and self._display_free(int(wanted)) and launch(wanted)):
            if not launch(None):
                raise RuntimeError("the X server did not start")
        self._x = wait_for(self._try_connect, 10, "a connection to " + self.display)
        if self.monitors == 2:
            self._run(["xrandr", "--newmode", _SECOND_MODE[0]] + _SECOND_MODE[1:])
            self._run(["xrandr", "--addmode", "DUMMY1", _SECOND_MODE[0]])
            self._run(["xrandr", "--output", "DUMMY0", "--mode", "%dx%d" % (self.width, self.height)])
            self.add_monitor()

    def add_monitor(self):
        """The second monitor, right of the first (two monitors' servers only)."""
        self._run(["xrandr", "--output", "DUMMY1", "--mode", _SECOND_MODE[0],
                   "--right-of", "DUMMY0"])
        wait_for(lambda: "Monitors: 2" in self._run(["xrandr", "--listmonitors"]), 10,
                 "two monitors")
        self._read_screen_size()

    def remove_monitor(self):
        self._run(["xrandr", "--output", "DUMMY1", "--off"])
        wait_for(lambda: "Monitors: 1" in self._run(["xrandr", "--listmonitors"]), 10,
                 "one monitor")
        self._read_screen_size()

    def _read_screen_size(self):
        m = re.search(r"current (\d+) x (\d+)", self._run(["xrandr", "--current"]))
        self.screen_size = (int(m.group(1)), int(m.group(2)))

    def _launch_xorg(self, number):
        """Xorg with the dummy video driver: unlike Xvfb it has RandR outputs, so a second
        monitor can be added and removed while the server runs."""
        conf = os.path.join(self._tmp, "xorg.conf")
        with open(conf, "w") as f:
            f.write(_XORG_DUMMY_CONF % (2 * self.width, self.height))
        confdir = os.path.join(self._tmp, "xorg.conf.d")  # none of the system's snippets
        os.makedirs(confdir, exist_ok=True)
        return self._launch_server(
            ["Xorg"] + ([":" + number] if number else []) + [
                "-config", conf, "-configdir", confdir, "-logfile",
                os.path.join(self._tmp, "xorg.log"), "-nolisten", "tcp", "-noreset",
                "-novtswitch", "-sharevts"])

    def _launch_xvfb(self, number):
        return self._launch_server(
            ["Xvfb"] + ([":" + number] if number else []) + [
                "-screen", "0", "%dx%dx24" % (self.width, self.height), "-nolisten", "tcp",
                "-noreset"])

    def _launch_server(self, args):
        """Starts an X server and waits until it listens; -displayfd tells the number it took,
        or closes without one when the server gives up (for instance on a display taken)."""
        read_fd, write_fd = os.pipe()
        args = args + ["-displayfd", str(write_fd)]
        proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                pass_fds=(write_fd,), preexec_fn=_die_with_parent)
        os.close(write_fd)
        said = b""
        while not said.endswith(b"\n"):
            chunk = os.read(read_fd, 16)
            if not chunk:
                break
            said += chunk
        os.close(read_fd)
        if not said.endswith(b"\n"):
            self._end(proc)
            return None
        self._xvfb = proc
        self.display = ":" + said.decode().strip()
        return proc

    def _try_connect(self):
        try:
            return _XConnection(self.display)
        except RuntimeError as e:
            if "cannot open" in str(e):
                return None
            raise

    def env(self, extra=None):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "QT_", "DBUS_", "WAYLAND"))}
        env.update({
            "DISPLAY": self.display,
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config_dir,
            "XDG_STATE_HOME": self.state_dir,
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "QT_QPA_PLATFORM": "xcb",
            "LANG": "ja_JP.UTF-8" if _has_locale("ja_JP.utf8") else "C.UTF-8",
            "MORIVAN_LOCK_COMMAND": "echo locked >> '%s'" % self.lock_record,
        })
        env.update(self.extra_env)
        env.update(extra or {})
        return env

    def _start_wm(self):
        self._wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env(),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    preexec_fn=_die_with_parent)
        wait_for(lambda: "window id #" in self._run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
            or self._wm.poll() is not None, 10, "openbox")
        if self._wm.poll() is not None:
            raise RuntimeError("openbox ended at once")
        # A desktop colour that no window of the program uses, so that black on the screen is
        # the program's.
        self._run(["xsetroot", "-solid", "#%02x%02x%02x" % colours.DESKTOP])

    def _run(self, args, check=True, timeout=20):
        res = subprocess.run(args, env=self.env(), capture_output=True, text=True,
                             timeout=timeout)
        if check and res.returncode != 0:
            raise RuntimeError("%s failed (%d): %s" % (" ".join(args), res.returncode,
                                                       res.stderr.strip()))
        return res.stdout

    # --- the program ---------------------------------------------------------------------

    @staticmethod
    def binary():
        return os.environ.get("MORIVAN_BIN") or os.path.join(SOURCE_ROOT, "build", "morivan")

    def start(self, env=None, wait=True, args=()):
        if self.program is not None and self.program.poll() is None:
            raise RuntimeError("the program is running already")
        if self._log is not None:
            self._log.close()
        self._log_path = os.path.join(self._tmp, "program.log")
        self._log = open(self._log_path, "ab")
        self.program = wait_for(lambda: self._spawn(env, args), 60,
                                "the program to be executable")
        if wait:
            self.window(MAIN_TITLE, timeout=15)
            self.settle()
        return self.program

    def _spawn(self, env, args=()):
        try:
            return subprocess.Popen([self.binary()] + list(args), env=self.env(env), cwd=self.home,
                                    stdout=self._log, stderr=subprocess.STDOUT,
                                    preexec_fn=_die_with_parent)
        except OSError as e:
            # The build relinks the program in place: wait until it is whole again.
            if e.errno in (errno.EACCES, errno.ETXTBSY, errno.ENOENT, errno.ENOEXEC):
                return None
            raise

    def stop(self):
        if self.program is not None:
            self._end(self.program)

    def restart(self, env=None):
        self.stop()
        return self.start(env)

    def running(self):
        return self.program is not None and self.program.poll() is None

    def log(self):
        if self._log is None:
            return ""
        self._log.flush()
        with open(self._log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def guard_pid(self):
        if not self.running():
            return None
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/stat" % entry) as f:
                    stat = f.read()
            except OSError:
                continue
            # pid (comm) state ppid ...
            comm = stat[stat.index("(") + 1:stat.rindex(")")]
            ppid = int(stat[stat.rindex(")") + 2:].split()[1])
            if comm == "morivan-guard" and ppid == self.program.pid:
                return int(entry)
        return None

    def lock_calls(self):
        try:
            with open(self.lock_record) as f:
                return f.read().count("locked\n")
        except FileNotFoundError:
            return 0

    def settle(self, quiet=0.3, timeout=5):
        """Waits until the screen has not changed for `quiet` seconds (drawing has ended)."""
        deadline = time.monotonic() + timeout
        last = self.screenshot().tobytes()
        stable_since = time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.05)
            now = self.screenshot().tobytes()
            if now != last:
                last, stable_since = now, time.monotonic()
            elif time.monotonic() - stable_since >= quiet:
                return True
        return False

    # --- windows -------------------------------------------------------------------------

    def windows(self, visible=True):
        if not self.running():
            return []
        out = self._run(["xdotool", "search", "--pid", str(self.program.pid)], check=False)
        ids = [int(line) for line in out.split()]
        # During a lock the program's windows are children of the overlay window.
        for wid in self._x.overlay_children():
            pid = self._run(["xdotool", "getwindowpid", str(wid)], check=False).strip()
            if pid == str(self.program.pid) and wid not in ids:
                ids.append(wid)
        wins = []
        for wid in ids:
            w = Window(self, wid)
            # Qt's helper windows are 1 x 1 or never get a frame; top-levels are children of
            # the window manager's frames.
            if w.width <= 1 and w.height <= 1:
                continue
            if visible and not w.viewable:
                continue
            wins.append(w)
        return wins

    def find(self, title=None, visible=True, where=None):
        for w in self.windows(visible):
            if title is not None and w.title != title:
                continue
            if where is not None and not where(w):
                continue
            return w
        return None

    def on_top_at(self, window, x, y):
        """Whether a click at x, y goes to the window (or a window inside it)."""
        return window.id in self._x.windows_at(x, y)

    def window(self, title=None, visible=True, timeout=10, where=None):
        return wait_for(lambda: self.find(title, visible, where), timeout,
                        "window %r%s" % (title, " visible" if visible else ""))

    # --- the screen ----------------------------------------------------------------------

    def screenshot(self, box=None):
        sw, sh = self.screen_size
        x, y, w, h = box or (0, 0, sw, sh)
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(sw, x + w), min(sh, y + h)
        return self._x.grab(x0, y0, max(1, x1 - x0), max(1, y1 - y0))

    def save_screenshot(self, path):
        self.screenshot().save(path)

    def colour_at(self, x, y):
        return self.screenshot((x, y, 1, 1)).getpixel((0, 0))

    def fraction(self, box, colour, tol=24):
        mask = _colour_mask(self.screenshot(box), colour, tol)
        return mask.histogram()[255] / max(1, mask.width * mask.height)

    def region_is(self, box, colour, at_least=0.9, tol=24):
        return self.fraction(box, colour, tol) >= at_least

    def wait_region(self, box, colour, timeout=10, at_least=0.9, tol=24, what=None):
        seen = []

        def check():
            seen.append(self.fraction(box, colour, tol))
            return seen[-1] >= at_least

        try:
            return wait_for(check, timeout, what or "%r to be %r" % (box, colour))
        except AssertionError as e:
            raise AssertionError("%s; share of that colour: %.3f" % (e, seen[-1])) from None

    def bounding_box(self, box, colour, tol=24):
        found = _colour_mask(self.screenshot(box), colour, tol).getbbox()
        if not found:
            return None
        x0, y0, x1, y1 = found
        return (max(0, box[0]) + x0, max(0, box[1]) + y0, x1 - x0, y1 - y0)

    # --- input ---------------------------------------------------------------------------

    def pointer_position(self):
        out = self._run(["xdotool", "getmouselocation", "--shell"])
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return (int(values["X"]), int(values["Y"]))

    def move(self, x, y):
        # xdotool's --sync waits for a motion event, which never comes for the point the
        # pointer is at already.
        if self.pointer_position() != (x, y):
            self._run(["xdotool", "mousemove", "--sync", str(x), str(y)])

    def click(self, x, y, button=1):
        self.move(x, y)
        self._run(["xdotool", "click", str(button)])

    def right_click(self, x, y):
        self.click(x, y, 3)

    def double_click(self, x, y):
        self.move(x, y)
        self._run(["xdotool", "click", "--repeat", "2", "1"])

    def type_text(self, text, delay_ms=40):
        """Types text into the focused window. ASCII goes through `xdotool type`; any other
        character is first bound to a spare key of the keymap and then pressed as that key. (The
        remapping that `xdotool type` does by itself, one stroke at a time, races with the
        program's reading of the changed keymap and drops characters when the machine is
        busy.) Line breaks are Return key presses."""
        for i, line in enumerate(text.split("\n")):
            if i:
                self.key("Return")
            for run in re.findall(r"[\x20-\x7e]+|[^\x20-\x7e]+", line):
                if run.isascii():
                    self._run(["xdotool", "type", "--delay", str(delay_ms), "--", run],
                              timeout=20 + len(run) * delay_ms / 500)
                else:
                    self._type_unmapped(run, delay_ms)

    def _type_unmapped(self, run, delay_ms):
        if self._spare_keycodes is None:
            out = self._run(["xmodmap", "-pke"])
            self._spare_keycodes = [int(line.split()[1]) for line in out.splitlines()
                                    if line.strip().endswith("=")]
            self._bound = {}
        chars = list(dict.fromkeys(run))
        if len(chars) > len(self._spare_keycodes):
            half = len(run) // 2
            self._type_unmapped(run[:half], delay_ms)
            self._type_unmapped(run[half:], delay_ms)
            return
        missing = [c for c in chars if c not in self._bound]
        if missing:
            if len(self._bound) + len(missing) > len(self._spare_keycodes):
                # Rebinding keys that were just pressed: let the program take them first.
                self.settle()
                self._bound = {}
                missing = chars
            free = [k for k in self._spare_keycodes if k not in self._bound.values()]
            expressions = []
            for char, keycode in zip(missing, free):
                self._bound[char] = keycode
                expressions += ["-e", "keycode %d = U%04X" % (keycode, ord(char))]
            self._run(["xmodmap"] + expressions)
        self._run(["xdotool", "key", "--delay", str(delay_ms)] +
                  ["U%04X" % ord(c) for c in run], timeout=20 + len(run) * delay_ms / 500)

    def key(self, *names):
        self._run(["xdotool", "key", "--delay", "40"] + list(names))

    def activate(self, window):
        self._run(["xdotool", "windowactivate", "--sync", str(window.id)])

    def close(self, window):
        """Closes a window as its close box does: through the window manager, which sends the
        window WM_DELETE_WINDOW. (Alt+F4 is key("alt+F4") on the active window.)"""
        self._x.request_close(window.id)

    def popup(self, timeout=5):
        """The open popup menu: the program's visible override-redirect window that is not a
        whole monitor's (the lock window and the black covers over the monitors bypass the
        window manager too)."""
        return self.window(where=lambda w: self._override_redirect(w.id) and
                           (w.width, w.height) != (self.width, self.height), timeout=timeout)

    def choose_from_popup(self, index, timeout=5):
        """Chooses item `index` (0 = first) of the popup menu that is open, by keyboard."""
        menu = self.popup(timeout)
        self.key(*(["Down"] * (index + 1) + ["Return"]))
        wait_for(lambda: not self.find(where=lambda w: w.id == menu.id), timeout,
                 "the popup menu to close")

    def _override_redirect(self, wid):
        return "Override Redirect State: yes" in self._run(["xwininfo", "-id", str(wid)],
                                                           check=False)

    # --- pointer and bell ----------------------------------------------------------------

    def pointer_visible(self):
        return self._x.cursor_opaque_pixels() > 0

    def bells(self):
        return self._x.bells()

    # --- the settings file ---------------------------------------------------------------

    def settings_bytes(self):
        try:
            with open(self.settings_path, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def settings(self):
        sections, current = {}, None
        for raw in self.settings_bytes().split(b"\n"):
            line = raw.rstrip(b"\r").decode("cp932").strip()
            if line.startswith("[") and line.endswith("]"):
                current = sections.setdefault(line[1:-1], {})
            elif "=" in line and current is not None:
                k, v = line.split("=", 1)
                current[k.strip()] = v.strip()
        return sections

    def write_settings(self, sections):
        os.makedirs(os.path.dirname(self.settings_path), mode=0o700, exist_ok=True)
        lines = []
        for name, keys in sections.items():
            lines.append("[%s]" % name)
            lines.extend("%s=%s" % kv for kv in keys.items())
        with open(self.settings_path, "wb") as f:
            f.write(("\r\n".join(lines) + "\r\n").encode("cp932"))
        os.chmod(self.settings_path, 0o600)


def _colour_mask(img, colour, tol):
    """An L image: 255 where img is within tol of colour in every channel, else 0."""
    bands = [band.point(lambda p, v=v: 255 if abs(p - v) <= tol else 0)
             for band, v in zip(img.split(), colour)]
    return ImageChops.multiply(ImageChops.multiply(bands[0], bands[1]), bands[2])


def text_width(text, px, bold=False):
    """The advance width of text in IPA P Gothic, the face that stands in for the program's."""
    from PIL import ImageFont
    font = ImageFont.truetype("/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf", px)
    return font.getlength(text) + (len(text) if bold else 0)


def _has_locale(name):
    try:
        out = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout
    except OSError:
        return False
    return name.lower() in out.lower().split()
