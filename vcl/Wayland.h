#pragma once
// The hold on a Wayland compositor, on a connection of the layer's own.
//
// What the compositor offers is read once, at start, from the globals it announces: its session
// lock (ext-session-lock-v1), or its overlay layer with an input inhibitor (zwlr_layer_shell_v1
// and zwlr_input_inhibit_manager_v1, as sway 1.7 has), or neither. While the program holds, it
// puts one surface of its own on every output, on that connection: the compositor then gives
// input to that connection alone, and shows the session lock's surfaces alone. The surface on
// the main window's output shows the holding window in front, drawn from its widgets; the
// others are black. Clicks and keys that come to these surfaces go to that window's widgets.

#include <functional>

class QScreen;
class QWidget;

namespace vcl::wayland {

enum class Offer {
    Nothing,     // neither: the session's own lock has to take over
    Overlay,     // overlay layer and input inhibitor
    SessionLock, // the compositor's session lock
};

enum class HoldState { Off, Asking, Held, Failed };

#if VCL_HAVE_WAYLAND

// Reads the compositor's globals; at start, once, on Qt's Wayland platform. Nothing when the
// compositor cannot be reached on a connection of the program's own.
void Probe();
Offer Offered();
bool ShortcutsInhibitOffered();

// The hold: asked for, and let go. State tells the outcome: held once the compositor has
// locked (or the inhibitor is had and every output's surface is up), failed when it refused
// or the connection ended.
void BeginHold();
void EndHold();
HoldState State();

// What the surfaces show: the window in front on the output of the given screen, black
// elsewhere. Drawn again at the next turn of the event loop (and on the next frame).
void Show(QWidget* front, QScreen* own);
void Redraw();

// Called with a click on the black of an output other than the main window's.
void SetCoverClick(std::function<void()> click);
// Called when the hold is had, refused or lost.
void SetStateChanged(std::function<void()> changed);

// While no hold runs: asks the compositor, where it offers it, to leave its own keyboard
// shortcuts to the given window of Qt's (on Qt's own connection), or forgets it (nullptr).
void InhibitShortcutsFor(QWidget* window);

#else

inline void Probe() {}
inline Offer Offered() {
    return Offer::Nothing;
}
inline bool ShortcutsInhibitOffered() {
    return false;
}
inline void BeginHold() {}
inline void EndHold() {}
inline HoldState State() {
    return HoldState::Off;
}
inline void Show(QWidget*, QScreen*) {}
inline void Redraw() {}
inline void SetCoverClick(std::function<void()>) {}
inline void SetStateChanged(std::function<void()>) {}
inline void InhibitShortcutsFor(QWidget*) {}

#endif

} // namespace vcl::wayland
