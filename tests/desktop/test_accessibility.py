"""What a screen reader finds over AT-SPI in each of the six windows, opened as a user opens
them: the window's role and name, and the labels, entry fields, buttons and texts in it. The
program runs with a private session bus (the accessibility bus is started on it) and with
QT_LINUX_ACCESSIBILITY_ALWAYS_ON, as when a screen reader asks; atspi_tree.py reads the tree
with pyatspi."""

import json
import os
import subprocess
import unittest

import harness
from flows import (ABOUT_TITLE, DEFAULT_DESTINATIONS, INTRO_TITLE, LOCK_ENTRY, LOCK_OK,
                   MENU_INTRO, MENU_VERSION, NOTICE_TITLE, PASSWORD_TITLE, centre,
                   choose_destination, click_in, leave_away, lock_window, main_window,
                   open_notice_menu, open_password_dialog)
from harness import Desktop, colours, hash_password, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
PASSWORD = "Himitsu7"
NOTE = "内線1234"
HINT = "右クリックで編集"
DIALOG_NOTE = "パスワードの解除、変更は次\n回起動時より有効となります\n。"

# Window: its role and name, then what it holds and shows: (role, name, description, text),
# text None where it is not checked.
WINDOWS = {
    "main": ("frame", "モリバン", [
        ("label", "画面パスワードが設定されています", "", None),
        ("label", "行き先を選んでください", "", None),
        ("push button", "？", "", None),
    ] + [("push button", name, HINT, None) for name in DEFAULT_DESTINATIONS]),
    "away": ("frame", "モリバン", [
        ("text", "", "", "会議室\n" + NOTE),
    ]),
    "lock": ("dialog", "画面ロック", [
        ("label", "画面パスワードをどうぞ", "", None),
        ("password text", "画面パスワードをどうぞ", "", None),
        ("push button", "OK", "", None),
        ("push button", "CANCEL", "", None),
    ]),
    "notice": ("dialog", NOTICE_TITLE, [
        ("push button", "パスワード設定・編集", "マウスの右ボタンをクリック", None),
        ("push button", "このソフトの紹介", "", None),
        ("push button", "バージョン情報", "", None),
    ]),
    "password": ("dialog", PASSWORD_TITLE, [
        ("label", "現在のパスワードをどうぞ", "", None),
        ("password text", "現在のパスワードをどうぞ", "", None),
        ("push button", "解除・変更", "", None),
        ("push button", "OK", "", None),
        ("push button", "ｷｬﾝｾﾙ", "", None),
        ("text", "", "", DIALOG_NOTE),
    ]),
    "intro": ("frame", INTRO_TITLE, [
        ("text", "", "", None),
    ]),
    "about": ("dialog", ABOUT_TITLE, [
        ("label", "モリバン", "", None),
        ("label", "Version 9705", "", None),
        ("label", "(C) モリバン開発チーム", "", None),
        ("label", "morivan@example.org", "", None),
    ]),
}


def descendants(node):
    for child in node["children"]:
        yield child
        yield from descendants(child)


def shown(node, role, name=None):
    """The showing accessibles below node with that role (and name)."""
    return [n for n in descendants(node) if n["showing"] and n["role"] == role
            and (name is None or n["name"] == name)]


class AccessibilityBus:
    """A private session bus; the accessibility bus and its registry start on it when the
    program or the reader first asks."""

    def __init__(self, d):
        self.daemon = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
             "--address=unix:dir=" + d.runtime_dir],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=d.env(),
            preexec_fn=harness._die_with_parent)
        self.address = self.daemon.stdout.readline().strip()
        if not self.address:
            raise RuntimeError("dbus-daemon gave no address")
        self.env = {"DBUS_SESSION_BUS_ADDRESS": self.address,
                    "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}

    def close(self):
        self.daemon.terminate()
        self.daemon.wait(5)
        self.daemon.stdout.close()


class Accessibility(unittest.TestCase):
    def tree(self):
        out = subprocess.run(
            ["/usr/bin/python3", os.path.join(HERE, "atspi_tree.py"), str(self.d.program.pid)],
            env=self.d.env(self.bus.env), capture_output=True, text=True, timeout=60)
        if out.returncode != 0:
            raise AssertionError("atspi_tree.py failed: " + out.stderr[-2000:])
        return json.loads(out.stdout)

    def window(self, role, name):
        """The showing top-level accessible with that role and name, once it is there."""
        def find():
            for node in self.tree() or []:
                if node["showing"] and node["role"] == role and node["name"] == name:
                    return node
            return None
        return wait_for(find, 20, "a showing %s %r over AT-SPI" % (role, name), interval=0.2)

    def check(self, key):
        role, name, holds = WINDOWS[key]
        node = self.window(role, name)
        with self.subTest(window=key):
            found = [(n["role"], n["name"], n["description"]) for n in descendants(node)
                     if n["showing"]]
            for want_role, want_name, want_description, want_text in holds:
                self.assertIn((want_role, want_name, want_description), found)
                if want_text is not None:
                    texts = [n["text"] for n in shown(node, want_role, want_name)]
                    self.assertIn(want_text, texts)
        return node

    def check_labelled(self, node, label):
        """The window's one password field is named by the label that prompts it."""
        entry, = shown(node, "password text")
        self.assertEqual(entry["name"], label)
        self.assertEqual(entry["relations"].get("labelled-by"), [label])
        prompt, = shown(node, "label", label)
        self.assertEqual(prompt["relations"].get("label-for"), [label])
        return entry

    def test_every_window_tells_its_role_name_and_controls(self):
        with Desktop() as d:
            self.d = d
            d.start()  # the first start seeds the destinations; slot 6 gets a note by hand
            d.stop()
            destinations = {"Data%d-A" % n: v for n, v in enumerate(DEFAULT_DESTINATIONS, 1)}
            destinations["Data6-B"] = NOTE
            d.write_settings({"MORIVAN": destinations,
                              "PW": {"LOCK": hash_password(PASSWORD)}})
            self.bus = AccessibilityBus(d)
            try:
                d.start(self.bus.env)
                self.check("main")

                menu = open_notice_menu(d)
                self.check("notice")

                dialog = open_password_dialog(d, 1)  # 解除・変更
                self.check_labelled(self.check("password"), "現在のパスワードをどうぞ")
                d.close(dialog)

                click_in(d, menu, MENU_INTRO)
                intro = self.check("intro")
                text, = shown(intro, "text")
                self.assertIn("「モリバン」", text["text"])
                d.close(d.window(INTRO_TITLE))

                click_in(d, menu, MENU_VERSION)
                self.check("about")
                d.close(d.window(ABOUT_TITLE))
                d.close(menu)

                choose_destination(d, 6)
                self.check("away")

                leave_away(d)
                lock_window(d, holding=True)
                lock = self.check("lock")
                self.check_labelled(lock, "画面パスワードをどうぞ")

                # What is typed never reaches the reader; the field's name follows its label.
                d.click(*centre(LOCK_ENTRY))
                d.type_text("Geheim5")
                wait_for(lambda: d.bounding_box(LOCK_ENTRY, colours.BLACK, tol=60), 10,
                         "the typed characters shown as stars")
                self.assertNotIn("Geheim5", json.dumps(self.tree(), ensure_ascii=False))
                d.click(*centre(LOCK_OK))
                wait_for(lambda: [n["name"] for n in shown(
                    self.window("dialog", "画面ロック"), "password text")] ==
                    ["パスワードが不正です"], 10, "the entry named by the new prompt")

                d.click(*centre(LOCK_ENTRY))
                d.type_text(PASSWORD)
                d.click(*centre(LOCK_OK))
                main_window(d)
                self.check("main")
            finally:
                self.bus.close()


if __name__ == "__main__":
    unittest.main()
