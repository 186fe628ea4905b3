"""A HiDPI screen (QT_SCALE_FACTOR=2 or Xft.dpi 192 on a 1600 x 1200 screen) shows the windows
scaled, not tiny: the designed sizes double in device pixels, and bold text stays bold."""

import subprocess
import unittest

from flows import (NOTICE_LINE, NOTICE_TITLE, PROMPT, QUESTION_BUTTON, main_window, memo_box,
                   slot_box)
from harness import Desktop, colours, hash_password, wait_for


def scaled(box, factor=2):
    return tuple(v * factor for v in box)


class HiDpi(unittest.TestCase):
    def test_windows_are_drawn_at_twice_their_designed_size(self):
        with Desktop(1600, 1200, env={"QT_SCALE_FACTOR": "2"}) as d:
            d.start()
            main = main_window(d)
            self.assertEqual((main.width, main.height), (594, 546))
            # The yellow prompt fills its doubled place.
            prompt = scaled(PROMPT)
            self.assertTrue(d.region_is((main.x + prompt[0], main.y + prompt[1],
                                         prompt[2], prompt[3]), colours.YELLOW, 0.6))
            question = scaled(QUESTION_BUTTON)
            d.click(main.x + question[0] + question[2] // 2,
                    main.y + question[1] + question[3] // 2)
            menu = d.window(NOTICE_TITLE)
            self.assertEqual((menu.width, menu.height), (370, 390))
            d.close(menu)
            wait_for(lambda: d.find(menu.title) is None, 5, "the notice menu to close")

            # The away display covers the whole screen; the box is 1240 x 270 device pixels.
            slot = scaled(slot_box(6))
            d.click(main.x + slot[0] + slot[2] // 2, main.y + slot[1] + slot[3] // 2)
            strip = (1597, 0, 3, 1200)
            wait_for(lambda: d.region_is(strip, colours.BLACK, 0.99) and memo_box(d), 10,
                     "the away display")
            box = memo_box(d)
            self.assertAlmostEqual(box[2], 1240, delta=12)
            self.assertAlmostEqual(box[3], 270, delta=12)
            d.click(1598, 600)
            main = wait_for(lambda: d.find("モリバン", where=lambda w: w.width < 1600), 10,
                            "the main window back")
            self.assertEqual((main.width, main.height), (594, 546))

def ink(d, window, box, f):
    """The ink of the box inside the window, as dark coverage per designed pixel: the same for
    the same text in the same weight at any scale."""
    x, y, w, h = box
    grey = d.screenshot((window.x + x * f, window.y + y * f, w * f, h * f)).convert("L")
    light = max(grey.getdata())
    return sum(light - p for p in grey.getdata()) / 255.0 / (f * f)


# Bold texts of the board: a destination button, the yellow prompt, the blue password notice
# (a label), and the memo of an edit with the keyboard focus moved on (no caret in it).
BOLD_TEXTS = {"button": (164, 152, 112, 17), "prompt": PROMPT, "notice": NOTICE_LINE,
              "memo": (24, 27, 250, 52)}


def bold_inks(screen, f, env=None, xft_dpi=None):
    with Desktop(*screen, env=env) as d:
        if xft_dpi:
            subprocess.run(["xrdb", "-merge"], input=b"Xft.dpi: %d\n" % xft_dpi, env=d.env(),
                           check=True)
        d.write_settings({"PW": {"LOCK": hash_password("Himitsu1")}})
        d.start()
        main = main_window(d)
        assert (main.width, main.height) == (297 * f, 273 * f), main
        inks = {name: ink(d, main, box, f) for name, box in BOLD_TEXTS.items()
                if name != "memo"}
        x, y, w, h = slot_box(6)
        d.click(main.x + (x + w // 2) * f, main.y + (y + h // 2) * f, button=3)
        d.choose_from_popup(0)
        wait_for(lambda: d.region_is((main.x + 30 * f, main.y + 30 * f, 10 * f, 10 * f),
                                     colours.AQUA, 0.9), 5, "the memo of the edit")
        d.key("Tab")
        d.settle()
        inks["memo"] = ink(d, main, BOLD_TEXTS["memo"], f)
        return inks


class BoldAtEveryScale(unittest.TestCase):
    def test_bold_text_is_as_bold_at_twice_the_size(self):
        at_one = bold_inks((800, 600), 1)
        for how, kwargs in (("QT_SCALE_FACTOR=2", {"env": {"QT_SCALE_FACTOR": "2"}}),
                            ("Xft.dpi: 192", {"xft_dpi": 192})):
            at_two = bold_inks((1600, 1200), 2, **kwargs)
            for name, value in at_one.items():
                with self.subTest(how=how, text=name):
                    self.assertGreater(value, 20, "the text shows")
                    self.assertAlmostEqual(at_two[name] / value, 1.0, delta=0.05,
                                           msg="%s: %.1f at 2x, %.1f at 1x"
                                           % (name, at_two[name], value))


if __name__ == "__main__":
    unittest.main()
