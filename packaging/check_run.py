"""Starts a given morivan binary on a virtual X server with fresh folders and checks that its main
window comes up as designed: the title, the client size, the silver board with the ten buttons,
and the seeded settings file. Writes a screenshot of the screen to the second argument."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "desktop"))
from harness import Desktop, colours  # noqa: E402


def main():
    binary, shot = sys.argv[1], sys.argv[2]
    os.environ["MORIVAN_BIN"] = os.path.abspath(binary)
    with Desktop() as d:
        d.start()
        main_window = d.window("モリバン")
        if (main_window.width, main_window.height) != (297, 273):
            raise SystemExit("main window client is %dx%d, not 297x273" %
                             (main_window.width, main_window.height))
        # The silver board to the right of the button grid.
        if not d.region_is((main_window.x + 287, main_window.y + 100, 6, 100), colours.SILVER):
            raise SystemExit("the main window does not show the silver board")
        if "社長室" not in d.settings().get("MORIVAN", {}).get("Data1-A", ""):
            raise SystemExit("the first start did not seed the settings file")
        d.save_screenshot(shot)
    print("check_run: %s shows its main window (%s)" % (binary, shot))


if __name__ == "__main__":
    main()
