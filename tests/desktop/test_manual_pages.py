"""The installed manual pages, English and Japanese: compressed as Debian wants them, formatted
without a warning, readable by whatis, and telling what the README tells: every environment
variable and every name in capitals the README's user part gives, and its limits one by one."""

import gzip
import os
import re
import subprocess
import tempfile
import unittest

from harness import SOURCE_ROOT, Desktop
from test_command_line import project_version

PAGES = {  # installed path, locales to format it in, section headings
    "en": ("share/man/man1/morivan.1.gz", ("C.UTF-8", "C"),
           ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "ENVIRONMENT",
            "EXIT STATUS", "NOTES")),
    "ja": ("share/man/ja/man1/morivan.1.gz", ("C.UTF-8",),
           ("名前", "書式", "説明", "オプション", "ファイル", "環境変数", "終了ステータス",
            "注意")),
}


def readme_user_part():
    """The README up to its part for developers, whose build variables users never set."""
    with open(os.path.join(SOURCE_ROOT, "README.md"), encoding="utf-8") as f:
        text = f.read()
    return text.split("\n## For developers", 1)[0]


def readme_names(text):
    """Names in capitals inside the README's code spans: environment variables (also as in
    `$XDG_CONFIG_HOME/…` or `QT_QPA_PLATFORM=offscreen`) and the settings file's sections and
    keys; not the files of the source tree."""
    names = set()
    text = re.sub(r"(?ms)^```.*?^```$", "", text)
    for span in re.findall(r"`([^`\n]+)`", text):
        if re.match(r"[a-z]+/", span):
            continue  # a file of the source tree
        names.update(re.findall(r"(?<![A-Za-z0-9_-])[A-Z][A-Z0-9]*(?:_[A-Z0-9]+)*(?![a-z0-9-])",
                                span))
    return names


def readme_limits(text):
    """The bullets of the README's list of limits, each joined into one line."""
    part = text.split("\n### Limits\n", 1)[1]
    part = re.split(r"\n#", part, 1)[0]
    items = []
    for line in part.splitlines():
        if line.startswith("- "):
            items.append(line[2:])
        elif line.startswith("  ") and items:
            items[-1] += " " + line.strip()
    return items


def page_limits(formatted):
    """The bullets that follow the manual page's introduction of its limits."""
    part = re.split(r"(?m)^\s*(?:Know its limits:|限界:)$", formatted, 1)[1]
    part = re.split(r"(?m)^\S", part, 1)[0]  # up to the next section heading
    return [" ".join(b.split()) for b in re.split(r"\n\s*•", part)[1:]]


def formatted(page, loc):
    return subprocess.run(["man", "-l", page], capture_output=True, text=True, check=True,
                          env=dict(os.environ, LC_ALL=loc, MANWIDTH="1000")).stdout


class ManualPages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.TemporaryDirectory()
        build_dir = os.path.dirname(os.path.abspath(Desktop.binary()))
        subprocess.run(["cmake", "--install", build_dir, "--prefix", cls.prefix.name],
                       check=True, stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        cls.prefix.cleanup()

    def test_pages_are_packed_and_format_without_a_warning(self):
        for lang, (path, locales, headings) in PAGES.items():
            with self.subTest(lang):
                page = os.path.join(self.prefix.name, path)
                # gzip without the name and time of the original
                with open(page, "rb") as f:
                    header = f.read(10)
                self.assertEqual(header[3] & 0x08, 0, "keeps the original name")
                self.assertEqual(header[4:8], b"\0\0\0\0", "keeps the time")
                with gzip.open(page, "rt", encoding="utf-8") as f:
                    self.assertRegex(f.read(), r"^(\.|')\\\"")
                for loc in locales:
                    res = subprocess.run(["man", "-l", "--warnings=w", page],
                                         capture_output=True, text=True,
                                         env=dict(os.environ, LC_ALL=loc, MANWIDTH="80"))
                    self.assertEqual((res.returncode, res.stderr), (0, ""), loc)
                whatis = subprocess.run(["lexgrog", page], capture_output=True, text=True)
                self.assertEqual(whatis.returncode, 0, whatis.stdout)
                self.assertIn("morivan - ", whatis.stdout)
                text = formatted(page, "C.UTF-8")
                for heading in headings:
                    self.assertRegex(text, r"(?m)^%s$" % heading)
                for fact in ("$XDG_CONFIG_HOME/morivan/MORIVAN.ini",
                             "$XDG_STATE_HOME/morivan/first-start-done",
                             "morivan " + project_version(), "--version", "0700", "0600"):
                    self.assertIn(fact, text)

    def test_pages_name_what_the_readme_names(self):
        readme = readme_user_part()
        names = readme_names(readme)
        # the README's own variables and the file's keys are among them
        self.assertLessEqual({"MORIVAN_LOCK_COMMAND", "XDG_CONFIG_HOME", "DISPLAY", "LOCK"},
                             names)
        limits = readme_limits(readme)
        self.assertTrue(limits)
        for lang, (path, _, _) in PAGES.items():
            with self.subTest(lang):
                text = formatted(os.path.join(self.prefix.name, path), "C.UTF-8")
                words = set(re.findall(r"[A-Za-z0-9_]+", text))
                self.assertEqual(sorted(names - words), [], "named in the README, not here")
                page = page_limits(text)
                self.assertEqual(len(page), len(limits), page)
                for readme_item, page_item in zip(limits, page):
                    # the commands, variables and figures of each limit, in its place
                    for token in re.findall(r"`([^`]+)`|\b(\d+(?:\.\d+)?)\b", readme_item):
                        self.assertIn(token[0] or token[1], page_item, readme_item)


if __name__ == "__main__":
    unittest.main()
