"""The small windows as they are drawn: each control where its window's layout puts it and as
large, measured on the screen against the window's background (client coordinates)."""

import unittest

from PIL import Image, ImageChops

from flows import (ABOUT_TITLE, MENU_VERSION, NOTICE_TITLE, PASSWORD_TITLE, choose_destination,
                   click_in, leave_away, lock_window, open_notice_menu, open_password_dialog,
                   outer_origin)
from harness import Desktop, hash_password


def drawn_box(d, window, area, tol=8):
    """The box of the pixels inside area (client coordinates of window) that differ from the
    window's background, taken at the client's top-left pixel; client coordinates, or None."""
    x, y, w, h = area
    shot = d.screenshot((window.x + x, window.y + y, w, h))
    ground = d.screenshot((window.x, window.y, 1, 1)).getpixel((0, 0))
    diff = ImageChops.difference(shot, Image.new("RGB", shot.size, ground)).convert("L")
    box = diff.point(lambda v: 255 if v > tol else 0).getbbox()
    if box is None:
        return None
    return (x + box[0], y + box[1], box[2] - box[0], box[3] - box[1])


# Per window: its client size, its designed outer place (None: full screen) and, per control,
# a search area around it and the drawn box expected there.
NOTICE_MENU = ((185, 195), (345, 226), [
    ("Bevel1", (0, 0, 185, 195), (8, 8, 169, 177)),
    ("BitBtn1", (20, 18, 145, 36), (32, 24, 121, 25)),
    ("BitBtn2", (20, 58, 145, 36), (32, 64, 121, 25)),
    ("BitBtn4", (20, 138, 145, 36), (32, 144, 121, 25)),
])
PASSWORD_DIALOG = ((244, 157), (240, 320), [
    ("Password", (0, 24, 244, 30), (8, 26, 225, 24)),
    ("OKBtn", (80, 55, 80, 35), (86, 60, 70, 25)),
    ("CancelBtn", (160, 55, 84, 35), (164, 60, 70, 25)),
    ("Memo1", (0, 95, 244, 62), (12, 104, 217, 41)),
])
VERSION_WINDOW = ((233, 126), (213, 331), [
    ("Panel1", (0, 0, 233, 126), (8, 8, 217, 105)),
])
LOCK_WINDOW = ((800, 600), None, [
    ("Edit1", (215, 218, 280, 52), (224, 224, 257, 41)),
    ("BitBtn2", (240, 268, 105, 42), (248, 272, 89, 33)),
    ("BitBtn1", (360, 268, 105, 42), (368, 272, 88, 33)),
])


class WindowLayouts(unittest.TestCase):
    def check(self, d, window, layout):
        client, origin, controls = layout
        self.assertEqual((window.width, window.height), client, window)
        if origin:
            self.assertEqual(outer_origin(window), origin, window)
        d.move(d.width - 1, d.height - 1)  # no button drawn as hovered
        d.settle()
        for name, area, expected in controls:
            self.assertEqual(drawn_box(d, window, area), expected, "%s of %r" % (name, window))

    def test_controls_are_drawn_where_their_layouts_place_them(self):
        with Desktop() as d:
            d.write_settings({"PW": {"LOCK": hash_password("Himitsu1")}})
            d.start()
            # Opened in this order, so that no window covers the next one's controls.
            menu = open_notice_menu(d)
            self.check(d, menu, NOTICE_MENU)
            click_in(d, menu, MENU_VERSION)
            self.check(d, d.window(ABOUT_TITLE), VERSION_WINDOW)
            self.check(d, open_password_dialog(d, 1), PASSWORD_DIALOG)
            for title in (ABOUT_TITLE, NOTICE_TITLE, PASSWORD_TITLE):
                d.close(d.window(title))
            choose_destination(d, 1)
            leave_away(d)
            self.check(d, lock_window(d, holding=True), LOCK_WINDOW)


if __name__ == "__main__":
    unittest.main()
