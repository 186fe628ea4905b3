#pragma once
// The program's place in the user's session: one copy per user and display, and the session
// bus only where one runs.

#include "vcl/core/System.h"

#include <functional>

namespace vcl {

enum class DisplayClaim {
    Ours,    // the first copy on this display: it answers later starts
    Handed,  // another copy runs here and has been asked to come to the front
    Unknown, // no place to tell (no XDG_RUNTIME_DIR, a display without a name): start anyway
    Failed,  // another copy holds the display and does not answer
};

// Claims `display` (a name from DisplayProblem, empty for a platform without a display) for
// this user: one lock file and one socket in $XDG_RUNTIME_DIR/morivan/. Copies started at the
// same moment agree on one first copy; one that dies leaves nothing that holds the next.
// `problem` says what went wrong for Unknown and Failed.
DisplayClaim ClaimDisplay(const String& display, String& problem);

// In the first copy, once the application object is made: `handler` runs in the event loop for
// every later start on the same display.
void OnLaterStart(std::function<void()> handler);

// Without a session bus named in DBUS_SESSION_BUS_ADDRESS, libdbus would start a bus of its own
// through dbus-launch on X11 (for QtDBus, the accessibility bridge, the input methods), which
// outlives the program. Names the user's bus at $XDG_RUNTIME_DIR/bus when it runs, and
// otherwise none. Called before the application object is made (TApplication::Initialize
// does) and before any thread.
void UseSessionBusOnlyWhereOneRuns();

} // namespace vcl
