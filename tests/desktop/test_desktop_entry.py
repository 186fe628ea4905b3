"""Docks and task bars tie the program's windows to its desktop entry and icon: on X11 by the
windows' class (WM_CLASS), which the entry names as StartupWMClass; on Wayland by the app id,
which is the entry's file name."""

import configparser
import os
import re
import subprocess
import unittest

import harness
from flows import open_notice_menu
from harness import Desktop, wait_for
from test_wayland_notice import Weston

ENTRY = os.path.join(harness.SOURCE_ROOT, "packaging", "morivan.desktop")
# The name the entry is installed under, without ".desktop" (MORIVAN_APP_ID of the build).
APP_ID = os.environ.get("MORIVAN_APP_ID", "org.example.morivan")


def entry():
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(ENTRY, encoding="utf-8")
    return parser["Desktop Entry"]


def wm_class(d, window):
    out = d._run(["xprop", "-id", str(window.id), "WM_CLASS"])
    m = re.search(r'WM_CLASS\(STRING\) = "([^"]*)", "([^"]*)"', out)
    if not m:
        raise AssertionError("no WM_CLASS on %r: %s" % (window, out))
    return m.groups()


class DesktopEntry(unittest.TestCase):
    def test_every_window_has_the_class_the_entry_names(self):
        wanted = entry().get("StartupWMClass")
        self.assertTrue(wanted, "the desktop entry names no StartupWMClass")
        with Desktop() as d:
            d.start()
            open_notice_menu(d)
            shown = d.windows()
            self.assertGreaterEqual(len(shown), 2, shown)
            for window in shown:
                with self.subTest(window=window.title):
                    instance, klass = wm_class(d, window)
                    self.assertEqual(klass, wanted)
                    self.assertEqual(instance, "morivan")

    def test_the_wayland_app_id_is_the_entry_name(self):
        weston = Weston()
        log_path = os.path.join(weston.tmp, "client.log")
        try:
            home = os.path.join(weston.tmp, "home")
            env = dict(weston.env, WAYLAND_DISPLAY=weston.wayland_display,
                       QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="client", HOME=home,
                       XDG_CONFIG_HOME=os.path.join(home, ".config"),
                       XDG_STATE_HOME=os.path.join(home, ".local", "state"), LANG="C.UTF-8")
            with open(log_path, "w") as log:
                program = subprocess.Popen([Desktop.binary()], env=env, stdout=log,
                                           stderr=subprocess.STDOUT,
                                           preexec_fn=harness._die_with_parent)
            try:
                def app_ids():
                    with open(log_path, errors="replace") as f:
                        return re.findall(r'set_app_id\("([^"]*)"\)', f.read())
                ids = wait_for(app_ids, 20, "the main window's app id")
            finally:
                program.terminate()
                program.wait(10)
        finally:
            weston.close()
        self.assertEqual(set(ids), {APP_ID})


if __name__ == "__main__":
    unittest.main()
