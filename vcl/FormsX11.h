#pragma once
// The few things a form needs of X11 that Qt does not do, for the layer's forms only. Each
// does nothing off X11.

namespace vcl::x11 {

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

} // namespace vcl::x11
