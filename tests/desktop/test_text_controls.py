"""The text controls as a user meets them on a real X desktop: the away display shows the clicked
slot's two lines wherever the caret was left, a destination shows as typed, text that code page
932 cannot hold, no menu or leftover selection on the drifting box, and a lock that takes no
pasted password."""

import subprocess
import unittest

from flows import (DEFAULT_DESTINATIONS, LOCK_ENTRY, LOCK_OK, PROMPT, caption_ink_width, centre,
                   choose_destination, click_in, edit_slot, enter_password, leave_away,
                   lock_window, main_window, memo_box, on, slot_box)
from PIL import ImageChops

from harness import Desktop, _colour_mask, colours, hash_password, near, text_width, wait_for

LINE = 64  # the away display's memo: 48-point text, lines as high as the characters


def selection_pixels(d, box):
    """Pixels of the box in a selection's blue (the box is aqua, its text black: green equals
    blue in it, anti-aliasing included)."""
    return sum(1 for r, g, b in d.screenshot(box).getdata() if b > 120 and b - g > 30)


def away_lines(d):
    """The ink widths of lines 0 and 1 of the drifting box, read from one screenshot, or None."""
    shot = d.screenshot()
    found = _colour_mask(shot, colours.AQUA, 8).getbbox()
    if not found or found[2] - found[0] < 500:
        return None
    x0, y, x1, y1 = found
    widths = []
    for top in (y, y + LINE):
        part = shot.crop((x0, top, x1, min(top + LINE, y1)))
        columns = {i % part.width for i, p in enumerate(part.getdata())
                   if near(p, colours.BLACK, 90)}
        widths.append(max(columns) - min(columns) + 1 if columns else 0)
    return widths


def settled_away_lines(d):
    """The widths once the box has drifted on a few pixels (the display stands)."""
    first = wait_for(lambda: memo_box(d), 10, "the box")
    wait_for(lambda: (memo_box(d) or first)[0] != first[0], 5, "the box to drift")
    return wait_for(lambda: away_lines(d), 5, "the box's lines")


def settled_box_image(d):
    """The drifting box's inside (its aqua area) from one screenshot, once it has drifted."""
    first = wait_for(lambda: memo_box(d), 10, "the box")
    wait_for(lambda: (memo_box(d) or first)[0] != first[0], 5, "the box to drift")

    def image():
        shot = d.screenshot()
        found = _colour_mask(shot, colours.AQUA, 8).getbbox()
        return shot.crop(found) if found and found[2] - found[0] >= 500 else None
    return wait_for(image, 5, "the box's image")


def about(test, ink, text, px, msg=None):
    """Ink is a little narrower than the text's advance."""
    expected = text_width(text, px, bold=True)
    test.assertAlmostEqual(ink, expected, delta=4 + 0.1 * expected, msg=msg or text)


def save_typed(d, n, text):
    """Edits slot n, types text in place of the memo's, and saves it with 登録."""
    main = main_window(d)
    edit_slot(d, n)
    d.wait_region(on(main, PROMPT), colours.AQUA, at_least=0.5, what="the memo shown")
    d.key("ctrl+a", "Delete")
    d.type_text(text)
    click_in(d, main, slot_box(n))
    d.wait_region(on(main, PROMPT), colours.YELLOW, at_least=0.5, what="the prompt back")
    return main


class TextControls(unittest.TestCase):
    def test_away_display_shows_the_clicked_slots_two_lines(self):
        with Desktop() as d:
            d.start()  # the first start seeds the defaults; slot 5 is then changed by hand
            d.stop()
            destinations = {"Data%d-A" % n: v for n, v in enumerate(DEFAULT_DESTINATIONS, 1)}
            destinations.update({"Data5-A": "行5", "Data5-B": "注5"})
            d.write_settings({"MORIVAN": destinations})
            d.start()
            main = main_window(d)
            # 会議室: Down, 内線5, Enter, 登録; the caret rests on a third line.
            edit_slot(d, 6)
            d.wait_region(on(main, PROMPT), colours.AQUA, at_least=0.5, what="the memo shown")
            d.key("Down")
            d.type_text("内線5")
            d.key("Return")
            click_in(d, main, slot_box(6))
            d.wait_region(on(main, PROMPT), colours.YELLOW, at_least=0.5, what="the prompt back")
            self.assertEqual(d.settings()["MORIVAN"]["Data6-B"], "内線5")

            choose_destination(d, 3)  # 経理部, no note
            line0, line1 = settled_away_lines(d)
            about(self, line0, "経理部", LINE, "経理部 on the first line")
            self.assertEqual(line1, 0, "no second line")
            leave_away(d)
            main = main_window(d)
            choose_destination(d, 6)
            line0, line1 = settled_away_lines(d)
            about(self, line0, "会議室", LINE)
            about(self, line1, "内線5", LINE)
            leave_away(d)

            # A first line wider than the memo, and a note below it, in slot 2.
            save_typed(d, 2, "ABCDEFGHIJKLMNOPQRSTUVWXYZ\nnote2")
            choose_destination(d, 2)
            line0, line1 = settled_away_lines(d)
            self.assertGreater(line1, text_width("note2", LINE, True) + 100,
                               "the wide line's rest, not the note below it")
            leave_away(d)

            # 行5 after it: the wide line's rest does not run on into its lines.
            main_window(d)
            choose_destination(d, 5)
            line0, line1 = settled_away_lines(d)
            about(self, line0, "行5", LINE)
            about(self, line1, "注5", LINE)

    def test_a_wrapped_destination_shows_as_the_same_lines_stored_by_hand(self):
        first, second = "本館三階の大きい方", "の第一会議室で打ち"
        with Desktop() as d:
            d.start()
            d.stop()
            destinations = {"Data%d-A" % n: v for n, v in enumerate(DEFAULT_DESTINATIONS, 1)}
            destinations.update({"Data6-A": first, "Data6-B": second})
            d.write_settings({"MORIVAN": destinations})
            d.start()
            choose_destination(d, 6)
            by_hand = settled_box_image(d)
            leave_away(d)

            # Pasted before the destination, saved with 登録, then chosen.
            main = main_window(d)
            edit_slot(d, 6)
            d.wait_region(on(main, PROMPT), colours.AQUA, at_least=0.3, what="the memo shown")
            d.key("Up", "Home")
            owner = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard"],
                                     stdin=subprocess.PIPE, env=d.env(),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                owner.stdin.write((first + second + "合わせ中です").encode())
                owner.stdin.close()
                wait_for(lambda: d._run(["xclip", "-o", "-selection", "clipboard"],
                                        check=False).startswith(first), 5, "the clipboard held")
                d.key("ctrl+v")
                click_in(d, main, slot_box(6))
                d.wait_region(on(main, PROMPT), colours.YELLOW, at_least=0.5,
                              what="the prompt back")
            finally:
                owner.terminate()
                owner.wait(5)
            stored = d.settings()["MORIVAN"]
            self.assertEqual((stored["Data6-A"], stored["Data6-B"]), (first, second))
            choose_destination(d, 6)
            shown = settled_box_image(d)
            self.assertEqual(shown.size, by_hand.size)
            self.assertIsNone(ImageChops.difference(shown, by_hand).getbbox(),
                              "the away box shows the two stored lines")

    def test_destination_shows_as_typed(self):
        with Desktop() as d:
            d.start()
            main = save_typed(d, 4, "R&D室\nCafé")
            stored = d.settings()["MORIVAN"]
            self.assertEqual(stored["Data4-A"], "R&D室")
            self.assertEqual(stored["Data4-B"], "Caf?", "é, which CP932 cannot hold, as ?")
            about(self, caption_ink_width(d, main, 4), "R&D室", 16, "the & shows on the button")

    def test_drifting_box_offers_no_menu_and_keeps_no_selection(self):
        with Desktop() as d:
            d.start()
            choose_destination(d, 6)
            box = wait_for(lambda: memo_box(d), 5, "the box")
            x, y = box[0] + box[2] // 2, box[1] + box[3] // 2
            d.right_click(x, y)
            wait_for(lambda: (memo_box(d) or box)[0] > box[0] + 10, 5, "the box to drift on")
            self.assertIsNone(d.find(where=lambda w: d._override_redirect(w.id)),
                              "no menu over the black screen")
            # Drag across the text while the box drifts under the pointer.
            box = memo_box(d)
            d.move(box[0] + 100, box[1] + 30)
            d._run(["xdotool", "mousedown", "1"])
            for step in range(1, 9):
                d.move(box[0] + 100 + 50 * step, box[1] + 30 + 8 * step)
            d._run(["xdotool", "mouseup", "1"])
            moved = wait_for(lambda: memo_box(d) if (memo_box(d) or box)[0] > box[0] + 20
                             else None, 5, "the box to drift on")
            self.assertEqual(selection_pixels(d, moved), 0, "no selection drawn in the box")

    def test_lock_takes_no_pasted_password(self):
        with Desktop() as d:
            d.write_settings({"PW": {"LOCK": hash_password("Himitsu7")}})
            d.start()
            choose_destination(d, 6)
            leave_away(d)
            lock_window(d, holding=True)
            d.wait_region(LOCK_ENTRY, colours.YELLOW, at_least=0.8, what="yellow entry field")
            # The password left in the primary selection by another program.
            owner = subprocess.Popen(["xclip", "-quiet", "-selection", "primary"],
                                     stdin=subprocess.PIPE, env=d.env(),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                owner.stdin.write(b"Himitsu7")
                owner.stdin.close()
                wait_for(lambda: d._run(["xclip", "-o", "-selection", "primary"], check=False)
                         == "Himitsu7", 5, "the selection held")
                bells = d.bells()
                d.click(*centre(LOCK_ENTRY), button=2)
                d.click(*centre(LOCK_OK))
                wait_for(lambda: d.bells() > bells, 5, "a beep for the empty entry")
                self.assertIsNotNone(lock_window(d, timeout=1), "still locked")
                self.assertIsNone(d.find("モリバン"), "the board stays hidden")
            finally:
                owner.terminate()
                owner.wait(5)
            # Typed, the same password opens it.
            enter_password(d, "Himitsu7")
            main_window(d)


if __name__ == "__main__":
    unittest.main()
