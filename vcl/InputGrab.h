#pragma once
// A form's hold on the keyboard and the pointer, and the window manager workarounds that a
// holding window needs, asked of the window system (vcl/WindowSystem.h): with Shield, the only
// place where the layer works around the window manager. The form calls it at a few named
// moments of its show and hide.

#include "vcl/WindowSystem.h"

#include <functional>

class QRect;
class QWidget;
class TForm;

// Where a form's hold on the keyboard and the pointer stands.
enum TInputGrabState {
    igsNone,   // not asked for, or the form is hidden
    igsTrying, // asked for; another client holds a grab or the window is not viewable yet
    igsHeld,   // the keyboard and the pointer come only to this form
    igsFailed  // not had within a second, or the window system keeps parts of the desktop out
               // of any hold (Wayland); still tried now and then
};

// How the screen locks on this display, decided once from what the window system offers.
enum TScreenLockKind {
    slkGrab,            // the program holds the keyboard and the pointer (an X server)
    slkSessionLock,     // the compositor's session lock: it shows the program's lock alone, sends
                        // input nowhere else, and stays locked if the program ends
    slkOverlay,         // the compositor's overlay layer with its input inhibitor: nothing else
                        // shows or gets input; if the program ends, the guard locks the session
    slkSessionTakesOver // no hold is possible: the session's own lock takes over
};
TScreenLockKind ScreenLockKind();

// Where the session's own lock stands, once it was asked to take over.
enum TSessionLockState { slsNotAsked, slsAsking, slsLocked, slsFailed };
TSessionLockState SessionLockState();

namespace vcl {

class InputGrab {
public:
    // window: the form's own top-level widget, which lives as long as the form, for reading it
    // (changes go through the form's Live(), as every change to a widget). mapAgain hides
    // the window and shows it again as the form shows it, with a new native window when asked;
    // showWhenReleased goes on with a show that waited for the window manager.
    InputGrab(TForm& form, QWidget* window, std::function<void(bool anew)> mapAgain,
              std::function<void()> showWhenReleased);
    ~InputGrab();
    InputGrab(const InputGrab&) = delete;
    InputGrab& operator=(const InputGrab&) = delete;

    bool Requested() const { return requested_; }
    TInputGrabState State() const { return state_; }
    // Asks for the hold or ends it. A visible window whose bypass changes maps again.
    void Request(bool on);
    // A hold asked for while the form is hidden joins the period at once.
    void SetHoldsWhileHidden(bool on) { holdsWhileHidden_ = on; }

    // The form's moments. Beyond a hidden window's map, which waits for the window manager
    // and applies the hold rules (ReadyToMap: false while the show waits), and the activation,
    // the grab has a part only in a form that asks for the hold or whose window bypasses the
    // window manager: read inline, the other moments cost such a form nothing.
    bool ReadyToMap();
    // Qt has shown the window (fullScreen: borderless, full screen): a bypassing one is sized
    // and, when Qt made it anew at the map, maps again bypassing (true).
    bool Mapped(bool fullScreen) { return bypassedWindow_ && MappedBypassing(fullScreen); }
    void ScreensChanged(); // a monitor came, went or changed its size
    void Activate();       // the form wants to be the active window
    // The window is on screen: mapping it again ended its grab, asked for again.
    void AfterShow() {
        if (requested_)
            Start();
    }
    // The window has gone.
    void AfterHide() {
        if (Engaged())
            Drop();
    }
    // The border style changed.
    void BorderChanged() {
        if (Engaged())
            ApplyBypass();
    }
    void Remake(); // another client destroyed the window: a new one maps in its place

    // For the program's hold (Shield): its state now, the form's window, the native window
    // made to bypass the window manager (0 when none).
    void HoldMoved(TInputGrabState state);
    // The hold's state stands, but what the form says of it may change (the session's lock).
    void Retell();
    QWidget* Window() const { return window_; }
    NativeWindow BypassedWindow() const { return bypassedWindow_; }
    // Where the bypassing window was put full screen (empty when it was not).
    QRect Fitted() const;

private:
    bool Engaged() const { return requested_ || bypassedWindow_; }
    bool Bypasses() const;
    void ApplyBypass();
    void SyncBypass();
    void AwaitRelease(NativeWindow window);
    bool MappedBypassing(bool fullScreen);
    void FitBypassed();
    void Start();
    void Drop();

    TForm& form_;
    QWidget* window_;
    std::function<void(bool)> mapAgain_;
    std::function<void()> showWhenReleased_;
    bool requested_ = false;
    TInputGrabState state_ = igsNone;
    NativeWindow bypassedWindow_ = 0; // the native window made to bypass the window manager
    bool remapping_ = false;          // mapping a window made anew again, bypassing
    bool awaitingRelease_ = false;    // a show waits for the window manager to let go
    bool releaseWaited_ = false;      // the show that waited goes on now
    bool holdsWhileHidden_ = false;
    int fitted_[4] = {0, 0, 0, 0}; // x, y, width, height
};

} // namespace vcl
