#pragma once
// The few things the layer's forms and its screen lock need of X11 that Qt does not do. Each
// does nothing off X11.

#include <functional>
#include <vector>

struct _XDisplay; // Xlib's Display

namespace vcl::x11 {

// The program's windows are on an X server (Qt's xcb platform).
bool InUse();

// Qt's own connection to the X server, or nullptr off X11.
_XDisplay* QtDisplay();

// Waits (up to a second) until the window manager has let go of a window that was just
// hidden, so that its late clean-up neither unmaps the window mapped again bypassing it nor
// crosses the states written for the next map.
void AwaitRelease(unsigned long window);

// Sets the override-redirect attribute of an unmapped window: mapped, it bypasses the window
// manager, which neither frames, places, sizes nor stacks it.
void SetOverrideRedirect(unsigned long window, bool on);

// Places and sizes a window that bypasses the window manager. Qt skips a geometry that it
// believes the window already has, which the window manager's release may have undone.
void MoveResize(unsigned long window, int x, int y, int width, int height);

// Gives the keyboard focus to a viewable window that bypasses the window manager.
void Focus(unsigned long window);

// Forgets the window manager states (_NET_WM_STATE) on a hidden window. A window manager
// removes them when a window it manages is withdrawn; Qt writes them on a window that bypasses
// it (and on any hidden window whose flags change) and adds its states to what it finds at the
// next show, so a stale full-screen state would be taken up when the window maps again.
void ForgetWindowState(unsigned long window);

// Gives a window a black background (or none, Qt's own choice): the X server paints a part of
// it that another window uncovers at once, before the program has drawn it again.
void SetBlackBackground(unsigned long window, bool on);

// Takes the keyboard and the pointer on the root window with owner events: input meant for the
// program's own windows reaches them as usual, input meant for any other client comes to the
// program instead. The root never becomes unviewable, so the grab lasts until released,
// whichever of the program's windows come and go meanwhile. True when both were had; whatever
// could be had is held.
bool GrabInput();
void UngrabInput();

// How many events Qt's connection has handed the program since the first call. While it
// stands, nothing from the X server has reached the program: no input, no focus change, no
// map or unmap of its windows, which is what a grab of the program's could be released by.
unsigned long EventsSeen();

// A window the program keeps, and where it belongs (no width: wherever it is).
struct KeptWindow {
    unsigned long window = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

// Keeps the given windows (children of the root, bottom to top) above every other client's
// window: each map or restack of another client's top-level window restacks them at once, on a
// thread of its own with its own connection, so that a busy event loop delays nothing. What
// another client does to them is undone there at once as well: a kept window moved, resized
// or reparented goes back; one unmapped or destroyed is told to the handler (on the program's
// thread, which knows whether it still wants the window). An empty list stops watching.
void KeepOnTop(const std::vector<KeptWindow>& bottomToTop);
void OnKeptWindowLost(std::function<void(unsigned long window, bool destroyed)> handler);

// Maps a window again and raises it.
void MapRaised(unsigned long window);

} // namespace vcl::x11
