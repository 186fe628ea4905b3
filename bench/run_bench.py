"""Measures the program against its floors and writes bench/RESULTS.md.

    /usr/bin/python3 bench/run_bench.py [--build DIR] [--start-rounds N] [--away-rounds N]
                                        [--rounds N] [--quick]

Every measure runs the program and its floors interleaved, run by run, on the same X server,
so that what the machine is doing meanwhile falls on all of them alike; each figure is the
median of its runs, with the spread beside it.

Start: on an Xvfb 800x600 without a window manager, the wall time from exec to the MapNotify of
the main window (a 297 x 273 top-level window), and VmHWM read at that moment. In each round the
program, the step-stamped program (bench/start_steps.cpp) and the three floors start once each
with a private session bus (dbus-run-session, started before the round, as a desktop has it)
and once without one, in an order that turns by one place every round. The floors: the bare Qt
window (bench/qt_floor.cpp), the board's visible text drawn the plain Qt way
(bench/qt_board_floor.cpp), and ten Japanese captions measured by hand before the show
(bench/qt_text_floor.cpp, for comparison).

Away display: on one Xvfb 800x600 with openbox and a session bus, the program is started on a
fresh settings folder, a destination is clicked, and once the black screen stands, the CPU time
of the program and of the X server (the sum over their threads of /proc/PID/task/*/schedstat,
in nanoseconds) is taken over 10 s. The Xlib floor (bench/xlib_floor.c) runs the same way, in
turns with the program. Ticks per second are counted from outside: the box moves one pixel per
tick in each direction along a known bouncing path, so its place on the screen at the start
and at the end of the window (each read twice, a few ticks apart, to know the directions)
gives the number of ticks in between. Nine rounds; the ratio is taken twice, as the program's
median over the floor's and as the median of each round's program over the floor beside it
(the machine's speed drifts from round to round), and the target holds for both.

Lock window waiting: the same Xvfb, the program with a stored password, the away display
clicked away to the lock window, untouched, in turns with two full-screen Qt windows whose
focused line edit blinks its caret (bench/qt_caret_floor.cpp): the lock's own field as plain
Qt draws it (its place, frame and 32-px face) and a bare frameless one in the default font.
The CPU of the client, of its lock guard and of the X server from 1 to 9 s after the window
shows (the program's caret still blinks), and for 10 s from 11 s on (the program's caret at
rest; the floors' blink on). While it blinks, the program is held to its field in plain Qt,
by the medians and round by round. The program sends its windows' pixels over the connection
instead of through shared images; the same field doing the same (QT_XCB_NO_MITSHM) is measured
beside it while it blinks, and reported without a target.

Lock: bench/password_check_bench and bench/return_click_bench (offscreen platform).

Typing: bench/typing_burst_bench (offscreen platform): a burst of keys into the lock's entry
field holding 0 and 40,000 characters, the cost per key and the time to show the burst after
its last key, against a bare QLineEdit fed key by key; bench/long_entry_bench: 100,000 and
300,000 keys typed, then the idle field's CPU, the memory grown and the time of OK.

The exit status is 1 when a target is missed.
"""

import argparse
import ctypes
import json
import os
import platform
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
MAIN_TITLE = "モリバン"

# The away display's path (the memo's Left and Top) and where its corner shows.
X_LOW, X_HIGH, Y_LOW, Y_HIGH = 9, 181, 9, 471
X_PERIOD, Y_PERIOD = 2 * (X_HIGH - X_LOW), 2 * (Y_HIGH - Y_LOW)
BOX_W, BOX_H = 620, 135
CORNER_DX, CORNER_DY = -5, -8  # Panel1 at -5, -8 of the client area
LOCK_ENTRY_AT = (352, 244)  # inside the lock window's yellow entry field, off its text

# OWASP's Argon2id minimums (memory in KiB, passes), each with one lane.
OWASP_ARGON2ID = [(47104, 1), (19456, 2), (12288, 3), (9216, 4), (7168, 5)]

TARGETS = {
    "away": 1.2,        # program + X server, times the Xlib floor
    "ticks": 99.0,      # ticks per second, at least
    "start_wall": 1.1,  # first complete frame, times the board's text drawn the plain Qt way
    "start_rss": 1.05,  # peak RSS at the first complete frame, times the same floor
    "lock_idle": 1.0e-3,  # the lock window waiting: the program's CPU seconds per second
    "lock_blink": 1.0,  # the same while its caret blinks, times its own field in plain Qt
    "check_s": 0.100,   # one password check, at most
    "click": 1.2,       # return click, times one check
    "burst_key": 2.0,   # cost per key of a burst at 40,000 characters, times at none
    "burst_shown_s": 0.100,  # a burst shown after its last key, at 40,000 characters
    "long_idle": 1.5,   # idle CPU of the entry after 300,000 keys, times an empty one's (noise)
    "long_ok_s": 0.050,  # OK at 300,000 characters, beyond one check of them
}

# The start runs: name, executable (under the build folder), what the report calls it.
START_KINDS = [
    ("program", "morivan", "the program"),
    ("steps", "bench/start_steps", "the program, step-stamped"),
    ("bare", "bench/qt_floor", "bare Qt window (qt_floor)"),
    ("board", "bench/qt_board_floor", "board's text, plain Qt (qt_board_floor)"),
    ("text", "bench/qt_text_floor", "captions measured by hand (qt_text_floor)"),
    ("board_steps", "bench/qt_board_floor_steps", "board's text, step-stamped"),
]
STAMPED = ("steps", "board_steps")
SETTLE_MS = 400  # the image unchanged this long: the frame is complete
# RESULTS.md from this heading on is the profile, written by hand; a run keeps it.
PROFILE_HEADING = "## Where the time goes"
# The steps start_steps stamps, in order, after the exec; frame_watch adds the map and the
# complete frame. The stamped board floor stamps ctors, main, qt and widgets (all its widgets
# made).
STEP_ORDER = ["exec", "ctors", "main", "guard", "claim", "qt", "Form1", "OKBottomDlg", "AboutBox", "PasswordDlg",
              "Form2", "Form3", "widgets", "map", "expose", "painted", "frame"]
STEP_MEANING = {
    "ctors": "exec to the program's own static constructors: the libraries loaded, relocated and"
             " their constructors run",
    "main": "the program's static constructors, to main()",
    "guard": "the command line answered (the lock's guard starts after the first paint)",
    "claim": "the display claimed for this copy: one board per user and display",
    "qt": "Application->Initialize(): QApplication (xcb connection), style, default font",
    "Form1": "Form1 made and FormCreate run (settings read, memo lines, captions)",
    "OKBottomDlg": "OKBottomDlg made",
    "AboutBox": "AboutBox made (with its icon)",
    "PasswordDlg": "PasswordDlg made (creation handler reads the settings)",
    "Form2": "Form2 made (creation handler reads the settings)",
    "Form3": "Form3 made (its introduction text)",
    "widgets": "Run(): Form1's controls get their Qt widgets",
    "map": "Qt's show: polish, native window, properties, the icon, map",
    "expose": "the X server's first expose reaches the main window",
    "painted": "the first paint: Qt's font database (fontconfig), the faces, each control",
    "frame": "the image's last change: later paints, the X server putting the image",
}


def prior_stamp(steps, before):
    """The stamp a step is counted from: the one before it, or, where a run has not stamped
    that one (the floor has no windows of its own), the nearest earlier one it has."""
    i = STEP_ORDER.index(before)
    while STEP_ORDER[i] not in steps:
        i -= 1
    return steps[STEP_ORDER[i]]


# --- Xlib through ctypes -------------------------------------------------------------------

x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XPending.argtypes = [ctypes.c_void_p]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
x11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                          ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XDestroyImage.argtypes = [ctypes.c_void_p]
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
x11.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
_ignore_errors = _ERROR_HANDLER(lambda dpy, err: 0)  # a window gone meanwhile is no failure
x11.XSetErrorHandler(_ignore_errors)

SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
MAP_NOTIFY = 19
ZPIXMAP = 2


class XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
    ]


class XConnection:
    def __init__(self, display):
        self.dpy = x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + display)
        self.root = x11.XDefaultRootWindow(self.dpy)

    def close(self):
        if self.dpy:
            x11.XCloseDisplay(self.dpy)
            self.dpy = None

    def grab(self, w, h):
        ptr = x11.XGetImage(self.dpy, self.root, 0, 0, w, h, 0xFFFFFFFF, ZPIXMAP)
        if not ptr:
            raise RuntimeError("XGetImage failed")
        try:
            img = XImage.from_address(ptr)
            data = ctypes.string_at(img.data, img.bytes_per_line * h)
            return Image.frombuffer("RGB", (w, h), data, "raw", "BGRX", img.bytes_per_line, 1)
        finally:
            x11.XDestroyImage(ptr)

    def watch_maps(self):
        x11.XSelectInput(self.dpy, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        x11.XSync(self.dpy, 0)

    def size_of(self, window):
        root = ctypes.c_ulong()
        x, y = ctypes.c_int(), ctypes.c_int()
        w, h, bw, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        if not x11.XGetGeometry(self.dpy, window, ctypes.byref(root), ctypes.byref(x),
                                ctypes.byref(y), ctypes.byref(w), ctypes.byref(h),
                                ctypes.byref(bw), ctypes.byref(depth)):
            return (0, 0)
        return (w.value, h.value)

    def wait_map(self, timeout, wanted):
        """The first top-level window mapped on the root that wanted(w, h) accepts."""
        deadline = time.monotonic() + timeout
        buf = ctypes.create_string_buffer(192)  # sizeof(XEvent)
        fd = x11.XConnectionNumber(self.dpy)
        while True:
            while x11.XPending(self.dpy):
                x11.XNextEvent(self.dpy, buf)
                if ctypes.c_int.from_buffer(buf, 0).value != MAP_NOTIFY:
                    continue
                when = time.monotonic()
                window = ctypes.c_ulong.from_buffer(buf, 40).value
                override_redirect = ctypes.c_int.from_buffer(buf, 48).value
                if not override_redirect and wanted(*self.size_of(window)):
                    return when
            left = deadline - time.monotonic()
            if left <= 0:
                raise RuntimeError("no window was mapped within %d s" % timeout)
            select.select([fd], [], [], left)


# --- processes -----------------------------------------------------------------------------

def cpu_seconds(pid):
    """CPU time of every thread of pid, from the scheduler's nanosecond counts."""
    total = 0
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                total += int(f.read().split()[0])
        except FileNotFoundError:  # a thread that ended meanwhile
            pass
    return total / 1e9


def peak_rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise RuntimeError("no VmHWM for %d" % pid)


def end(proc):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def die_with_parent():
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def wait_for(condition, timeout, what, server=None):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            if server is not None and os.environ.get("MORIVAN_BENCH_KEEP"):
                server.x.grab(800, 600).save(os.environ["MORIVAN_BENCH_KEEP"])
            raise RuntimeError("timed out waiting for " + what)
        time.sleep(0.05)


class SessionBus:
    """A private D-Bus session bus from dbus-run-session, alive until close()."""

    def __init__(self, env):
        # The shell prints the bus address and then holds the bus open until its input ends.
        self.proc = subprocess.Popen(
            ["dbus-run-session", "--", "sh", "-c", 'echo "$DBUS_SESSION_BUS_ADDRESS"; exec cat'],
            env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            text=True, preexec_fn=die_with_parent)
        self.address = self.proc.stdout.readline().strip()
        if not self.address:
            raise RuntimeError("dbus-run-session gave no bus address")

    def close(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                end(self.proc)


class Server:
    """Xvfb 800x600x24 on a free display, with openbox when asked, and a session bus."""

    def __init__(self, tmp, wm):
        self.tmp = tmp
        self.wm = None
        self.bus = None
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "800x600x24",
             "-nolisten", "tcp", "-noreset"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_fd,),
            preexec_fn=die_with_parent)
        os.close(write_fd)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_fd, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read_fd)
        self.display = ":" + number.decode().strip()
        self.x = wait_for(lambda: self._connect(), 10, "Xvfb")
        self.bus = SessionBus(self.env(bus=False))
        if wm:
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env(),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       preexec_fn=die_with_parent)
            wait_for(lambda: "window id #" in self.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]), 10, "openbox")
            time.sleep(0.5)  # openbox announces itself before it has finished starting

    def _connect(self):
        try:
            return XConnection(self.display)
        except RuntimeError:
            return None

    def close(self):
        if self.wm:
            end(self.wm)
        if self.bus:
            self.bus.close()
        self.x.close()
        end(self.xvfb)

    def env(self, home=None, bus=True):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "QT_", "DBUS_", "WAYLAND", "SESSION_MANAGER"))}
        env.update({"DISPLAY": self.display, "QT_QPA_PLATFORM": "xcb", "LANG": "C.UTF-8"})
        if bus and self.bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address
        if home:
            env.update({
                "HOME": home,
                "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
                "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
            })
        return env

    def run(self, args):
        return subprocess.run(args, env=self.env(), capture_output=True, text=True).stdout

    def park_pointer(self):
        """The pointer in the screen's corner, outside every window the start makes: a button
        under it would be drawn a second time, hovered, in one run and not in another."""
        self.run(["xdotool", "mousemove", "799", "599"])

    def fresh_home(self):
        home = tempfile.mkdtemp(dir=self.tmp, prefix="home-")
        for sub in (".config", os.path.join(".local", "state"), "runtime"):
            os.makedirs(os.path.join(home, sub), mode=0o700)
        return home

    def spawn(self, args, home, bus=True, stdout=subprocess.DEVNULL):
        return subprocess.Popen(args, env=self.env(home, bus), cwd=home, stdout=stdout,
                                stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)


# --- the away display ----------------------------------------------------------------------

def box_corner(image):
    """(Left, Top) of the memo from the screen, or None when no whole box shows."""
    bbox = image.getbbox()  # everything that is not black
    if not bbox:
        return None
    x0, y0, x1, y1 = bbox
    if (x1 - x0, y1 - y0) != (BOX_W, BOX_H):
        return None
    return (x0 - CORNER_DX, y0 - CORNER_DY)


def axis_at(phase, low, high):
    period = 2 * (high - low)
    phase %= period
    return low + phase if phase <= high - low else high - (phase - (high - low))


def axis_phases(value, low, high):
    """The phases at which the path stands at value: one on the way up, one on the way down."""
    up = value - low
    down = (high - low) + (high - value)
    return {up % (2 * (high - low)), down % (2 * (high - low))}


def state_at(p, n):
    return (axis_at(p[0] + n, X_LOW, X_HIGH), axis_at(p[1] + n, Y_LOW, Y_HIGH))


def count_ticks(samples):
    """Ticks between the first and the last of [(time, (left, top))]: the numbers that fit the
    known path through every sample, the nearest to 100 per second when several fit."""
    t0, first = samples[0]
    gaps = [(tb - ta, pos) for (ta, _), (tb, pos) in zip(samples, samples[1:])]
    best = None

    def search(phase, index, total, miss):
        nonlocal best
        if index == len(gaps):
            if best is None or miss < best[1]:
                best = (total, miss)
            return
        seconds, pos = gaps[index]
        expected = 100 * seconds
        for n in range(0, int(expected * 2) + 3):
            if state_at(phase, total + n) == pos:
                search(phase, index + 1, total + n, miss + abs(n - expected))

    for px in axis_phases(first[0], X_LOW, X_HIGH):
        for py in axis_phases(first[1], Y_LOW, Y_HIGH):
            search((px, py), 0, 0, 0.0)
    if best is None:
        raise RuntimeError("the box did not follow the away display's path: %r" % samples)
    return best[0]


def sample(server, pairs=2, gap=0.04):
    out = []
    for i in range(pairs):
        if i:
            time.sleep(gap)
        t = time.monotonic()
        image = server.x.grab(800, 600)
        t = (t + time.monotonic()) / 2
        corner = box_corner(image)
        if corner is None:
            raise RuntimeError("the screen shows no whole box on black")
        out.append((t, corner))
    return out


def measure_window(server, pid, seconds):
    """CPU of the client and of the X server over `seconds`, and its ticks per second."""
    before = sample(server)
    pids = {"client": pid, "server": server.xvfb.pid}
    if server.wm:
        pids["wm"] = server.wm.pid
    cpu0 = {k: cpu_seconds(v) for k, v in pids.items()}
    time.sleep(seconds)
    cpu1 = {k: cpu_seconds(v) for k, v in pids.items()}
    after = sample(server)
    samples = before + after
    # The CPU window lies between the two pairs of samples; the tick count spans all four.
    ticks = count_ticks(samples)
    rate = ticks / (samples[-1][0] - samples[0][0])
    result = {k: cpu1[k] - cpu0[k] for k in pids}
    result["ticks_per_s"] = rate
    return result


def away_program_ready(server, proc):
    """Clicks the first destination of the program's board and waits for the away display."""
    wid = wait_for(lambda: server.run(
        ["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid), "--name",
         "^%s$" % MAIN_TITLE]).split(), 20, "the main window")[0]
    info = server.run(["xwininfo", "-id", wid])
    x = int(info.split("Absolute upper-left X:")[1].split()[0])
    y = int(info.split("Absolute upper-left Y:")[1].split()[0])
    time.sleep(0.5)  # the window has drawn
    # BitBtn1 lies at 19, 92 of the client area, 120 x 25.
    server.run(["xdotool", "mousemove", str(x + 79), str(y + 104), "click", "1"])
    wait_for(lambda: box_corner(server.x.grab(800, 600)), 10, "the away display", server)
    time.sleep(1.0)  # the look has settled


def away_program(server, binary, seconds):
    home = server.fresh_home()
    proc = server.spawn([binary], home)
    try:
        away_program_ready(server, proc)
        return measure_window(server, proc.pid, seconds)
    finally:
        end(proc)


def away_floor(server, floor, seconds):
    home = server.fresh_home()
    server.run(["xdotool", "mousemove", "400", "300"])
    proc = server.spawn([floor, str(seconds + 6)], home)
    try:
        wait_for(lambda: box_corner(server.x.grab(800, 600)), 10, "the floor's box", server)
        time.sleep(1.0)
        return measure_window(server, proc.pid, seconds)
    finally:
        end(proc)


def hash_password(text):
    """The stored form of a screen password: libsodium's Argon2id string over the CP932 bytes."""
    sodium = ctypes.CDLL("libsodium.so.23")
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


def entry_showing(server):
    """The lock window's yellow entry field at its place, the screen around it black."""
    image = server.x.grab(800, 600)
    return (image.getpixel(LOCK_ENTRY_AT) == (255, 255, 0)
            and image.getpixel((797, 300)) == (0, 0, 0))


def children(pid):
    """The child processes of pid (the program's lock guard)."""
    out = []
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/children" % (pid, tid)) as f:
                out += [int(c) for c in f.read().split()]
        except FileNotFoundError:
            pass
    return out


def idle_cpu(server, pid, seconds):
    """CPU seconds per second of the client, of its child processes (the program's lock
    guard) and of the X server."""
    pids = {"client": [pid], "guard": children(pid), "server": [server.xvfb.pid]}
    cpu0 = {k: sum(cpu_seconds(p) for p in v) for k, v in pids.items()}
    time.sleep(seconds)
    cpu1 = {k: sum(cpu_seconds(p) for p in v) for k, v in pids.items()}
    return {k: (cpu1[k] - cpu0[k]) / seconds for k in pids}


# The program's caret stops blinking 10 s after the last key, click or focus change.
CARET_RESTS_S = 10.0


def idle_phases(server, pid, shown, seconds, resting=True):
    """{"blinking": idle_cpu, "resting": idle_cpu}: from 1 s after the window showed until
    just before the caret rests, and for `seconds` from 1 s after it rests (when asked)."""
    time.sleep(max(0.0, shown + 1.0 - time.monotonic()))
    blinking = idle_cpu(server, pid, CARET_RESTS_S - 2.0)
    if not resting:
        return {"blinking": blinking}
    time.sleep(max(0.0, shown + CARET_RESTS_S + 1.0 - time.monotonic()))
    return {"blinking": blinking, "resting": idle_cpu(server, pid, seconds)}


def lock_idle_program(server, binary, seconds, stored):
    """CPU per second of the program and its X server while its lock window waits, untouched."""
    home = server.fresh_home()
    folder = os.path.join(home, ".config", "morivan")
    os.makedirs(folder, mode=0o700)
    path = os.path.join(folder, "MORIVAN.ini")
    with open(path, "wb") as f:
        f.write(("[PW]\r\nLOCK=%s\r\n" % stored).encode("cp932"))
    os.chmod(path, 0o600)
    proc = server.spawn([binary], home)
    try:
        away_program_ready(server, proc)
        server.run(["xdotool", "mousemove", "797", "300", "click", "1"])
        wait_for(lambda: entry_showing(server), 10, "the lock window", server)
        return idle_phases(server, proc.pid, time.monotonic(), seconds)
    finally:
        end(proc)


def lock_idle_floor(server, command, seconds, resting=True):
    """The same for a full-screen Qt window whose focused line edit blinks its caret."""
    home = server.fresh_home()
    proc = server.spawn(command, home)
    try:
        wait_for(lambda: entry_showing(server), 10, "the caret floor's entry", server)
        return idle_phases(server, proc.pid, time.monotonic(), seconds, resting)
    finally:
        end(proc)


def retried(measure):
    """One retry for a round whose screen did not come up as expected."""
    try:
        return measure()
    except RuntimeError as e:
        print("  %s; once more" % e, flush=True)
        return measure()


# --- the start -----------------------------------------------------------------------------

def start_once(server, build, path, home, bus, stamped=False):
    """{"frame": s, "map": s, "rss": KiB, "steps": {step: s} or None}, the times from exec.

    bench/frame_watch spawns the run, waits for the map of its 297 x 273 window and reads the
    window's image every millisecond; the frame is the last change before the image stood
    unchanged for SETTLE_MS, and the peak RSS is read then."""
    args = [os.path.join(build, "bench", "frame_watch"), "297", "273", str(SETTLE_MS), "--",
            os.path.join(build, path)]
    proc = server.spawn(args, home, bus, subprocess.PIPE)
    out, _ = proc.communicate(timeout=60)
    if proc.returncode != 0:
        raise RuntimeError("frame_watch failed for %s" % path)
    watched, stamps = {}, {}
    intervals = {}
    for line in out.decode().splitlines():
        fields = line.split()
        name = fields[0]
        if name.startswith("@"):
            watched[name[1:]] = float(fields[1])
        elif name.startswith("~"):  # an interval inside the steps: its length
            intervals[name[1:]] = intervals.get(name[1:], 0.0) + float(fields[2]) - float(fields[1])
        else:
            stamps.setdefault(name, float(fields[1]))  # the first of a step that repeats
    t0 = watched["exec"]
    steps = None
    if stamped:
        steps = {"exec": 0.0}
        steps.update({name: t - t0 for name, t in stamps.items()})
        steps["map"] = watched["map"] - t0
        steps["frame"] = watched["frame"] - t0
        steps["intervals"] = intervals
    return {"frame": watched["frame"] - t0, "map": watched["map"] - t0,
            "rss": int(watched["rss"]), "steps": steps}


def measure_starts(tmp, build, rounds):
    """{(kind, bus): [start_once(...)]}, the kinds and bus states interleaved run by run."""
    server = Server(tmp, wm=False)
    server.park_pointer()
    runs = [(kind, path, bus) for kind, path, _ in START_KINDS for bus in (True, False)]
    results = {(kind, bus): [] for kind, _, bus in runs}
    try:
        home = server.fresh_home()
        for kind, path, bus in runs:  # the first start seeds the settings; all warm caches
            start_once(server, build, path, home, bus, kind in STAMPED)
        for r in range(rounds):
            turn = r % len(runs)
            for kind, path, bus in runs[turn:] + runs[:turn]:
                results[(kind, bus)].append(
                    start_once(server, build, path, home, bus, kind in STAMPED))
    finally:
        server.close()
    return results


def measure_first_starts(tmp, build, rounds):
    """The first start on a fresh settings folder (the seeding writes) beside a warm one:
    {"fresh": [frame s], "warm": [frame s]}, in turns, with a session bus."""
    server = Server(tmp, wm=False)
    server.park_pointer()
    out = {"fresh": [], "warm": []}
    try:
        warm = server.fresh_home()
        start_once(server, build, "morivan", warm, True)
        for r in range(rounds):
            turns = [("fresh", None), ("warm", warm)]
            for kind, home in (turns if r % 2 == 0 else turns[::-1]):
                out[kind].append(start_once(server, build, "morivan", home or server.fresh_home(),
                                            True)["frame"])
    finally:
        server.close()
    return out


# --- the lock ------------------------------------------------------------------------------

def run_json(args, env=None):
    out = subprocess.run(args, capture_output=True, text=True, env=env, check=True).stdout
    return json.loads(out.strip().splitlines()[-1])


def meets_owasp(m_kib, t, p):
    return p >= 1 and any(m_kib >= m and t >= tt for m, tt in OWASP_ARGON2ID)


# --- the report ----------------------------------------------------------------------------

def machine():
    model = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break

    def pkg(name):
        r = subprocess.run(["dpkg-query", "-W", "-f=${Version}", name], capture_output=True,
                           text=True)
        return r.stdout.strip() or "?"

    return {
        "cpu": model,
        "cpus": os.cpu_count(),  # what the kernel shows; a host quota may allow fewer
        "kernel": platform.release(),
        "qt": pkg("libqt6core6"),
        "xvfb": pkg("xvfb"),
        "sodium": pkg("libsodium23"),
        "dbus": pkg("dbus-daemon"),
    }


def load_average():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def verdict(ok):
    return "yes" if ok else "**NO**"


def quartiles(values):
    """(first quartile, median, third quartile)."""
    if len(values) < 2:
        return values[0], values[0], values[0]
    q = statistics.quantiles(values, n=4, method="inclusive")
    return q[0], statistics.median(values), q[2]


def spread(values, scale, digits):
    """"median (IQR q1–q3, min–max)" in the given unit."""
    q1, med, q3 = quartiles(values)
    f = "%%.%df" % digits
    return (f + " (IQR " + f + "–" + f + ", " + f + "–" + f + ")") % (
        med * scale, q1 * scale, q3 * scale, min(values) * scale, max(values) * scale)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--rounds", type=int, default=5, help="lock window idle runs (each)")
    parser.add_argument("--away-rounds", type=int, default=9, help="away display runs (each)")
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--start-rounds", type=int, default=15)
    parser.add_argument("--first-rounds", type=int, default=7,
                        help="first starts on a fresh settings folder, each beside a warm one")
    parser.add_argument("--lock-runs", type=int, default=11)
    parser.add_argument("--quick", action="store_true", help="a short trial that writes nothing")
    parser.add_argument("--output", default=os.path.join(HERE, "RESULTS.md"))
    args = parser.parse_args()
    if args.quick:
        args.rounds, args.seconds, args.start_rounds, args.lock_runs = 1, 4.0, 3, 3
        args.away_rounds = 1
        args.first_rounds = 1

    args.build = os.path.abspath(args.build)  # the programs run in their own folders
    bench = os.path.join(args.build, "bench")
    for path in [p for _, p, _ in START_KINDS] + ["bench/xlib_floor", "bench/frame_watch",
                                                  "bench/qt_caret_floor"]:
        if not os.access(os.path.join(args.build, path), os.X_OK):
            sys.exit("run_bench: %s is missing; build it first (scripts/bench does)" % path)

    loads = [load_average()]
    tmp = tempfile.mkdtemp(prefix="morivan-bench-")
    try:
        # Lock: no display needed.
        env = dict(os.environ, XDG_RUNTIME_DIR=tmp, QT_QPA_PLATFORM="offscreen")
        print("lock: password check ...", flush=True)
        check = run_json([os.path.join(bench, "password_check_bench"), str(args.lock_runs)])
        print("lock: return click ...", flush=True)
        click = run_json([os.path.join(bench, "return_click_bench"), str(args.lock_runs)], env)
        print("typing: a burst into the lock's entry ...", flush=True)
        typing = run_json([os.path.join(bench, "typing_burst_bench")], env)
        print("typing: 100,000 and 300,000 keys into the lock's entry ...", flush=True)
        long_entry = run_json([os.path.join(bench, "long_entry_bench"), "5"], env)
        loads.append(load_average())

        # Start: no window manager, so that the map is the client's own.
        print("start: %d rounds ..." % args.start_rounds, flush=True)
        starts = measure_starts(tmp, args.build, args.start_rounds)
        print("start: first starts on a fresh settings folder ...", flush=True)
        first = measure_first_starts(tmp, args.build, args.first_rounds)
        loads.append(load_average())

        # Away display: openbox makes the windows full screen.
        server = Server(tmp, wm=True)
        rounds = {"program": [], "floor": []}
        idle = {"program": [], "floor": [], "entry": [], "entry_socket": []}
        binary = os.path.join(args.build, "morivan")
        floor = os.path.join(bench, "xlib_floor")
        try:
            for i in range(args.away_rounds):
                print("away display: round %d of %d ..." % (i + 1, args.away_rounds), flush=True)
                turns = [("floor", lambda: away_floor(server, floor, args.seconds)),
                         ("program", lambda: away_program(server, binary, args.seconds))]
                for kind, measure in (turns if i % 2 == 0 else turns[::-1]):
                    rounds[kind].append(retried(measure))
            stored = hash_password("bench")
            caret = os.path.join(bench, "qt_caret_floor")
            for i in range(args.rounds):
                print("lock window idle: round %d of %d ..." % (i + 1, args.rounds), flush=True)
                turns = [("floor", lambda: lock_idle_floor(server, [caret], args.seconds)),
                         ("program", lambda: lock_idle_program(server, binary, args.seconds,
                                                               stored)),
                         ("entry", lambda: lock_idle_floor(server, [caret, "--entry"],
                                                           args.seconds)),
                         # The same field sending its pixels over the connection, as the
                         # program does (env execs: the pid is the floor's). Reported only.
                         ("entry_socket", lambda: lock_idle_floor(
                             server, ["env", "QT_XCB_NO_MITSHM=1", caret, "--entry"],
                             args.seconds, resting=False))]
                for kind, measure in (turns if i % 2 == 0 else turns[::-1]):
                    idle[kind].append(retried(measure))
        finally:
            server.close()
        loads.append(load_average())
    finally:
        shutil.rmtree(tmp, ignore_errors=True)

    med = statistics.median

    def total(r):
        return r["client"] + r["server"]

    def frames(kind, bus):
        return [r["frame"] for r in starts[(kind, bus)]]

    def maps(kind, bus):
        return [r["map"] for r in starts[(kind, bus)]]

    def rss(kind, bus):
        return [r["rss"] for r in starts[(kind, bus)]]

    away_prog = [total(r) for r in rounds["program"]]
    away_floor_s = [total(r) for r in rounds["floor"]]
    # The machine's speed drifts between rounds: each round's program against the floor
    # measured beside it, as well as the medians of all rounds. The target holds for both.
    away_median_ratio = med(away_prog) / med(away_floor_s)
    away_paired = med([p / f for p, f in zip(away_prog, away_floor_s)])
    away_ratio = max(away_median_ratio, away_paired)
    ticks = med([r["ticks_per_s"] for r in rounds["program"]])
    floor_ticks = med([r["ticks_per_s"] for r in rounds["floor"]])
    wall_ratio = med(frames("program", True)) / med(frames("board", True))
    rss_ratio = med(rss("program", True)) / med(rss("board", True))
    def idle_of(kind, phase, part="client"):
        return med([r[phase][part] for r in idle[kind]])

    idle_prog = idle_of("program", "resting")
    idle_floor = idle_of("floor", "resting")
    # While the caret blinks: against the lock's own field drawn by plain Qt, by the medians
    # and round by round (each program beside the floor measured in its round). Both hold.
    blink_prog = [r["blinking"]["client"] for r in idle["program"]]
    blink_entry = [r["blinking"]["client"] for r in idle["entry"]]
    blink_median_ratio = med(blink_prog) / max(med(blink_entry), 1e-9)
    blink_paired = med([p / max(e, 1e-9) for p, e in zip(blink_prog, blink_entry)])
    blink_socket = [r["blinking"]["client"] for r in idle["entry_socket"]]
    owasp = meets_owasp(check["m_kib"], check["t"], check["p"])
    click_ratio = click["click_s"] / click["check_s"]
    burst_ratio = typing["at_40000"]["burst_per_key_us"] / typing["at_0"]["burst_per_key_us"]
    burst_shown = typing["at_40000"]["shown_after_last_key_ms"] / 1e3

    empty, longest = long_entry["keys_0"], long_entry["keys_300000"]
    long_idle_ratio = longest["idle_cpu_percent"] / max(empty["idle_cpu_percent"], 0.05)
    long_ok_over = (longest["ok_ms"] - longest["check_ms"]) / 1e3
    long_growth_ok = all(long_entry["keys_%d" % k]["rss_growth_kib"] * 1024 <= k * 1.05 + 8192
                         for k in (100000, 300000))
    ok = {
        "away": away_ratio <= TARGETS["away"],
        "ticks": ticks >= TARGETS["ticks"],
        "start_wall": wall_ratio <= TARGETS["start_wall"],
        "start_rss": rss_ratio <= TARGETS["start_rss"],
        "check": check["check_s"] <= TARGETS["check_s"] and owasp,
        "click": click_ratio <= TARGETS["click"],
        "burst": burst_ratio <= TARGETS["burst_key"] and burst_shown <= TARGETS["burst_shown_s"],
        "lock_idle": idle_prog <= TARGETS["lock_idle"],
        "lock_blink": max(blink_median_ratio, blink_paired) <= TARGETS["lock_blink"],
        "long": (long_idle_ratio <= TARGETS["long_idle"] and long_ok_over <= TARGETS["long_ok_s"]
                 and long_growth_ok),
    }
    m = machine()
    seconds = args.seconds
    ms, mib = 1e3, 1 / 1024
    lines = [
        "# Benchmark results",
        "",
        "Machine: %s, %d CPUs visible (a host quota may allow fewer), Linux %s; Qt %s, "
        "Xvfb %s, libsodium %s, dbus-daemon %s." % (
            m["cpu"], m["cpus"], m["kernel"], m["qt"], m["xvfb"], m["sodium"], m["dbus"]),
        "Written by `scripts/bench` on %s; load average (1 min) %s at the start of each phase"
        " and at the end." % (time.strftime("%Y-%m-%d %H:%M"),
                              ", ".join("%.1f" % x for x in loads)),
        "Medians; the floors ran interleaved with the program, run by run.",
        "",
        "| measure | program | bare Qt window | board's text, plain Qt | captions measured by"
        " hand | Xlib | ratio | target | met |",
        "|---|---|---|---|---|---|---|---|---|",
        "| away display, CPU over %g s, program + X server (ratio: of the medians; the median"
        " of each round's) | %.3f s | | | | %.3f s | %.2fx; %.2fx |"
        " <= %.1fx Xlib (both) | %s |" % (seconds, med(away_prog), med(away_floor_s),
                                          away_median_ratio, away_paired, TARGETS["away"],
                                          verdict(ok["away"])),
        "| away display, ticks per second | %.1f | | | | %.1f | | >= %g | %s |" % (
            ticks, floor_ticks, TARGETS["ticks"], verdict(ok["ticks"])),
    ]
    for bus in (True, False):
        where = "session bus" if bus else "no session bus"
        for what, values, target in (("first complete frame", frames, True),
                                     ("exec to main window mapped", maps, False)):
            cells = " | ".join("%.1f ms" % (med(values(k, bus)) * ms)
                               for k in ("bare", "board", "text"))
            ratio = med(values("program", bus)) / med(values("board", bus))
            met = bus and target
            lines.append("| start, exec to %s, %s | %.1f ms | %s | | %.3fx | %s | %s |" % (
                what.replace("exec to ", ""), where, med(values("program", bus)) * ms, cells,
                ratio, "<= %.1fx board" % TARGETS["start_wall"] if met else "board",
                verdict(ok["start_wall"]) if met else ""))
        cells = " | ".join("%.1f MiB" % (med(rss(k, bus)) * mib) for k in ("bare", "board", "text"))
        ratio = med(rss("program", bus)) / med(rss("board", bus))
        lines.append("| start, peak RSS at the first complete frame, %s | %.1f MiB | %s | | %.3fx |"
                     " %s | %s |" % (where, med(rss("program", bus)) * mib, cells, ratio,
                                     "<= %.2fx board" % TARGETS["start_rss"] if bus else "board",
                                     verdict(ok["start_rss"]) if bus else ""))
    lines.append(
        "| start, first complete frame on a fresh settings folder (the seeding writes) against"
        " a warm one, session bus | %.1f ms | | | | | %.3fx warm (%.1f ms) | | |" % (
            med(first["fresh"]) * ms, med(first["fresh"]) / med(first["warm"]),
            med(first["warm"]) * ms))
    lines.append(
        "| lock window waiting, the first seconds (1 to 9 s after it shows, the caret blinking),"
        " CPU per second: the program's process (its lock guard's process; its X server) |"
        " %.2f ms (%.2f ms; %.2f ms) | | | | | %.2fx the lock's field in plain Qt (%.2f ms, its"
        " X server %.2f ms), %.2fx round by round; %.2fx the bare caret floor (%.2f ms, its X"
        " server %.2f ms); %.2fx the field in plain Qt sending its pixels over the connection"
        " as the program does (%.2f ms), %.2fx round by round | <= %.1fx its field in plain"
        " Qt, both ways | %s |" % (
            idle_of("program", "blinking") * ms, idle_of("program", "blinking", "guard") * ms,
            idle_of("program", "blinking", "server") * ms, blink_median_ratio,
            idle_of("entry", "blinking") * ms, idle_of("entry", "blinking", "server") * ms,
            blink_paired,
            idle_of("program", "blinking") / max(idle_of("floor", "blinking"), 1e-9),
            idle_of("floor", "blinking") * ms, idle_of("floor", "blinking", "server") * ms,
            med(blink_prog) / max(med(blink_socket), 1e-9), med(blink_socket) * ms,
            med([p / max(e, 1e-9) for p, e in zip(blink_prog, blink_socket)]),
            TARGETS["lock_blink"], verdict(ok["lock_blink"])))
    lines.append(
        "| lock window waiting, from 11 s after it shows (the caret at rest), CPU per second:"
        " the program's process (its lock guard's process; its X server) | %.2f ms (%.2f ms;"
        " %.2f ms) | | | | | %.2fx the caret floor, which blinks on (%.2f ms, its X server"
        " %.2f ms) | <= %.1f ms, the program's process | %s |" % (
            idle_prog * ms, idle_of("program", "resting", "guard") * ms,
            idle_of("program", "resting", "server") * ms,
            idle_prog / idle_floor if idle_floor else float("inf"), idle_floor * ms,
            idle_of("floor", "resting", "server") * ms, TARGETS["lock_idle"] * ms,
            verdict(ok["lock_idle"])))
    lines += [
        "| lock, one password check (Argon2id m=%d MiB, t=%d, p=%d) | %.0f ms | | | | | |"
        " <= %.0f ms, at or above OWASP's minimum (%s) | %s |" % (
            check["m_kib"] // 1024, check["t"], check["p"], check["check_s"] * 1e3,
            TARGETS["check_s"] * 1e3, "met" if owasp else "not met", verdict(ok["check"])),
        "| lock, return click under LockOn | %.0f ms | | | | | %.2fx | <= %.1fx one check"
        " (%.0f ms) | %s |" % (click["click_s"] * 1e3, click_ratio, TARGETS["click"],
                               click["check_s"] * 1e3, verdict(ok["click"])),
        "| typing, a burst of %d keys into the lock's entry at 40,000 characters, per key"
        " (bare QLineEdit key by key: %.0f us) | %.1f us | | | | | %.2fx at none (%.1f us) |"
        " <= %.1fx, shown %.0f ms after the last key (<= %.0f ms) | %s |" % (
            typing["keys"], typing["qt_floor_at_40000_per_key_us"],
            typing["at_40000"]["burst_per_key_us"], burst_ratio,
            typing["at_0"]["burst_per_key_us"], TARGETS["burst_key"], burst_shown * 1e3,
            TARGETS["burst_shown_s"] * 1e3, verdict(ok["burst"])),
        "| typing, 300,000 keys into the lock's entry: idle CPU afterwards (empty: %.2f %%);"
        " memory grown (100,000 keys: %d KiB); OK (one check of it: %.0f ms) | %.2f %%;"
        " %d KiB; %.0f ms | | | | | %.2fx empty | idle <= %.1fx empty, memory <= the entry's"
        " bytes, OK <= one check + %.0f ms | %s |" % (
            empty["idle_cpu_percent"], long_entry["keys_100000"]["rss_growth_kib"],
            longest["check_ms"], longest["idle_cpu_percent"], longest["rss_growth_kib"],
            longest["ok_ms"], long_idle_ratio, TARGETS["long_idle"],
            TARGETS["long_ok_s"] * 1e3, verdict(ok["long"])),
        "",
        "Start, %d interleaved rounds after one warm-up run of each; the first complete frame"
        " is the last change of the window's image read every millisecond after the map"
        " (bench/frame_watch.c), once it stood unchanged for %d ms; median (IQR, min–max):"
        % (args.start_rounds, SETTLE_MS),
        "",
        "| run | first complete frame, session bus (ms) | no session bus (ms) |"
        " exec to map, session bus (ms) | no session bus (ms) |"
        " peak RSS, session bus (MiB) | no session bus (MiB) |",
        "|---|---|---|---|---|---|---|",
    ]
    for kind, _, name in START_KINDS:
        lines.append("| %s | %s | %s | %s | %s | %s | %s |" % (
            name, spread(frames(kind, True), ms, 1), spread(frames(kind, False), ms, 1),
            spread(maps(kind, True), ms, 1), spread(maps(kind, False), ms, 1),
            spread(rss(kind, True), mib, 1), spread(rss(kind, False), mib, 1)))
    lines += [
        "",
        "Start step by step, the program (bench/start_steps.cpp) beside the board's text"
        " floor (bench/qt_board_floor_steps), in the same rounds; median ms per step, each"
        " from the stamp before it (a floor's step that it has not starts at its stamp before):",
        "",
        "| step | program, session bus | program, no bus | floor, session bus | floor, no bus |"
        " what runs in the program |",
        "|---|---|---|---|---|---|",
    ]
    for before, step in zip(STEP_ORDER, STEP_ORDER[1:]):
        cells = []
        for kind in ("steps", "board_steps"):
            for bus in (True, False):
                runs = [r["steps"] for r in starts[(kind, bus)]]
                if not all(step in r for r in runs):
                    cells.append("")
                    continue
                cells.append("%.1f" % (med([r[step] - prior_stamp(r, before) for r in runs]) * ms))
        lines.append("| %s | %s | %s |" % (step, " | ".join(cells), STEP_MEANING[step]))
    runs = [r["steps"]["intervals"] for r in starts[("steps", True)]]
    names = sorted({n for r in runs for n in r}, key=lambda n: (not n.startswith("font"), n))
    lines += [
        "",
        "Inside those steps, the program with a session bus: median ms of each part, and in how"
        " many runs it came (fontconfig and the faces as Qt calls them; each control's first"
        " paint; later exposes and repaints of the main window):",
        "",
        "| part | ms | runs |",
        "|---|---|---|",
    ]
    for name in names:
        values = [r[name] for r in runs if name in r]
        lines.append("| %s | %.2f | %d of %d |" % (name, med(values) * ms, len(values), len(runs)))
    lines += [
        "",
        "Away display, each run (CPU seconds over %g s; the window manager is not counted):"
        % seconds,
        "",
        "| run | program | its X server | WM | ticks/s | Xlib floor | its X server | WM |"
        " ticks/s | ratio |",
        "|---|---|---|---|---|---|---|---|---|---|",
    ]
    for i, (p, f) in enumerate(zip(rounds["program"], rounds["floor"])):
        lines.append("| %d | %.3f | %.3f | %.3f | %.1f | %.3f | %.3f | %.3f | %.1f | %.2fx |" % (
            i + 1, p["client"], p["server"], p.get("wm", 0), p["ticks_per_s"], f["client"],
            f["server"], f.get("wm", 0), f["ticks_per_s"], total(p) / total(f)))
    lines += [
        "",
        "Lock window waiting, each round (CPU of the client's process, ms per second; the"
        " guard's and the X server's are not counted):",
        "",
        "| round | program, caret blinking | its field in plain Qt | ratio | the field sending"
        " over the connection | bare caret floor | program, caret at rest |",
        "|---|---|---|---|---|---|---|",
    ]
    for i, (p, e, c, f) in enumerate(zip(idle["program"], idle["entry"], idle["entry_socket"],
                                         idle["floor"])):
        lines.append("| %d | %.2f | %.2f | %.2fx | %.2f | %.2f | %.2f |" % (
            i + 1, p["blinking"]["client"] * ms, e["blinking"]["client"] * ms,
            p["blinking"]["client"] / max(e["blinking"]["client"], 1e-9),
            c["blinking"]["client"] * ms, f["blinking"]["client"] * ms,
            p["resting"]["client"] * ms))
    lines += [
        "",
        "Lock: %d checks of the right password against a verifier made by the program;"
        " the return click is `Panel1Click` timed on the offscreen platform with a password"
        " stored at start, against the check it makes, timed in the same runs." % args.lock_runs,
    ]
    report = "\n".join(lines) + "\n"
    print()
    print(report)
    if not args.quick:
        # The profile written by hand below the measured part stays.
        kept = ""
        if os.path.exists(args.output):
            with open(args.output) as f:
                old = f.read()
            if PROFILE_HEADING in old:
                kept = "\n" + old[old.index(PROFILE_HEADING):]
        with open(args.output, "w") as f:
            f.write(report + kept)
        print("written to " + os.path.relpath(args.output, ROOT))
    return 0 if all(ok.values()) else 1


if __name__ == "__main__":
    sys.exit(main())
