"""On a Wayland desktop the lock does not pretend: an X11 client's hold on the input keeps out
only other X11 clients, so under Xwayland the lock window shows its notice that the screen is
not locked, at once, and so it does under Qt's own Wayland platform. Weston with its headless
back end and Xwayland stands for the desktop; the same steps on Xvfb with openbox show the hold
had and no notice. Xwayland without a seat takes
no synthetic input (xdotool's clicks end it), so the real windows are driven through their
widgets by lock_probe (MORIVAN_LOCK_PROBE)."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

import harness
from harness import Desktop, hash_password, wait_for

PASSWORD = "Himitsu7"


def probe_binary():
    return os.environ.get("MORIVAN_LOCK_PROBE") or os.path.join(
        harness.SOURCE_ROOT, "build", "tests", "desktop", "lock_probe")


class Weston:
    """weston --backend=headless-backend.so --xwayland in a private runtime folder."""

    def __init__(self):
        self.tmp = tempfile.mkdtemp(prefix="morivan-weston-")
        self.runtime = os.path.join(self.tmp, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        self.log_path = os.path.join(self.tmp, "weston.log")
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("DISPLAY", "WAYLAND", "DBUS", "XDG_", "QT_"))}
        self.env["XDG_RUNTIME_DIR"] = self.runtime
        with open(self.log_path, "w") as log:
            self.proc = subprocess.Popen(
                ["weston", "--backend=headless-backend.so", "--xwayland", "--width=800",
                 "--height=600", "--idle-time=0", "--socket=morivan-%d" % os.getpid()],
                env=self.env, stdout=log, stderr=subprocess.STDOUT,
                preexec_fn=harness._die_with_parent)
        self.display = wait_for(self._display, 15, "Xwayland under weston")
        self.wayland_display = "morivan-%d" % os.getpid()

    def _display(self):
        if self.proc.poll() is not None:
            raise RuntimeError("weston ended: " + open(self.log_path).read()[-2000:])
        m = re.search(r"xserver listening on display (:\d+)", open(self.log_path).read())
        return m and m.group(1)

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)
        shutil.rmtree(self.tmp, ignore_errors=True)


def run_probe(env, home, platform="xcb"):
    """The lock window's hold and notice, the moment it is up and once settled."""
    config = os.path.join(home, ".config")
    os.makedirs(os.path.join(config, "morivan"), mode=0o700, exist_ok=True)
    with open(os.path.join(config, "morivan", "MORIVAN.ini"), "wb") as f:
        f.write(("[PW]\r\nLOCK=%s\r\n" % hash_password(PASSWORD)).encode("ascii"))
    env = dict(env, HOME=home, XDG_CONFIG_HOME=config,
               XDG_STATE_HOME=os.path.join(home, ".local", "state"), QT_QPA_PLATFORM=platform,
               LANG="C.UTF-8")
    proc = subprocess.Popen([probe_binary()], env=env, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            preexec_fn=harness._die_with_parent)
    try:
        lines = [proc.stdout.readline().split() for _ in range(2)]
    finally:
        proc.stdin.close()
        err = proc.stderr.read()
        proc.wait(10)
        proc.stdout.close()
        proc.stderr.close()
    if not all(lines):
        raise AssertionError("lock_probe said nothing (status %s): %s" % (proc.returncode, err))
    return {when: (state, notice == "1") for when, state, notice in lines}


class WaylandNotice(unittest.TestCase):
    def test_under_xwayland_the_lock_window_says_at_once_that_it_does_not_lock(self):
        weston = Weston()
        try:
            home = os.path.join(weston.tmp, "home")
            said = run_probe(dict(weston.env, DISPLAY=weston.display), home)
        finally:
            weston.close()
        self.assertEqual(said["at-once"], ("failed", True), said)
        self.assertEqual(said["settled"], ("failed", True), said)

    def test_as_a_wayland_client_the_lock_window_says_so_at_once(self):
        weston = Weston()
        try:
            home = os.path.join(weston.tmp, "home")
            said = run_probe(dict(weston.env, WAYLAND_DISPLAY=weston.wayland_display), home,
                             platform="wayland")
        finally:
            weston.close()
        self.assertEqual(said["at-once"], ("failed", True), said)
        self.assertEqual(said["settled"], ("failed", True), said)

    def test_on_a_plain_x_server_the_hold_is_had_and_no_notice_shows(self):
        with Desktop() as d:
            said = run_probe(d.env(), os.path.join(d.home, "probe"))
        self.assertFalse(said["at-once"][1], said)
        self.assertEqual(said["settled"], ("held", False), said)


if __name__ == "__main__":
    unittest.main()
