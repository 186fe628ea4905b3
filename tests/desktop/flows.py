"""The program's windows as a user meets them: where things are and the usual steps.

Places are client coordinates of the window named (x, y, width, height), from the designed
layouts; `on(window, box)` turns one into screen coordinates. Full-screen windows (the away
display, the lock window) lie at 0, 0, so their places are screen places.

    main_window(d)          the visible main window "モリバン"
    slot_box(n)             destination button n (1..10) in the main window
    choose_destination(d, n)  click button n and wait for the away display; returns its window
    away_showing(d)         the black full-screen display with the aqua box is on screen
    memo_box(d)             the aqua box of the away display on screen, or None
    outer_origin(window)    the designed Left, Top of a bordered window
    leave_away(d)           click the black area (a strip the box never reaches)
    lock_window(d)          the visible full-screen lock window (holding=True: once it holds)
    covers(d)               the boxes of the black windows over the monitors
    enter_password(d, text) type into the lock window's entry field and press OK
    open_notice_menu(d)     click "？" and wait for the notice menu "?お知らせ"
    open_password_dialog(d, item)  "設定" (0) or "解除・変更" (1) from the notice menu's popup
    edit_slot(d, n)         right click button n and choose "編集"
    hint_at(d, x, y)        rest the mouse at x, y and wait for the hint window there
"""

from harness import colours, wait_for

MAIN_TITLE = "モリバン"
NOTICE_TITLE = "?お知らせ"
PASSWORD_TITLE = "画面ﾊﾟｽﾜｰﾄﾞ の設定"
INTRO_TITLE = "このソフトの紹介"
ABOUT_TITLE = "ﾊﾞｰｼﾞｮﾝ情報"
COVER_TITLE = "morivan cover"  # the black windows over the monitors

# Main window (client area 297 x 273; Panel1 lies at -5, -8).
MAIN_CLIENT = (297, 273)
PROMPT = (21, 26, 256, 56)              # Panel2, the yellow prompt, inside its 2-pixel bevel
NOTICE_LINE = (20, 4, 272, 18)          # Label1, blue "画面パスワードが設定されています"
QUESTION_BUTTON = (255, 241, 25, 25)    # BitBtn12 "？"
BOARD_GAP = (141, 95, 17, 140)          # silver Panel1 between the two button columns

# Away display and lock window (full screen).
AWAY_STRIP = (797, 0, 3, 600)           # right of x = 796, where the box never goes
LOCK_PROMPT = (240, 192, 320, 24)       # Label1, aqua on black
LOCK_ENTRY = (226, 226, 252, 37)        # Edit1, yellow, inside its frame
LOCK_OK = (368, 272, 88, 33)            # BitBtn1 "OK"
LOCK_CANCEL = (248, 272, 89, 33)        # BitBtn2 "CANCEL"

# Notice menu (client 185 x 195).
MENU_PASSWORD = (32, 24, 121, 25)       # "パスワード設定・編集", right click for its popup
MENU_INTRO = (32, 64, 121, 25)          # "このソフトの紹介"
MENU_VERSION = (32, 144, 121, 25)       # "バージョン情報"

# Password dialog (client 244 x 157).
DLG_ENTRY = (8, 26, 225, 24)
DLG_OK = (86, 60, 70, 25)
DLG_CANCEL = (164, 60, 70, 25)
DLG_CHANGE = (8, 60, 70, 25)            # BitBtn1 "解除・変更"
DLG_NOTE = (12, 104, 217, 41)           # white memo with the red note

# Version window (client 233 x 126): the icon at 8, 8 of the panel at 8, 8.
ABOUT_ICON = (16, 16, 32, 32)

DEFAULT_DESTINATIONS = ["社長室", "総務部", "経理部", "営業部", "技術部",
                        "会議室", "応接室", "食事中", "ティータイム", "お手洗い"]


def outer_origin(window):
    """The designed outer top-left of a bordered window: the program maps outer measures to the
    client area with fixed frame metrics (4 pixels each side, a 19-pixel caption) on every
    window manager, so the client lies 4, 23 inside it."""
    return (window.x - 4, window.y - 23)


def centre(box):
    return (box[0] + box[2] // 2, box[1] + box[3] // 2)


def on(window, box):
    return (window.x + box[0], window.y + box[1], box[2], box[3])


def click_in(d, window, box, button=1):
    x, y = centre(on(window, box))
    d.click(x, y, button)


def slot_box(n):
    left = 19 if n % 2 else 160
    top = 92 + 28 * ((n - 1) // 2)
    return (left, top, 120, 25)


def caption_ink_width(d, window, n):
    """The width of the black ink of slot n's caption on the window."""
    x, y, w, h = on(window, slot_box(n))
    ink = d.bounding_box((x + 4, y + 4, w - 8, h - 8), colours.BLACK, tol=90)
    return ink[2] if ink else 0


def main_window(d, timeout=10):
    return d.window(MAIN_TITLE, timeout=timeout)


def memo_box(d):
    box = d.bounding_box((0, 0, d.width, d.height), colours.AQUA, tol=8)
    # The box is 620 x 135 with a thin frame; anything much smaller is not the away memo.
    if box and box[2] >= 500 and box[3] >= 100:
        return box
    return None


def away_showing(d):
    return d.region_is(AWAY_STRIP, colours.BLACK, 0.99) and memo_box(d) is not None


def choose_destination(d, n, timeout=10):
    main = main_window(d)
    click_in(d, main, slot_box(n))
    wait_for(lambda: away_showing(d), timeout, "the away display")
    return d.window(where=lambda w: w.width == d.width and w.height == d.height)


def leave_away(d):
    d.click(AWAY_STRIP[0] + 1, d.height // 2)


def lock_window(d, timeout=10, holding=False):
    """holding: once the lock window holds the screen alone, bypassing the window manager, and
    is what a click on it reaches (not the away display it takes over from)."""
    return d.window(where=lambda w: (w.width, w.height) == (d.width, d.height)
                    and w.title not in (MAIN_TITLE, COVER_TITLE)
                    and (not holding or (w.bypasses_wm and
                                         d.on_top_at(w, *w.point(*centre(LOCK_ENTRY))))),
                    timeout=timeout)


def covers(d):
    """The black windows over the monitors, each as (x, y, width, height)."""
    return sorted(w.box for w in d.windows() if w.title == COVER_TITLE)


def enter_password(d, text):
    d.click(*centre(LOCK_ENTRY))
    if text:
        d.type_text(text)
    d.click(*centre(LOCK_OK))


def open_notice_menu(d):
    click_in(d, main_window(d), QUESTION_BUTTON)
    return d.window(NOTICE_TITLE)


def open_password_dialog(d, item):
    menu = d.find(NOTICE_TITLE) or open_notice_menu(d)
    click_in(d, menu, MENU_PASSWORD, button=3)
    d.choose_from_popup(item)
    dlg = d.window(PASSWORD_TITLE)
    # A dialog that was open already stays where it was in the stack, behind the menu that the
    # right click raised; the user brings it forward.
    d.activate(dlg)
    return dlg


def hint_at(d, x, y, timeout=5):
    """Rests the mouse at x, y and waits for the hint (a tooltip window) to show near it."""
    d.move(x, y)
    return d.window(where=lambda w: d._override_redirect(w.id) and abs(w.y - y) < 60
                    and w.x - 60 < x < w.x + w.width + 60, timeout=timeout)


def edit_slot(d, n):
    click_in(d, main_window(d), slot_box(n), button=3)
    d.choose_from_popup(0)
