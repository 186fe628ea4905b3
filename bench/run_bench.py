"""Measures the program against its floors and writes bench/RESULTS.md.

    /usr/bin/python3 bench/run_bench.py [--build DIR] [--rounds N] [--start-runs N] [--quick]

Away display: on one Xvfb 800x600 with openbox, the program is started on a fresh settings
folder, a destination is clicked, and once the black screen stands, the CPU time of the program
and of the X server (utime + stime from /proc/PID/stat) is taken over 10 s. The Xlib floor
(bench/xlib_floor.c) runs the same way on the same server. Ticks per second are counted from
outside: the box moves one pixel per tick in each direction along a known bouncing path, so its
place on the screen at the start and at the end of the window (each read twice, a few ticks
apart, to know the directions) gives the number of ticks in between.

Start: on an Xvfb without a window manager, the wall time from exec to the MapNotify of the main
window, and VmHWM read at that moment, against the bare Qt window (bench/qt_floor.cpp). The
same bare window with ten Japanese captions measured before it maps (bench/qt_text_floor.cpp) is
reported beside it, for comparison only.

Lock: bench/password_check_bench and bench/return_click_bench (offscreen platform).

Typing: bench/typing_burst_bench (offscreen platform): a burst of keys into the lock's entry
field holding 0 and 40,000 characters, the cost per key and the time to show the burst after
its last key, against a bare QLineEdit fed key by key.

Each figure is the median of its runs. The exit status is 1 when a target is missed.
"""

import argparse
import ctypes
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
CLK_TCK = os.sysconf("SC_CLK_TCK")

# The away display's path (the memo's Left and Top) and where its corner shows.
X_LOW, X_HIGH, Y_LOW, Y_HIGH = 9, 181, 9, 471
X_PERIOD, Y_PERIOD = 2 * (X_HIGH - X_LOW), 2 * (Y_HIGH - Y_LOW)
BOX_W, BOX_H = 620, 135
CORNER_DX, CORNER_DY = -5, -8  # Panel1 at -5, -8 of the client area

# OWASP's Argon2id minimums (memory in KiB, passes), each with one lane.
OWASP_ARGON2ID = [(47104, 1), (19456, 2), (12288, 3), (9216, 4), (7168, 5)]

TARGETS = {
    "away": 2.0,        # program + X server, times the Xlib floor
    "ticks": 99.0,      # ticks per second, at least
    "start_wall": 1.3,  # times the bare Qt window
    "start_rss": 1.3,
    "check_s": 0.100,   # one password check, at most
    "click": 1.2,       # return click, times one check
    "burst_key": 2.0,   # cost per key of a burst at 40,000 characters, times at none
    "burst_shown_s": 0.100,  # a burst shown after its last key, at 40,000 characters
}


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
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK  # utime, stime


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


class Server:
    """Xvfb 800x600x24 on a free display, with openbox when asked."""

    def __init__(self, tmp, wm):
        self.tmp = tmp
        self.wm = None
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
        self.x.close()
        end(self.xvfb)

    def env(self, home=None):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "QT_", "DBUS_", "WAYLAND", "SESSION_MANAGER"))}
        env.update({"DISPLAY": self.display, "QT_QPA_PLATFORM": "xcb", "LANG": "C.UTF-8"})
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

    def fresh_home(self):
        home = tempfile.mkdtemp(dir=self.tmp, prefix="home-")
        for sub in (".config", os.path.join(".local", "state"), "runtime"):
            os.makedirs(os.path.join(home, sub), mode=0o700)
        return home

    def spawn(self, args, home):
        return subprocess.Popen(args, env=self.env(home), cwd=home, stdout=subprocess.DEVNULL,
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


def away_program(server, binary, seconds):
    home = server.fresh_home()
    proc = server.spawn([binary], home)
    try:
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


def retried(measure):
    """One retry for a round whose screen did not come up as expected."""
    try:
        return measure()
    except RuntimeError as e:
        print("  %s; once more" % e, flush=True)
        return measure()


# --- the start -----------------------------------------------------------------------------

def start_once(server, args, home):
    server.x.watch_maps()
    t0 = time.monotonic()
    proc = server.spawn(args, home)
    try:
        mapped = server.x.wait_map(20, lambda w, h: (w, h) == (297, 273))
        rss = peak_rss_kib(proc.pid)
        return mapped - t0, rss
    finally:
        end(proc)
        x11.XSelectInput(server.x.dpy, server.x.root, 0)
        x11.XSync(server.x.dpy, 1)


# --- the lock ------------------------------------------------------------------------------

def run_json(args, env=None):
    import json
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
    }


def verdict(ok):
    return "yes" if ok else "**NO**"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--rounds", type=int, default=3, help="away display rounds (each)")
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--start-runs", type=int, default=9)
    parser.add_argument("--lock-runs", type=int, default=11)
    parser.add_argument("--quick", action="store_true", help="one short round of each")
    parser.add_argument("--output", default=os.path.join(HERE, "RESULTS.md"))
    args = parser.parse_args()
    if args.quick:
        args.rounds, args.seconds, args.start_runs, args.lock_runs = 1, 4.0, 3, 3

    args.build = os.path.abspath(args.build)  # the programs run in their own folders
    binary = os.path.join(args.build, "morivan")
    bench = os.path.join(args.build, "bench")
    for path in (binary, os.path.join(bench, "xlib_floor"), os.path.join(bench, "qt_floor"),
                 os.path.join(bench, "qt_text_floor")):
        if not os.access(path, os.X_OK):
            sys.exit("run_bench: %s is missing; build it first (scripts/bench does)" % path)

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

        # Start: no window manager, so that the map is the client's own.
        print("start ...", flush=True)
        server = Server(tmp, wm=False)
        try:
            home = server.fresh_home()
            start_once(server, [binary], home)  # first start: seeds the settings, warms caches
            start_once(server, [os.path.join(bench, "qt_floor")], home)
            start_once(server, [os.path.join(bench, "qt_text_floor")], home)
            prog_wall, prog_rss, floor_wall, floor_rss = [], [], [], []
            text_wall, text_rss = [], []
            for _ in range(args.start_runs):
                w, r = start_once(server, [binary], home)
                prog_wall.append(w)
                prog_rss.append(r)
                w, r = start_once(server, [os.path.join(bench, "qt_floor")], home)
                floor_wall.append(w)
                floor_rss.append(r)
                w, r = start_once(server, [os.path.join(bench, "qt_text_floor")], home)
                text_wall.append(w)
                text_rss.append(r)
        finally:
            server.close()

        # Away display: openbox makes the windows full screen.
        server = Server(tmp, wm=True)
        rounds = {"program": [], "floor": []}
        try:
            for i in range(args.rounds):
                print("away display: round %d of %d ..." % (i + 1, args.rounds), flush=True)
                rounds["floor"].append(retried(
                    lambda: away_floor(server, os.path.join(bench, "xlib_floor"), args.seconds)))
                rounds["program"].append(retried(
                    lambda: away_program(server, binary, args.seconds)))
        finally:
            server.close()
    finally:
        shutil.rmtree(tmp, ignore_errors=True)

    med = statistics.median

    def away(kind, key):
        return med([r[key] for r in rounds[kind]])

    def total(r):
        return r["client"] + r["server"]

    away_prog = med([total(r) for r in rounds["program"]])
    away_floor_s = med([total(r) for r in rounds["floor"]])
    away_ratio = away_prog / away_floor_s
    ticks = away("program", "ticks_per_s")
    floor_ticks = away("floor", "ticks_per_s")
    wall_ratio = med(prog_wall) / med(floor_wall)
    rss_ratio = med(prog_rss) / med(floor_rss)
    owasp = meets_owasp(check["m_kib"], check["t"], check["p"])
    click_ratio = click["click_s"] / click["check_s"]
    burst_ratio = typing["at_40000"]["burst_per_key_us"] / typing["at_0"]["burst_per_key_us"]
    burst_shown = typing["at_40000"]["shown_after_last_key_ms"] / 1e3

    ok = {
        "away": away_ratio <= TARGETS["away"],
        "ticks": ticks >= TARGETS["ticks"],
        "start_wall": wall_ratio <= TARGETS["start_wall"],
        "start_rss": rss_ratio <= TARGETS["start_rss"],
        "check": check["check_s"] <= TARGETS["check_s"] and owasp,
        "click": click_ratio <= TARGETS["click"],
        "burst": burst_ratio <= TARGETS["burst_key"] and burst_shown <= TARGETS["burst_shown_s"],
    }
    m = machine()
    seconds = args.seconds
    lines = [
        "# Benchmark results",
        "",
        "Machine: %s, %d CPUs visible (a host quota may allow fewer), Linux %s; Qt %s, "
        "Xvfb %s, libsodium %s." % (
            m["cpu"], m["cpus"], m["kernel"], m["qt"], m["xvfb"], m["sodium"]),
        "Written by `scripts/bench` on %s. Medians; the floors ran in the same session." % (
            time.strftime("%Y-%m-%d")),
        "",
        "| measure | program | floor | ratio | target | met |",
        "|---|---|---|---|---|---|",
        "| away display, CPU over %g s, program + X server | %.2f s | %.2f s (Xlib) | %.2fx"
        " | <= %.1fx | %s |" % (seconds, away_prog, away_floor_s, away_ratio, TARGETS["away"],
                               verdict(ok["away"])),
        "| away display, ticks per second | %.1f | %.1f (Xlib) | | >= %g | %s |" % (
            ticks, floor_ticks, TARGETS["ticks"], verdict(ok["ticks"])),
        "| start, exec to main window mapped | %.0f ms | %.0f ms (bare Qt) | %.3fx | <= %.1fx"
        " | %s |" % (med(prog_wall) * 1e3, med(floor_wall) * 1e3, wall_ratio,
                     TARGETS["start_wall"], verdict(ok["start_wall"])),
        "| start, peak RSS at mapping | %.1f MiB | %.1f MiB (bare Qt) | %.3fx | <= %.1fx | %s |"
        % (med(prog_rss) / 1024, med(floor_rss) / 1024, rss_ratio, TARGETS["start_rss"],
           verdict(ok["start_rss"])),
        "| lock, one password check (Argon2id m=%d MiB, t=%d, p=%d) | %.0f ms | | | <= %.0f ms,"
        " at or above OWASP's minimum (%s) | %s |" % (
            check["m_kib"] // 1024, check["t"], check["p"], check["check_s"] * 1e3,
            TARGETS["check_s"] * 1e3, "met" if owasp else "not met", verdict(ok["check"])),
        "| lock, return click under LockOn | %.0f ms | %.0f ms (one check) | %.2fx | <= %.1fx"
        " | %s |" % (click["click_s"] * 1e3, click["check_s"] * 1e3, click_ratio,
                     TARGETS["click"], verdict(ok["click"])),
        "| typing, a burst of %d keys into the lock's entry at 40,000 characters, per key |"
        " %.1f us (%.1f us at none) | %.0f us (bare QLineEdit, key by key) | %.2fx at none |"
        " <= %.1fx, shown %.0f ms after the last key (<= %.0f ms) | %s |" % (
            typing["keys"], typing["at_40000"]["burst_per_key_us"],
            typing["at_0"]["burst_per_key_us"], typing["qt_floor_at_40000_per_key_us"],
            burst_ratio, TARGETS["burst_key"], burst_shown * 1e3,
            TARGETS["burst_shown_s"] * 1e3, verdict(ok["burst"])),
        "",
        "Away display, each round (CPU seconds; the window manager is not counted):",
        "",
        "| round | program | its X server | WM | ticks/s | Xlib floor | its X server | WM |"
        " ticks/s |",
        "|---|---|---|---|---|---|---|---|---|",
    ]
    for i, (p, f) in enumerate(zip(rounds["program"], rounds["floor"])):
        lines.append("| %d | %.2f | %.2f | %.2f | %.1f | %.2f | %.2f | %.2f | %.1f |" % (
            i + 1, p["client"], p["server"], p.get("wm", 0), p["ticks_per_s"], f["client"],
            f["server"], f.get("wm", 0), f["ticks_per_s"]))
    lines += [
        "",
        "Start: %d runs each, after one warm-up run; the program on a settings folder of an"
        " earlier start, no window manager." % args.start_runs,
        "For comparison, the bare Qt window with ten Japanese button captions measured before"
        " it maps (bench/qt_text_floor.cpp): %.0f ms (%.2fx the bare window), %.1f MiB (%.2fx)."
        % (med(text_wall) * 1e3, med(text_wall) / med(floor_wall), med(text_rss) / 1024,
           med(text_rss) / med(floor_rss)),
        "Lock: %d checks of the right password against a verifier made by the program;"
        " the return click is `Panel1Click` timed on the offscreen platform with a password"
        " stored at start, against the check it makes, timed in the same runs." % args.lock_runs,
    ]
    report = "\n".join(lines) + "\n"
    print()
    print(report)
    if not args.quick:
        with open(args.output, "w") as f:
            f.write(report)
        print("written to " + os.path.relpath(args.output, ROOT))
    return 0 if all(ok.values()) else 1


if __name__ == "__main__":
    sys.exit(main())
