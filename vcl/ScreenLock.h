#pragma once
// The screen counts as locked while some form wants to hold the keyboard and the pointer. While
// it is locked, the desktop's screen saver and display power saving are held off (the away
// display is the screen saver then, and the lock its lock), and the lock's guard knows it, so
// that the end of the program locks the session instead of leaving it open.

#include "vcl/InputGrab.h"

#include <functional>

namespace vcl::screenlock {

// The program's hold period began or ended (vcl/Shield.cpp): once each, however often the
// holding forms hand over to one another in between.
void PeriodBegins();
void PeriodEnds();

// The hold period lasts (read at every repaint of a window: vcl/FormWindow.cpp), and the
// guard pinged from the event loop if a ping is due (the guard's timer restarted then).
extern bool periodLasts;
void PingGuard();

// Starts the lock's guard once the first window has been painted, so that its start (an exec
// of the program, whose libraries then load beside it) stays out of the first frame's way. A
// hold that begins before then starts it at once.
void StartGuardAfterFirstPaint();

// Whether the window system lets a hold on the input keep everything else out. A Wayland
// compositor keeps its own shortcuts and the native windows of other programs out of any
// X11 client's reach (the program under Xwayland) and grants no hold to a Wayland client.
bool HoldReachesEverything();

// Qt's native Wayland platform: no window placed on a monitor by the client, and a hold only
// through the compositor's session lock or its overlay layer (vcl/Wayland.*).
bool OnWaylandPlatform();

// Reads what the window system offers, once, as the application object is made.
void Probe();

// The session's own lock, now, where no hold is possible: MORIVAN_LOCK_COMMAND (through
// /bin/sh -c) when set, else org.freedesktop.ScreenSaver.Lock on the session bus, else
// `loginctl lock-session`; without waiting for them. `told` is called when the outcome is known.
void SessionTakesOver(std::function<void()> told);
TSessionLockState LockState();

} // namespace vcl::screenlock
