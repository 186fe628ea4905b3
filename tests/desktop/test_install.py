"""`cmake --install` lays out the program, its desktop entry and its icon in the hicolor theme,
and the installed program runs."""

import configparser
import os
import subprocess
import tempfile
import unittest

from PIL import Image

from flows import MAIN_CLIENT, main_window
from harness import Desktop, colours, near


class Install(unittest.TestCase):
    def test_installed_tree_has_entry_icon_and_a_program_that_runs(self):
        build_dir = os.path.dirname(os.path.abspath(Desktop.binary()))
        with tempfile.TemporaryDirectory() as prefix:
            subprocess.run(["cmake", "--install", build_dir, "--prefix", prefix], check=True,
                           stdout=subprocess.DEVNULL)
            program = os.path.join(prefix, "bin", "morivan")
            self.assertTrue(os.access(program, os.X_OK), program)

            entry_path = os.path.join(prefix, "share", "applications", "morivan.desktop")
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

            os.environ["MORIVAN_BIN"] = program
            with Desktop() as d:
                d.start()
                main = main_window(d)
                self.assertEqual((main.width, main.height), MAIN_CLIENT)


if __name__ == "__main__":
    unittest.main()
