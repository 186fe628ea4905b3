"""`cmake --install` lays out the program, its desktop entry, its icon in the hicolor theme, its
AppStream metadata and Debian's copyright and changelog, each passing its validator, and the
installed program runs (the manual pages: test_manual_pages)."""

import configparser
import glob
import gzip
import os
import re
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

from PIL import Image

from flows import MAIN_CLIENT, main_window
from harness import SOURCE_ROOT, Desktop, colours, near
from test_command_line import project_version

XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"


def validate_metainfo(path):
    res = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", path],
                         capture_output=True, text=True)
    assert res.returncode == 0, res.stdout + res.stderr


class Install(unittest.TestCase):
    def test_installed_tree_has_entry_icon_and_a_program_that_runs(self):
        build_dir = os.path.dirname(os.path.abspath(Desktop.binary()))
        with tempfile.TemporaryDirectory() as prefix:
            subprocess.run(["cmake", "--install", build_dir, "--prefix", prefix], check=True,
                           stdout=subprocess.DEVNULL)
            program = os.path.join(prefix, "bin", "morivan")
            self.assertTrue(os.access(program, os.X_OK), program)

            entries = glob.glob(os.path.join(prefix, "share", "applications", "*.desktop"))
            self.assertEqual(len(entries), 1, entries)
            entry_path = entries[0]
            app_id = os.path.basename(entry_path)[:-len(".desktop")]
            self.assertRegex(app_id, r"^[a-z]+(\.[a-z0-9_]+){2,}$", "a reverse-DNS id")
            subprocess.run(["desktop-file-validate", entry_path], check=True)
            entry = configparser.RawConfigParser()
            entry.optionxform = str
            entry.read(entry_path, encoding="utf-8")
            section = entry["Desktop Entry"]
            self.assertEqual(section["Name"], "モリバン")
            self.assertEqual(section["Icon"], "morivan")
            self.assertEqual(section["Exec"], "morivan")
            self.assertTrue(section["Comment"].isascii() and section["Comment"])
            self.assertFalse(section["Comment[ja]"].isascii())

            for size in (32, 48, 64, 128, 256):
                png = os.path.join(prefix, "share", "icons", "hicolor", "%dx%d" % (size, size),
                                   "apps", "morivan.png")
                icon = Image.open(png).convert("RGB")
                self.assertEqual(icon.size, (size, size))
                colours_in = icon.getcolors(size * size)
                self.assertTrue(any(near(c, colours.YELLOW, 8) for _, c in colours_in), png)
                self.assertTrue(near(icon.getpixel((0, 0)), colours.SILVER, 8),
                                "silver ground: " + png)

            metainfo = os.path.join(prefix, "share", "metainfo", app_id + ".metainfo.xml")
            validate_metainfo(metainfo)
            component = ET.parse(metainfo).getroot()
            self.assertEqual(component.findtext("id"), app_id)
            self.assertEqual(component.findtext("launchable[@type='desktop-id']"),
                             app_id + ".desktop")
            self.assertEqual(component.find("releases/release").get("version"),
                             project_version())
            for tag in ("name", "summary"):
                langs = {e.get(XML_LANG) for e in component.findall(tag)}
                self.assertEqual(langs, {None, "ja"}, tag)
            # Debian's licence: the same one in the metadata and in the copyright file.
            docs = os.path.join(prefix, "share", "doc", "morivan")
            with open(os.path.join(docs, "copyright"), encoding="utf-8") as f:
                copyright_text = f.read()
            self.assertTrue(copyright_text.startswith(
                "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
            self.assertIn("License: " + component.findtext("project_license"), copyright_text)
            self.assertIn("License: " + component.findtext("metadata_license"), copyright_text)

            # Compressed as Debian wants: gzip without the name and time of the original.
            changelog = os.path.join(prefix, "share/doc/morivan/changelog.gz")
            with open(changelog, "rb") as f:
                header = f.read(10)
            self.assertEqual(header[3] & 0x08, 0, "changelog.gz keeps the original name")
            self.assertEqual(header[4:8], b"\0\0\0\0", "changelog.gz keeps the time")
            with gzip.open(changelog, "rt", encoding="utf-8") as f:
                self.assertTrue(f.read().startswith("morivan (%s) " % project_version()))

            os.environ["MORIVAN_BIN"] = program
            with Desktop() as d:
                d.start()
                main = main_window(d)
                self.assertEqual((main.width, main.height), MAIN_CLIENT)

    def test_a_published_screenshot_address_lists_every_screenshot(self):
        with tempfile.TemporaryDirectory() as build:
            subprocess.run(["cmake", "-S", SOURCE_ROOT, "-B", build, "-G", "Ninja",
                            "-DBUILD_TESTING=OFF",
                            "-DMORIVAN_SCREENSHOT_URL=https://morivan.invalid/shots/"],
                           check=True, stdout=subprocess.DEVNULL)
            (metainfo,) = glob.glob(os.path.join(build, "packaging", "*.metainfo.xml"))
            validate_metainfo(metainfo)
            shots = ET.parse(metainfo).getroot().findall("screenshots/screenshot")
        images = [s.findtext("image") for s in shots]
        published = sorted(os.path.basename(p) for p in
                           glob.glob(os.path.join(SOURCE_ROOT, "docs", "screenshots", "*.png")))
        self.assertEqual(sorted(re.sub("^https://morivan.invalid/shots/", "", i) for i in images),
                         published)
        self.assertEqual([s.get("type") for s in shots].count("default"), 1)
        for shot in shots:
            self.assertEqual({c.get(XML_LANG) for c in shot.findall("caption")}, {None, "ja"})


if __name__ == "__main__":
    unittest.main()
