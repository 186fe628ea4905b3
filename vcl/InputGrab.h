#pragma once
// A form's hold on the keyboard and the pointer, and the window manager workarounds that a
// holding window needs: with FormsX11, the only place where the layer works around the window
// manager. The form calls it at a few named moments of its show and hide.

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

// The platform stacks windows (the offscreen one keeps no order).
bool CanStack();

class InputGrab {
public:
    // window: the form's own top-level widget, which lives as long as the form, for reading it
    // (changes go through the form's Live(), as every change to a widget). mapAgain hides
    // the window and shows it again as the form shows it, with a new native window when asked.
    InputGrab(TForm& form, QWidget* window, std::function<void(bool anew)> mapAgain);
    ~InputGrab();
    InputGrab(const InputGrab&) = delete;
    InputGrab& operator=(const InputGrab&) = delete;

    bool Requested() const { return requested_; }
    TInputGrabState State() const { return state_; }
    // Asks for the hold or ends it. A visible window whose bypass changes maps again.
    void Request(bool on);

    // The form's moments.
    void BeforeMap();      // the window is about to map
    bool MapAgainIfNew();  // Qt has shown it: a window made anew at the map maps again bypassing
    void FitFullScreen();  // a borderless window has been shown full screen
    void ScreensChanged(); // a monitor came, went or changed its size
    void Activate();       // the form wants to be the active window
    void AfterShow();      // the window is on screen
    void AfterHide();      // the window has gone
    void BorderChanged();  // the border style changed
    void Remake();         // another client destroyed the window: a new one maps in its place

    // For the program's hold (Shield): its state now, the form's window, the native window
    // made to bypass the window manager (0 when none).
    void HoldMoved(TInputGrabState state);
    // The hold's state stands, but what the form says of it may change (the session's lock).
    void Retell();
    QWidget* Window() const { return window_; }
    unsigned long long BypassedWindow() const { return bypassedWindow_; }
    // Where the bypassing window was put full screen (empty when it was not).
    QRect Fitted() const;

private:
    bool Bypasses() const;
    void ApplyBypass();
    void SyncBypass();
    void ForgetStaleWindowState();
    unsigned long long NativeWindow() const;
    void Start();
    void Drop();

    TForm& form_;
    QWidget* window_;
    std::function<void(bool)> mapAgain_;
    bool requested_ = false;
    TInputGrabState state_ = igsNone;
    unsigned long long bypassedWindow_ = 0; // the native window made override-redirect
    bool remapping_ = false;                // mapping a window made anew again, bypassing
    int fitted_[4] = {0, 0, 0, 0};          // x, y, width, height
};

} // namespace vcl
