"""Headless Wayland compositors for the desktop tests: sway 1.7 (wlroots' headless back end,
run as the unprivileged user that scripts/setup makes, since sway refuses root), weston
(its headless back end) and kwin_wayland (its virtual framebuffer). Each runs in a private runtime folder; the program and the other
clients reach it by the absolute path of its socket, from a runtime folder of their own."""

import glob
import json
import os
import pwd
import shutil
import socket
import stat
import struct
import subprocess
import tempfile
import threading
import time

import harness
from harness import hash_password, wait_for
from PIL import Image

PASSWORD = "Himitsu7"
TEST_USER = "morivan-test"
# The lock window's notice where the desktop's own lock took over.
TOOK_OVER = "このデスクトップでは画面を占有できないため、デスクトップのロックをかけました"


def _tool(variable, name):
    return os.environ.get(variable) or os.path.join(
        harness.SOURCE_ROOT, "build", "tests", "desktop", name)


def require_tools(test, *names):
    """Skips the test in a build without the Wayland parts (MORIVAN_WAYLAND off)."""
    for variable, name in names:
        if not os.path.exists(_tool(variable, name)):
            test.skipTest("built without the Wayland parts: no %s" % name)


def program_binary():
    return os.environ.get("MORIVAN_BIN") or os.path.join(harness.SOURCE_ROOT, "build", "morivan")


def _clean_env():
    return {k: v for k, v in os.environ.items()
            if not k.startswith(("DISPLAY", "WAYLAND", "DBUS", "XDG_", "QT_", "WLR_", "SWAY"))}


class Compositor:
    """What sway and weston share: the folders, the clients' environment, the program."""

    def __init__(self, prefix):
        self.tmp = tempfile.mkdtemp(prefix=prefix)
        os.chmod(self.tmp, 0o755)  # the compositor's user reads its configuration here
        self.runtime = os.path.join(self.tmp, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        self.client_runtime = os.path.join(self.tmp, "client-runtime")
        os.makedirs(self.client_runtime, mode=0o700)
        self.log_path = os.path.join(self.tmp, "compositor.log")
        self.lock_log = os.path.join(self.tmp, "session-locked")
        self.proc = None
        self.programs = []
        self.program_log = open(os.path.join(self.tmp, "program.log"), "a")

    def client_env(self):
        env = _clean_env()
        env.update(WAYLAND_DISPLAY=self.socket, XDG_RUNTIME_DIR=self.client_runtime,
                   LANG="C.UTF-8")
        return env

    def _wait_socket(self):
        def found():
            if self.proc.poll() is not None:
                raise RuntimeError("the compositor ended: " + open(self.log_path).read()[-3000:])
            names = [p for p in glob.glob(os.path.join(self.runtime, "*"))
                     if stat.S_ISSOCK(os.stat(p).st_mode) and "ipc" not in os.path.basename(p)]
            return names and names[0]
        self.socket = wait_for(found, 20, "the compositor's socket")

    def start_program(self, argv=None, password=PASSWORD, stdin=None, x_display=None):
        """The program (or a probe of the real windows) with a stored screen password and a
        stand-in for the session's lock that notes each time it is run."""
        home = os.path.join(self.tmp, "home-%d" % len(self.programs))
        config = os.path.join(home, ".config")
        os.makedirs(os.path.join(config, "morivan"), mode=0o700)
        if password:
            with open(os.path.join(config, "morivan", "MORIVAN.ini"), "wb") as f:
                f.write(("[PW]\r\nLOCK=%s\r\n" % hash_password(password)).encode("ascii"))
        env = dict(self.client_env(), HOME=home, XDG_CONFIG_HOME=config,
                   XDG_STATE_HOME=os.path.join(home, ".local", "state"),
                   QT_QPA_PLATFORM="wayland",
                   MORIVAN_LOCK_COMMAND="echo locked >> '%s'" % self.lock_log)
        if x_display:  # an X11 program under the compositor's Xwayland
            env.pop("WAYLAND_DISPLAY")
            env.update(DISPLAY=x_display, QT_QPA_PLATFORM="xcb")
        proc = subprocess.Popen(argv or [program_binary()], env=env,
                                stdin=subprocess.PIPE if stdin else subprocess.DEVNULL,
                                stdout=subprocess.PIPE if stdin else subprocess.DEVNULL,
                                stderr=self.program_log,
                                text=True, preexec_fn=harness._die_with_parent)
        self.programs.append(proc)
        return proc

    def start_probe(self):
        """wayland_probe (the real windows driven through their widgets) at the away display."""
        probe = self.start_program([_tool("MORIVAN_WAYLAND_PROBE", "wayland_probe")], stdin=True)
        if probe.stdout.readline().strip() != "away":
            raise RuntimeError("wayland_probe did not reach the away display")
        return probe

    @staticmethod
    def ask(probe, command):
        """One command to wayland_probe and its answer's words (the notice last, whole)."""
        probe.stdin.write(command + "\n")
        probe.stdin.flush()
        return probe.stdout.readline().rstrip("\n").split(" ", 4)

    def session_locks(self):
        try:
            with open(self.lock_log) as f:
                return len(f.read().split())
        except FileNotFoundError:
            return 0

    def close(self):
        for proc in self.programs:
            if proc.poll() is None:
                proc.kill()
            proc.wait(10)
            for stream in (proc.stdin, proc.stdout):
                if stream:
                    stream.close()
        self.program_log.close()
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(10)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Sway(Compositor):
    """sway on wlroots' headless back end with the given outputs side by side, a virtual
    pointer (wayland_pointer), wtype for keys and grim for captures."""

    def __init__(self, outputs=((1024, 768), (800, 600))):
        super().__init__("morivan-sway-")
        self.outputs = []
        x = 0
        lines = ["default_border none", "default_floating_border none",
                 "focus_follows_mouse no"]
        for i, (w, h) in enumerate(outputs, 1):
            lines.append("output HEADLESS-%d resolution %dx%d position %d,0" % (i, w, h, x))
            self.outputs.append((x, 0, w, h))
            x += w
        self.width = x
        self.height = max(h for _, _, _, h in self.outputs)
        # sway names the display of its Xwayland to the programs it starts; that Xwayland lets
        # in only its own user unless told otherwise (the tests' programs run as the caller).
        self.display_file = os.path.join(self.runtime, "display")
        lines.append("exec sh -c \"xhost +si:localuser:$(id -un 2>/dev/null) >/dev/null; "
                     "xhost +si:localuser:%s >/dev/null; echo $DISPLAY > '%s'\""
                     % (pwd.getpwuid(os.geteuid()).pw_name, self.display_file))
        config = os.path.join(self.tmp, "sway.config")
        with open(config, "w") as f:
            f.write("\n".join(lines) + "\n")
        env = {"PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": self.runtime, "HOME": self.tmp,
               "WLR_BACKENDS": "headless", "WLR_HEADLESS_OUTPUTS": str(len(outputs)),
               "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
        # No direct scan-out: the headless back end would show a client's shm buffer itself,
        # which no monitor's does, and sway 1.7 keeps one flag for all outputs on whether it
        # scans out, so with a full-screen window on each output it can miss that the second
        # stopped (as it does for each grim capture) and redraw none of it: the capture then
        # shows the output's frame from before the window came.
        command = ["sway", "-D", "noscanout", "-c", config]
        if os.geteuid() == 0:
            user = pwd.getpwnam(TEST_USER)  # made by scripts/setup
            os.chown(self.runtime, user.pw_uid, user.pw_gid)
            command = ["runuser", "-u", TEST_USER, "--", "env", "-i"] + [
                "%s=%s" % kv for kv in env.items()] + command
            env = None
        with open(self.log_path, "w") as log:
            self.proc = subprocess.Popen(command, env=env, stdout=log, stderr=subprocess.STDOUT,
                                         cwd=self.tmp, preexec_fn=harness._die_with_parent)
        self._wait_socket()
        self.ipc = wait_for(lambda: glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock")),
                            10, "sway's IPC socket")[0]
        self.pointer = subprocess.Popen(
            [_tool("MORIVAN_WAYLAND_POINTER", "wayland_pointer"), str(self.width),
             str(self.height)], env=self.client_env(), stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, text=True, preexec_fn=harness._die_with_parent)
        self.programs.append(self.pointer)
        if self.pointer.stdout.readline().strip() != "ready":
            raise RuntimeError("wayland_pointer did not start")

    def x_display(self):
        """The display of sway's Xwayland, for X11 programs."""
        def named():
            try:
                with open(self.display_file) as f:
                    return f.read().strip()
            except FileNotFoundError:
                return None
        return wait_for(named, 10, "sway's Xwayland display")

    def _pointer(self, command, x, y):
        self.pointer.stdin.write("%s %d %d\n" % (command, x, y))
        self.pointer.stdin.flush()
        if self.pointer.stdout.readline().strip() != "ok":
            raise RuntimeError("wayland_pointer failed")

    def click(self, x, y):
        self._pointer("move", x, y)
        time.sleep(0.1)
        self._pointer("click", x, y)

    def type(self, text):
        # The virtual keyboard's keymap reaches the clients before its first key.
        subprocess.run(["wtype", "-s", "300", text], env=self.client_env(), check=True)

    def capture(self):
        path = os.path.join(self.tmp, "capture.png")
        subprocess.run(["grim", path], env=self.client_env(), check=True)
        return Image.open(path).convert("RGB")

    def message(self, kind, payload=""):
        """One message on sway's IPC socket (kind 0: a command, 4: the tree)."""
        with socket.socket(socket.AF_UNIX) as s:
            s.connect(self.ipc)
            data = payload.encode()
            s.sendall(b"i3-ipc" + struct.pack("=II", len(data), kind) + data)
            header = b""
            while len(header) < 14:
                header += s.recv(14 - len(header))
            length, _ = struct.unpack("=II", header[6:])
            body = b""
            while len(body) < length:
                body += s.recv(length - len(body))
            return json.loads(body)

    def window(self, title, focused=False):
        """The rectangle of a window by its title (and that has the focus), or None."""
        def walk(node):
            if node.get("name") == title and node.get("pid") and (
                    node.get("focused") or not focused):
                return node["rect"]
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                found = walk(child)
                if found:
                    return found
            return None
        return walk(self.message(4))


class Weston(Compositor):
    """weston's headless back end, pixman-rendered, with the screenshooter allowed (--debug)."""

    def __init__(self, width=800, height=600):
        super().__init__("morivan-weston-")
        env = dict(_clean_env(), XDG_RUNTIME_DIR=self.runtime)
        with open(self.log_path, "w") as log:
            self.proc = subprocess.Popen(
                ["weston", "--backend=headless-backend.so", "--use-pixman", "--debug",
                 "--width=%d" % width, "--height=%d" % height, "--idle-time=0",
                 "--socket=morivan-weston"], env=env, stdout=log, stderr=subprocess.STDOUT,
                cwd=self.tmp, preexec_fn=harness._die_with_parent)
        self._wait_socket()

    def capture(self):
        before = set(glob.glob(os.path.join(self.tmp, "wayland-screenshot-*.png")))
        subprocess.run(["weston-screenshooter"], env=self.client_env(), cwd=self.tmp,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        path = wait_for(lambda: list(set(glob.glob(
            os.path.join(self.tmp, "wayland-screenshot-*.png"))) - before), 5, "a capture")[0]
        image = Image.open(path).convert("RGB")
        os.remove(path)
        return image


class Kwin(Compositor):
    """kwin_wayland on its virtual framebuffer, without Xwayland, its screen locker or global
    shortcuts, run as the unprivileged user like sway. It has no input devices and lets no
    client inject any, so the real windows are driven by wayland_probe."""

    def __init__(self, width=800, height=600):
        super().__init__("morivan-kwin-")
        env = {"PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": self.runtime, "HOME": self.tmp,
               # Its own Qt platform, which loads only under the name kwin_wayland otherwise.
               "KWIN_FORCE_OWN_QPA": "1"}
        # kwin_wayland carries a file capability (cap_sys_resource); where the bounding set
        # lacks it (a container) exec fails, but through the dynamic loader it is not asked for.
        loader = "/lib64/ld-linux-x86-64.so.2"
        command = ([loader] if os.path.exists(loader) else []) + [
            shutil.which("kwin_wayland"), "--virtual", "--socket", "morivan-kwin",
            "--width", str(width), "--height", str(height), "--no-lockscreen",
            "--no-global-shortcuts", "--no-kactivities"]
        if os.geteuid() == 0:
            user = pwd.getpwnam(TEST_USER)  # made by scripts/setup
            os.chown(self.runtime, user.pw_uid, user.pw_gid)
            command = ["runuser", "-u", TEST_USER, "--", "env", "-i"] + [
                "%s=%s" % kv for kv in env.items()] + command
            env = None
        else:
            env = dict(_clean_env(), **env)
        with open(self.log_path, "w") as log:
            self.proc = subprocess.Popen(command, env=env, stdout=log, stderr=subprocess.STDOUT,
                                         cwd=self.tmp, preexec_fn=harness._die_with_parent)
        self._wait_socket()


class SessionLockCompositor(Compositor):
    """The tests' own compositor with the session lock (session_lock_compositor), on Qt's
    offscreen platform. What it says is collected in `said`; `command` sends it a line."""

    def __init__(self):
        super().__init__("morivan-lock-")
        env = dict(_clean_env(), XDG_RUNTIME_DIR=self.runtime, QT_QPA_PLATFORM="offscreen")
        self.said = []
        with open(self.log_path, "w") as log:
            self.proc = subprocess.Popen(
                [_tool("MORIVAN_SESSION_LOCK_COMPOSITOR", "session_lock_compositor"),
                 "morivan-lock"], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                stderr=log, text=True, cwd=self.tmp, preexec_fn=harness._die_with_parent)
        if self.proc.stdout.readline().strip() != "ready":
            raise RuntimeError("session_lock_compositor did not start: "
                               + open(self.log_path).read()[-2000:])
        threading.Thread(target=self._read, daemon=True).start()
        self._wait_socket()

    def _read(self):
        for line in self.proc.stdout:
            self.said.append(line.split())

    def command(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def last_frame(self):
        """The last lock surface's frame: (share of black, yellow pixels, width, height), or
        None."""
        frames = [words for words in self.said if words[0] == "frame"]
        return frames and (float(frames[-1][1]),) + tuple(int(w) for w in frames[-1][2:5])


def black_share(image, box):
    """The share of black pixels inside box (left, top, right, bottom), on a 4-pixel grid."""
    left, top, right, bottom = box
    black = total = 0
    for y in range(top, bottom, 4):
        for x in range(left, right, 4):
            total += 1
            black += image.getpixel((x, y)) == (0, 0, 0)
    return black / total
