#pragma once
// Drives the real widgets as a user would, for the widget tests (offscreen platform).
// Part of the vcl_testing library, which the program itself does not link.

#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

#include <memory>
#include <vector>

namespace vcltest {

// Handles pending events, for at least ms milliseconds.
void ProcessEvents(int ms = 0);
// Handles events until pred() holds or timeoutMs passes; returns pred().
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

// Mouse clicks on the control's widget, at its centre or at x, y of the control.
void Click(TControl* control);
void ClickAt(TControl* control, int x, int y);
// A right click: opens the control's popup menu at the mouse when it has one.
void RightClick(TControl* control);
// The popup menu open now, or nullptr.
TPopupMenu* OpenPopup();
// Chooses an item of the open popup menu as the user would (the menu then closes).
void ChooseItem(TMenuItem* item);

// Gives the control the keyboard focus and types text (UTF-8), key by key; "\r" is the Enter
// key and "\n" a line feed, as xdotool types it. With no control (nullptr), TypeText and
// PressKey go to whatever has the keyboard focus now, as the user's keys do.
void TypeText(TWinControl* control, const String& text);
enum Key {
    KeyEnter,
    KeyEscape,
    KeyTab,
    KeyBackspace,
    KeyDelete,
    KeyLeft,
    KeyRight,
    KeyUp,
    KeyDown,
    KeyHome,
    KeyEnd,
    KeySpace
};
void PressKey(TWinControl* control, Key key, bool shift = false);
// Types text key by key as a burst that arrives faster than it is handled: the event loop does
// not turn in between, nor after the last key.
void SendKeys(TWinControl* control, const String& text);

// Puts text on the clipboard and pastes it into the control as the user would.
enum PasteWay { PasteCtrlV, PasteShiftInsert, PasteFromMenu };
void Paste(TWinControl* control, const String& text, PasteWay way);
// The texts of the toolkit's own menu that a right click on the control opens ("" for a
// separator), or nothing when no menu opens. The menu is closed again.
std::vector<String> ContextMenu(TWinControl* control);
// Whether the memo draws a selection (the highlight colour shows in it).
bool ShowsSelection(TMemo* memo);
// Selects the whole text of the memo, as Ctrl+A does.
void SelectAll(TMemo* memo);
// The first line in the memo's view, counted as its Lines are.
int FirstLineInView(TMemo* memo);
// Asks the form to close as the window manager's close box does.
void RequestClose(TForm* form);

// What the screen shows.
bool IsShowing(TControl* control); // visible on screen, parents included
String DisplayedText(TEdit* edit); // what the entry field shows ("*" for each character)
bool HasFocus(TWinControl* control);
bool IsActiveWindow(TForm* form); // the window that the keys go to
TControl* FocusedControl();
int ScreenLeft(TForm* form); // outer measures as the window system has them
int ScreenTop(TForm* form);
bool IsMaximized(TForm* form);
bool IsMinimized(TForm* form);
bool IsStayOnTop(TForm* form);
bool IsFrameless(TForm* form);
// Where the window system has the client area, in screen pixels.
struct Rect {
    int left, top, width, height;
};
Rect ClientGeometry(TForm* form);
Rect ScreenGeometry(); // the whole screen of the form's display
bool ShowsScrollBars(TForm* form);
String ToolTip(TControl* control); // the hint the mouse shows, "" when none
bool PointerHidden();              // the pointer is blank over the program's windows
// The RGB (0xRRGGBB) of a pixel of the control's rendering, at x, y of the control.
unsigned PixelAt(TControl* control, int x, int y);

// How many pixels of the control's area are dark (grey level below 80), as the window shows.
int DarkPixels(TControl* control);

// How far a memo's own view scrolls, in pixels: 0 when its whole text shows in its box.
int MemoScrollRange(TMemo* memo);

// What Qt itself does to the program's widgets while the watch lives, for the equal-value
// contract: every widget made or destroyed, and every event of a change that reaches a widget
// (moved, resized, shown, hidden, new palette, font, state or parent, repainted ...), each as
// "Memo1 Move" (the nearest named widget, with the class of an unnamed inner part). The
// cursor does not blink meanwhile, so that nothing changes on its own.
class QtWatch {
public:
    QtWatch(); // pending events are handled first
    ~QtWatch();
    QtWatch(const QtWatch&) = delete;
    QtWatch& operator=(const QtWatch&) = delete;
    // What happened so far, pending events handled first; without repaints when asked.
    std::vector<String> Changes(bool repaints = true);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// How many events the layer has fired, for the equal-value contract.
long EventCount();

// The window system's answer when a form asks to hold the keyboard and the pointer: granted,
// or refused as when another client holds a grab (the offscreen platform cannot grab, so it
// always refuses); UsePlatformGrabs goes back to the platform's own answer.
void SetGrabsGranted(bool granted);
void UsePlatformGrabs();
// The program's one hold period lasts; the black covers over the monitors shown now.
bool HoldPeriod();
int CoverCount();

// The caret rests (stops blinking, shown) after this many milliseconds without input, not 10 s.
void SetCaretRestAfter(int ms);

// The user minimizes, maximizes or restores the window through the window manager.
void WindowManagerSetsState(TForm* form, TWindowState state);

// The platform's counters.
int CursorDisplayCount();
void ResetCursorDisplayCount();
int BeepCount();

} // namespace vcltest
