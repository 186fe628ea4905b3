#pragma once
// The screen counts as locked while some form wants to hold the keyboard and the pointer. While
// it is locked, the desktop's screen saver and display power saving are held off (the away
// display is the screen saver then, and the lock its lock), and the lock's guard knows it, so
// that the end of the program locks the session instead of leaving it open.

namespace vcl::screenlock {

// A form began or stopped wanting the hold. The screen stays locked across a hand-over from
// one form to another within one turn of the event loop.
void HoldWanted(const void* form, bool wanted);

// Whether the window system lets a hold on the input keep everything else out. A Wayland
// compositor keeps its own shortcuts and the native windows of other programs out of any
// X11 client's reach (the program under Xwayland) and grants no hold to a Wayland client.
bool HoldReachesEverything();

} // namespace vcl::screenlock
