#include "vcl/InputGrab.h"

#include "vcl/Forms.h"
#include "vcl/Internal.h"
#include "vcl/Layer.h"
#include "vcl/ScreenLock.h"
#include "vcl/Shield.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace vcl {

InputGrab::InputGrab(TForm& form, QWidget* window, std::function<void(bool)> mapAgain,
                     std::function<void()> showWhenReleased)
    : form_(form), window_(window), mapAgain_(std::move(mapAgain)),
      showWhenReleased_(std::move(showWhenReleased)) {}

InputGrab::~InputGrab() {
    state_ = igsNone; // the form is going: nothing is told
    shield::Leave(this);
}

void InputGrab::Request(bool on) {
    requested_ = on;
    if (on) {
        ApplyBypass(); // a visible window shows again, and asks for the grab as it does
        Start();
    } else {
        Drop();
        ApplyBypass();
    }
}

// ---- Moments of the form's show and hide ----------------------------------------------------

// Qt adds the states it wants to the _NET_WM_STATE that it finds on the window and removes
// none, and a window manager clears that property only when it has withdrawn the window; and
// until it has, it may still unmap the window mapped again bypassing it. So a window just
// hidden maps again once the window manager has let go of it (its own events say when, at most
// a second later), and the form's show goes on from there; with that, what the window manager
// or Qt left of the states from before the hide is forgotten, or the window would get back a
// full-screen or maximized state. Then the hold rules are applied, unless this pass has applied
// them already, so that a hold is in place at the map itself.
bool InputGrab::ReadyToMap() {
    if (awaitingRelease_)
        return false;
    // A window not made yet has nothing stale on it; making it here, ahead of Qt's show, puts
    // a window shown for the first time off its place.
    const NativeWindow window = System().NativeIfMade(window_);
    if (window && !System().ReadyToMapAgain(window, releaseWaited_)) {
        AwaitRelease(window);
        return false;
    }
    if (!Application->HoldsDecided())
        Application->UpdateInputHolds();
    SyncBypass();
    return true;
}

void InputGrab::AwaitRelease(NativeWindow window) {
    awaitingRelease_ = true;
    QPointer<QWidget> alive = window_; // goes after the form and this
    System().WhenReleased(window, [this, alive] {
        if (!alive)
            return;
        awaitingRelease_ = false;
        releaseWaited_ = true;
        showWhenReleased_();
        releaseWaited_ = false;
    });
}

// Shown full screen, the bypassing window is sized here (FitBypassed). And Qt's xcb backend
// makes the window anew at the map when its stay-on-top hint has changed; the new one is the
// window manager's, and maps again bypassing it.
bool InputGrab::MappedBypassing(bool fullScreen) {
    if (fullScreen)
        FitBypassed();
    if (remapping_ || System().Native(window_) == bypassedWindow_)
        return false;
    remapping_ = true;
    mapAgain_(false);
    remapping_ = false;
    return true;
}

// The old window is gone with its override-redirect attribute; the new one gets it as it maps.
void InputGrab::Remake() {
    if (!window_->isVisible())
        return;
    bypassedWindow_ = 0;
    mapAgain_(true);
}

// No window manager sizes a window that bypasses it. A full-screen holding window covers the
// monitor of the main window, where the user left the board.
void InputGrab::FitBypassed() {
    TForm* main = Application ? Application->MainForm() : nullptr;
    QWidget* board = main ? main->Window() : window_;
    const QRect screen = (board->screen() ? board->screen() : window_->screen())->geometry();
    form_.Live()->setGeometry(screen);
    fitted_[0] = screen.x();
    fitted_[1] = screen.y();
    fitted_[2] = screen.width();
    fitted_[3] = screen.height();
    System().Place(bypassedWindow_, screen);
}

QRect InputGrab::Fitted() const {
    return bypassedWindow_ ? QRect(fitted_[0], fitted_[1], fitted_[2], fitted_[3]) : QRect();
}

// A full-screen holding window follows its monitor's new size; nothing else places it.
void InputGrab::ScreensChanged() {
    if (bypassedWindow_ && window_->isVisible() && form_.WindowState() == wsMaximized)
        FitBypassed();
}

// Qt asks the window manager to activate a window, which one that bypasses it never is.
void InputGrab::Activate() {
    if (bypassedWindow_)
        System().Focus(bypassedWindow_);
    else
        form_.Live()->activateWindow();
}

// ---- Bypassing the window manager ------------------------------------------------------------

// On X11 a window that the window manager handles stays below every window that bypasses it
// (menus, notifications, another program's full-screen window): a borderless holding form
// bypasses the window manager too, so that raising it puts it above them all.
bool InputGrab::Bypasses() const {
    return requested_ && form_.BorderStyle() == bsNone && System().CanBypass();
}

// Qt's own bypass flag makes it create the window anew, which races with the window manager's
// release of the old one; the layer sets the window's override-redirect attribute itself, while
// the window is unmapped, and Qt goes on as for any other window.
void InputGrab::ApplyBypass() {
    if (Bypasses() == (bypassedWindow_ != 0))
        return;
    if (!window_->isVisible()) {
        SyncBypass(); // now or at the next show
        return;
    }
    // A borderless window that stops holding keeps bypassing until it is hidden: handed back to
    // the window manager it would map again, framed, under the window that took over (the lock
    // window under the away display after CANCEL).
    if (!requested_ && form_.BorderStyle() == bsNone)
        return;
    mapAgain_(false);
}

// Before the window maps: its override-redirect attribute as the form wants it.
void InputGrab::SyncBypass() {
    const bool wanted = Bypasses();
    if (!wanted && !bypassedWindow_)
        return;
    const NativeWindow window = System().Native(window_);
    if (wanted && bypassedWindow_ != window) {
        // Until the window manager has let go of the window, it may still unmap it: set just
        // before the map, which waits for that (a second at most).
        if (!releaseWaited_ && !System().Released(window))
            return;
        // A holding window is the locked screen: what another window uncovers of it is black
        // at once, not that window's picture until the program draws again.
        System().SetBypass(window, true);
        System().PutInTopLayer(window, true, 0, 0);
        bypassedWindow_ = window;
    } else if (!wanted && bypassedWindow_) {
        if (bypassedWindow_ == window) {
            System().PutInTopLayer(window, false, 0, 0); // the window manager's again
            System().SetBypass(window, false);
            // Qt wrote its states there with no window manager to clear them, and adds to what
            // it finds at the next show: a full-screen state would stay.
            System().ForgetWindowState(window);
        }
        bypassedWindow_ = 0;
    }
}

// ---- The hold ------------------------------------------------------------------------------

// The grab itself is the program's (Shield): a form joins it while it holds, and a form that
// takes over from another inside the period finds the input held already. A hidden form that
// holds while hidden joins too (the main window between the click on a destination and the
// first tick of the away display): the period and its covers begin at once.
void InputGrab::Start() {
    if (!requested_ || (!form_.Visible() && !holdsWhileHidden_))
        return;
    shield::Join(this);
    if (window_->isVisible())
        shield::Shown(this);
}

void InputGrab::Drop() {
    shield::Leave(this);
    if (!form_.Visible()) {
        // Hidden: the hold is over, and the window goes back to the window manager.
        requested_ = false;
        SyncBypass();
    }
}

void InputGrab::HoldMoved(TInputGrabState state) {
    // Where the window system keeps parts of the desktop out of any hold, a hold had or asked
    // for is none: told at once.
    if ((state == igsHeld || state == igsTrying) && !System().HoldReachesEverything())
        state = igsFailed;
    if (state == state_)
        return;
    state_ = state;
    if (state != igsTrying) // asking for it is not an outcome
        DispatchEvent(form_.OnInputGrabChange, &form_);
}

void InputGrab::Retell() {
    if (state_ != igsNone && state_ != igsTrying)
        DispatchEvent(form_.OnInputGrabChange, &form_);
}

} // namespace vcl
