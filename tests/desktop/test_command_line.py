"""The command line and the start without a display: --help and --version answer and end the
program without a display and without touching the settings, anything else is refused with
status 2, and a program that cannot reach a display says so in one line and ends with status 1,
never with Qt's abort and its core file. Where a display is there, the program still starts
whichever way the platform is chosen."""

import configparser
import os
import re
import resource
import shutil
import signal
import stat
import subprocess
import tempfile
import unittest

from harness import SOURCE_ROOT, Desktop, wait_for


def project_version():
    with open(os.path.join(SOURCE_ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(morivan VERSION ([0-9.]+)", f.read()).group(1)


def free_display():
    n = 90
    while os.path.exists("/tmp/.X%d-lock" % n) or os.path.exists("/tmp/.X11-unix/X%d" % n):
        n += 1
    return ":%d" % n


def desktop_id():
    """The menu entry's id, as the build sets it."""
    with open(os.path.join(SOURCE_ROOT, "cmake", "Install.cmake"), encoding="utf-8") as f:
        return re.search(r"set\(MORIVAN_APP_ID (\S+) CACHE", f.read()).group(1)


def exec_arguments(value):
    """An Exec value's arguments as the desktop entry format reads them: the string's escapes
    undone, then words, a quoted one with `"`, backquote, `$` and backslash escaped inside."""
    text = re.sub(r"\\(.)", lambda m: {"s": " ", "n": "\n", "t": "\t", "r": "\r"}.get(
        m.group(1), m.group(1)), value)
    args, i = [], 0
    while i < len(text):
        if text[i] == " ":
            i += 1
        elif text[i] == '"':
            word, i = "", i + 1
            while text[i] != '"':
                if text[i] == "\\" and text[i + 1] in '"`$\\':
                    i += 1
                word += text[i]
                i += 1
            args.append(word)
            i += 1
        else:
            end = text.find(" ", i)
            end = len(text) if end < 0 else end
            args.append(text[i:end])
            i = end
    return [a.replace("%%", "%") for a in args]


def run_in_read_only(folder, args, env, cwd):
    """Runs args with folder read-only: a read-only mount of it for root, whom modes do not
    stop, else its mode."""
    if os.geteuid() == 0:
        script = ('mount --bind "$0" "$0" && mount -o remount,ro,bind "$0" "$0" && '
                  'exec "$@"')
        return subprocess.run(["unshare", "-m", "sh", "-c", script, folder] + args, env=env,
                              cwd=cwd, capture_output=True, text=True, timeout=30)
    os.chmod(folder, 0o555)
    try:
        return subprocess.run(args, env=env, cwd=cwd, capture_output=True, text=True,
                              timeout=30)
    finally:
        os.chmod(folder, 0o755)


def allow_core_files():
    resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))


class Bare(unittest.TestCase):
    """The program with fresh folders and no display at all, in an empty working folder where
    a core file would land."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="morivan-cli-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        self.cwd = os.path.join(self.tmp, "cwd")
        self.home = os.path.join(self.tmp, "home")
        self.runtime = os.path.join(self.tmp, "runtime")
        for path in (self.cwd, self.home, self.runtime):
            os.makedirs(path, mode=0o700)

    def env(self, extra=None):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "QT_", "WAYLAND", "DISPLAY", "DBUS_"))}
        env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "XDG_STATE_HOME": os.path.join(self.home, "state"),
            "XDG_RUNTIME_DIR": self.runtime,
            "LANG": "C.UTF-8",
        })
        env.update(extra or {})
        return env

    def run_program(self, args, extra_env=None):
        return subprocess.run([Desktop.binary()] + args, env=self.env(extra_env), cwd=self.cwd,
                              capture_output=True, text=True, timeout=30,
                              preexec_fn=allow_core_files)

    def assert_nothing_written(self):
        self.assertEqual(os.listdir(self.home), [], "the settings and the marker are untouched")
        self.assertEqual(os.listdir(self.runtime), [], "no look for a running board")
        self.assertEqual(os.listdir(self.cwd), [], "no core file, nothing else")


class Answers(Bare):
    USAGE = ("使い方 / usage: morivan [--help | --version | --autostart on|off] "
             "[Qt のオプション / Qt options]")

    # arguments, exit status, lines that stdout begins with, texts that stderr holds
    CASES = [
        (["--version"], 0, ["モリバン %s" % project_version()], []),
        (["-v"], 0, ["モリバン %s" % project_version()], []),
        (["--help"], 0, [USAGE], []),
        (["-h"], 0, [USAGE], []),
        (["--version", "--help"], 0, [USAGE], []),
        (["-vh"], 0, [USAGE], []),
        (["--"], None, [], []),  # the end of the options alone is no option: the start goes on
        (["--foo"], 2, [], ["unknown option: --foo", USAGE]),
        (["-x"], 2, [], ["unknown option: -x", USAGE]),
        (["--help", "--foo"], 2, [], ["unknown option: --foo", USAGE]),
        (["--version=2"], 2, [], ["option takes no value: --version=2", USAGE]),
        (["settings.ini"], 2, [], ["unexpected argument: settings.ini", USAGE]),
        (["--", "--help"], 2, [], ["unexpected argument: --help", USAGE]),
        # Qt's own options, with one dash or two, go to Qt, their values with them.
        (["-style", "Fusion", "--version"], 0, ["モリバン %s" % project_version()], []),
        (["--style=fusion", "-reverse", "-v"], 0, ["モリバン %s" % project_version()], []),
        (["-platform", "offscreen", "-display", ":1", "-stylesheet", "x.qss", "-h"], 0,
         [USAGE], []),
        (["-qwindowtitle", "--help", "-v"], 0, ["モリバン %s" % project_version()], []),
        # An option unknown to both is named whole.
        (["-stile", "Fusion"], 2, [], ["unknown option: -stile\n", USAGE]),
        (["-vx"], 2, [], ["unknown option: -vx\n", USAGE]),
        (["-reverse=1"], 2, [], ["unknown option: -reverse=1\n", USAGE]),
        (["--platform=offscreen"], 2, [], ["unknown option: --platform=offscreen\n", USAGE]),
        (["-v", "-style"], 2, [], ["option needs a value: -style\n", USAGE]),
        (["--autostart"], 2, [], ["option needs a value: --autostart\n", USAGE]),
        (["--autostart", "maybe"], 2, [], ["--autostart takes on or off: maybe\n", USAGE]),
        (["--autostart=ON"], 2, [], ["--autostart takes on or off: ON\n", USAGE]),
    ]

    def test_each_command_line_answers_with_its_status_and_touches_nothing(self):
        for args, status, out_lines, err_texts in self.CASES:
            with self.subTest(args=args):
                res = self.run_program(args)
                if status is None:  # no display here: the start ends at the display check
                    self.assertEqual(res.returncode, 1, res.stderr)
                    self.assertIn("cannot open the display", res.stderr)
                    continue
                self.assertEqual(res.returncode, status, res.stdout + res.stderr)
                self.assertEqual(res.stdout.splitlines()[:len(out_lines)], out_lines)
                for text in err_texts:
                    self.assertIn(text, res.stderr)
                if status == 0:
                    self.assertEqual(res.stderr, "")
                else:
                    self.assertEqual(res.stdout, "", "a refusal says nothing on stdout")
                    self.assertLessEqual(len(res.stderr.splitlines()), 3, res.stderr)
                self.assert_nothing_written()

    def test_version_has_a_description_and_help_lists_both_options_in_both_languages(self):
        version = self.run_program(["--version"]).stdout.splitlines()
        self.assertEqual(len(version), 2, version)
        self.assertIn("行き先", version[1])
        self.assertIn("away board", version[1])
        help_text = self.run_program(["--help"]).stdout
        for text in ("-h, --help", "-v, --version", "show the version and exit",
                     "バージョンを表示", "cannot open the display", "man morivan",
                     "--autostart on|off", "start at login"):
            self.assertIn(text, help_text)

    def test_an_answer_that_cannot_be_written_fails(self):
        with open("/dev/full", "w") as full:
            res = subprocess.run([Desktop.binary(), "--version"], env=self.env(), cwd=self.cwd,
                                 stdout=full, stderr=subprocess.PIPE, timeout=30)
        self.assertEqual(res.returncode, 1)


class Autostart(Bare):
    """--autostart on|off writes or removes the XDG autostart entry, with no display at all."""

    def setUp(self):
        super().setUp()
        self.folder = os.path.join(self.home, "config", "autostart")
        self.entry = os.path.join(self.folder, "%s.desktop" % desktop_id())

    def entry_keys(self):
        entry = configparser.RawConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(self.entry, encoding="utf-8")
        return entry["Desktop Entry"]

    def test_on_writes_the_menu_entry_that_starts_this_program_and_off_removes_it(self):
        for round in range(2):  # a second "on" replaces the entry, a second "off" is no fault
            with self.subTest(round=round):
                res = self.run_program(["--autostart", "on"])
                self.assertEqual((res.returncode, res.stderr), (0, ""))
                self.assertIn(self.entry, res.stdout)
                subprocess.run(["desktop-file-validate", self.entry], check=True)
                self.assertEqual(stat.S_IMODE(os.stat(self.entry).st_mode), 0o644)
                keys = self.entry_keys()
                with open(os.path.join(SOURCE_ROOT, "packaging", "morivan.desktop"),
                          encoding="utf-8") as f:
                    menu = configparser.RawConfigParser(interpolation=None)
                    menu.optionxform = str
                    menu.read_string(f.read())
                for key in ("Name", "Icon", "Type", "Comment[ja]"):
                    self.assertEqual(keys[key], menu["Desktop Entry"][key], key)
                # not on PATH here: the program by its whole path
                self.assertEqual(exec_arguments(keys["Exec"]),
                                 [os.path.realpath(Desktop.binary())])
                self.assertEqual(os.listdir(self.folder), [os.path.basename(self.entry)],
                                 "no temporary file left")
                self.assertEqual(os.listdir(self.home), ["config"], "no settings written")
                self.assertEqual(os.listdir(self.runtime), [])
        for round in range(2):
            with self.subTest(off=round):
                res = self.run_program(["--autostart=off"])
                self.assertEqual((res.returncode, res.stderr), (0, ""))
                self.assertFalse(os.path.exists(self.entry))

    def test_the_exec_line_is_the_name_on_path_or_the_quoted_path(self):
        odd = os.path.join(self.tmp, 'a "b" $c 100% d\\e `f`')
        os.makedirs(odd)
        shutil.copy(Desktop.binary(), os.path.join(odd, "morivan"))
        for path, program, expected in (
                (os.path.dirname(Desktop.binary()), Desktop.binary(), "morivan"),
                ("/usr/bin", os.path.join(odd, "morivan"), None)):
            with self.subTest(program=program):
                res = subprocess.run([program, "--autostart", "on"],
                                     env=self.env({"PATH": path}), cwd=self.cwd,
                                     capture_output=True, text=True, timeout=30)
                self.assertEqual(res.returncode, 0, res.stderr)
                subprocess.run(["desktop-file-validate", self.entry], check=True)
                exec_value = self.entry_keys()["Exec"]
                if expected:
                    self.assertEqual(exec_value, expected)
                else:
                    self.assertEqual(exec_arguments(exec_value), [program])

    def test_a_folder_that_cannot_be_written_is_said_and_nothing_changes(self):
        os.makedirs(self.folder)
        with open(self.entry, "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=kept\nExec=true\n")
        for value in ("on", "off"):
            with self.subTest(value=value):
                res = run_in_read_only(self.folder, [Desktop.binary(), "--autostart", value],
                                       self.env(), self.cwd)
                self.assertEqual(res.returncode, 1, res.stdout + res.stderr)
                self.assertEqual(res.stdout, "")
                self.assertRegex(res.stderr, r"^morivan: .*cannot set the start at login: %s.*: "
                                 r"Read-only file system\n$" % re.escape(self.folder))
                self.assertEqual(self.entry_keys()["Name"], "kept")
        # a file where the folder should be
        shutil.rmtree(self.folder)
        with open(self.folder, "w"):
            pass
        res = self.run_program(["--autostart", "on"])
        self.assertEqual(res.returncode, 1)
        self.assertIn("Not a directory", res.stderr)


class NoDisplay(Bare):
    MESSAGE = "morivan: 画面に接続できません / cannot open the display: "

    def test_without_a_reachable_display_one_line_and_status_1_without_a_core(self):
        absent = free_display()
        cases = [
            # environment, what the message names
            ({}, "DISPLAY is not set"),
            ({"DISPLAY": absent}, "DISPLAY=" + absent),
            ({"DISPLAY": absent, "QT_QPA_PLATFORM": "xcb"}, "DISPLAY=" + absent),
            ({"XDG_SESSION_TYPE": "wayland"},
             "WAYLAND_DISPLAY is not set, DISPLAY is not set"),
            ({"WAYLAND_DISPLAY": "wayland-none", "DISPLAY": absent},
             "WAYLAND_DISPLAY=wayland-none, DISPLAY=" + absent),
            ({"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "wayland-none"},
             "WAYLAND_DISPLAY=wayland-none"),
            # Qt's options win over the environment, as in Qt.
            ({"DISPLAY": absent}, "-display " + absent, ["-display", absent]),
            ({"QT_QPA_PLATFORM": "offscreen"}, "DISPLAY is not set", ["-platform", "xcb"]),
            ({"QT_QPA_PLATFORM": "offscreen"}, "-display " + absent,
             ["-platform", "xcb", "-display", absent]),
        ]
        for extra, named, *args in cases:
            args = args[0] if args else []
            with self.subTest(env=extra, args=args):
                res = self.run_program(args, extra)
                self.assertNotEqual(res.returncode, -signal.SIGABRT, "Qt's abort: " + res.stderr)
                self.assertEqual(res.returncode, 1, res.stderr)
                self.assertEqual(res.stderr, self.MESSAGE + named + "\n")
                self.assertEqual(res.stdout, "")
                self.assert_nothing_written()

    def test_the_offscreen_platform_needs_no_display(self):
        for extra, args in (({"QT_QPA_PLATFORM": "offscreen"}, []),
                            ({}, ["-platform", "offscreen"]),
                            ({"QT_QPA_PLATFORM": "xcb"}, ["--platform", "offscreen"])):
            with self.subTest(env=extra, args=args):
                shutil.rmtree(self.home)
                os.makedirs(self.home, mode=0o700)
                proc = subprocess.Popen([Desktop.binary()] + args, env=self.env(extra),
                                        cwd=self.cwd, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE)
                try:
                    settings = os.path.join(self.home, "config", "morivan", "MORIVAN.ini")
                    wait_for(lambda: os.path.exists(settings) or proc.poll() is not None, 20,
                             "the first start to seed the settings")
                    self.assertIsNone(proc.poll(),
                                      proc.stderr.read() if proc.poll() is not None else "")
                finally:
                    proc.terminate()
                    proc.wait(10)
                    proc.stderr.close()


class WithDisplay(unittest.TestCase):
    def test_the_program_starts_whichever_way_the_platform_is_chosen(self):
        cases = [
            # Qt's own choice in a Wayland session without a compositor: Wayland, then X11.
            {"QT_QPA_PLATFORM": "", "XDG_SESSION_TYPE": "wayland"},
            {"QT_QPA_PLATFORM": "", "WAYLAND_DISPLAY": "wayland-none"},
            {"QT_QPA_PLATFORM": "wayland;xcb", "WAYLAND_DISPLAY": "wayland-none"},
        ]
        with Desktop() as d:
            for extra in cases:
                with self.subTest(env=extra):
                    d.start(extra)
                    self.assertTrue(d.running())
                    d.stop()

    def test_qt_options_reach_qt(self):
        with Desktop() as d:
            # the display named by -display alone, DISPLAY pointing nowhere
            d.start({"DISPLAY": free_display(), "QT_QPA_PLATFORM": ""},
                    args=["-display", d.display, "-platform", "xcb"])
            self.assertTrue(d.running())
            d.stop()
            # -qwindowtitle names the first window shown, so Qt has had the options
            d.start(args=["-style", "Fusion", "-reverse", "-qwindowtitle", "QtSaw"], wait=False)
            d.window("QtSaw", timeout=15)
            self.assertTrue(d.running())
            d.stop()


if __name__ == "__main__":
    unittest.main()
