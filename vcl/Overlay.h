#pragma once
// The layer's fast path for a control that does nothing but move.
//
// A windowed control that moves alone on a plain panel (nothing else visible on the panel,
// nothing of the form over it) is shown, while it only moves, by two windows of the window
// system itself: a holder in the panel's colour over the panel's visible inside, and in it a
// window whose background is the control's own rendering. A move is then one request to the
// X server: Qt repaints nothing and gets no events from it. Qt's widgets stay where they were
// and are brought up to date before anything else reaches Qt (the next control to reach its
// widget through TControl::Live(), any input to the window, any change of the window), so
// clicks and the keyboard find Qt's widgets where the user sees them. Without X11
// (offscreen, Wayland) every move goes to Qt.

class TControl;

namespace vcl {

// Set while an overlay shows; read whenever a control reaches its widget.
extern bool overlayShown;

// Shows the control's move (to its Left and Top) on the overlay. False when the scene does
// not allow it: then the caller moves the Qt widget.
bool MoveOnOverlay(TControl* control);

// Brings Qt's widgets up to date and takes the overlay away.
void EndOverlay();

// Sends the overlay's last move to the window system; a move made inside a handler waits for
// the handler's end.
void FlushOverlay();

// True while an event handler runs.
bool HandlerRunning();

} // namespace vcl
