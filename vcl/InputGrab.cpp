#include "vcl/InputGrab.h"

#include "vcl/Forms.h"
#include "vcl/FormsX11.h"
#include "vcl/Internal.h"
#include "vcl/ScreenLock.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>

namespace vcl {

// Set by the testing library: -1 lets the window system decide whether a grab is had, 0 and 1
// stand for a refusal and a grant (the offscreen platform cannot grab at all).
int grabOverride = -1;

namespace {

// How long a grab that the window system refuses is tried for before the form says so, how
// often meanwhile, and how often a held grab is renewed and its window raised.
constexpr int kGrabWaitMs = 1000;
constexpr int kGrabRetryMs = 50;
constexpr int kGrabKeepMs = 250;

// The one hold that the program has: a release by any other form must not end it.
const InputGrab* grabHolder = nullptr;

long long SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool OnX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

bool CanStack() {
    return QGuiApplication::platformName() != QLatin1String("offscreen");
}

InputGrab::InputGrab(TForm& form, QWidget* window, std::function<void()> mapAgain)
    : form_(form), window_(window), mapAgain_(std::move(mapAgain)) {}

InputGrab::~InputGrab() {
    if (grabHolder == this)
        grabHolder = nullptr;
    if (requested_)
        screenlock::HoldWanted(&form_, false);
}

void InputGrab::Request(bool on) {
    requested_ = on;
    screenlock::HoldWanted(&form_, on);
    if (on) {
        ApplyBypass(); // a visible window shows again, and asks for the grab as it does
        Start();
    } else {
        Drop();
        ApplyBypass();
    }
}

// ---- Moments of the form's show and hide ----------------------------------------------------

void InputGrab::BeforeMap() {
    ForgetStaleWindowState();
    SyncBypass();
}

// Qt's xcb backend makes the window anew at the map when its stay-on-top hint has changed; the
// new one is the window manager's, and maps again bypassing it.
bool InputGrab::MapAgainIfNew() {
    if (!bypassedWindow_ || remapping_ || NativeWindow() == bypassedWindow_)
        return false;
    remapping_ = true;
    mapAgain_();
    remapping_ = false;
    return true;
}

// No window manager sizes a window that bypasses it.
void InputGrab::FitFullScreen() {
    if (!bypassedWindow_)
        return;
    const QRect screen = window_->screen()->geometry();
    window_->setGeometry(screen);
    x11::MoveResize(bypassedWindow_, screen.x(), screen.y(), screen.width(), screen.height());
}

// Qt asks the window manager to activate a window, which one that bypasses it never is.
void InputGrab::Activate() {
    if (bypassedWindow_)
        x11::Focus(bypassedWindow_);
    else
        window_->activateWindow();
}

// Mapping the window again ends its grab: asked for at every show while requested.
void InputGrab::AfterShow() {
    Start();
}

void InputGrab::AfterHide() {
    Drop();
}

void InputGrab::BorderChanged() {
    ApplyBypass();
}

// ---- Bypassing the window manager ------------------------------------------------------------

// On X11 a window that the window manager handles stays below every window that bypasses it
// (menus, notifications, another program's full-screen window): a borderless holding form
// bypasses the window manager too, so that raising it puts it above them all. Not under
// Xwayland, where the hold keeps nothing of the desktop out and a compositor's window manager
// may not follow a window that it saw mapped change to bypassing it (weston 10 aborts).
bool InputGrab::Bypasses() const {
    return requested_ && form_.BorderStyle() == bsNone && OnX11() &&
           screenlock::HoldReachesEverything();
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
    mapAgain_();
}

// Before the window maps: its override-redirect attribute as the form wants it.
void InputGrab::SyncBypass() {
    const bool wanted = Bypasses();
    if (!wanted && !bypassedWindow_)
        return;
    const unsigned long long window = NativeWindow();
    if (wanted && bypassedWindow_ != window) {
        // Until the window manager has let go of the window, it may still unmap it.
        x11::AwaitRelease(window);
        x11::SetOverrideRedirect(window, true);
        bypassedWindow_ = window;
    } else if (!wanted && bypassedWindow_) {
        if (bypassedWindow_ == window) {
            x11::SetOverrideRedirect(window, false);
            // Qt wrote its states there with no window manager to clear them, and adds to what
            // it finds at the next show: a full-screen state would stay.
            x11::ForgetWindowState(window);
        }
        bypassedWindow_ = 0;
    }
}

// Before a hidden window maps again. Qt adds the states it wants to the _NET_WM_STATE that it
// finds on the window and removes none, and a window manager clears that property only when it
// has withdrawn the window: shown again before then (hidden and shown in one handler, or on a
// busy machine), the window would get back a full-screen or maximized state from before it was
// hidden. So the window manager's withdrawal is waited for, and what it left is forgotten.
void InputGrab::ForgetStaleWindowState() {
    // A window not made yet has nothing stale on it; making it here, ahead of Qt's show, puts
    // a window shown for the first time off its place.
    QWindow* window = window_->windowHandle();
    if (!window || !window->handle())
        return;
    x11::AwaitRelease(window->winId());
    x11::ForgetWindowState(window->winId());
}

// The X window now: Qt's xcb backend makes a new one when the stay-on-top hint changes, which
// QWidget::winId does not follow.
unsigned long long InputGrab::NativeWindow() const {
    window_->winId(); // created if need be
    QWindow* window = window_->windowHandle();
    return window && window->handle() ? window->winId() : 0;
}

// ---- The grab --------------------------------------------------------------------------------

void InputGrab::Start() {
    if (!requested_ || !form_.Visible())
        return;
    if (!timer_) {
        timer_ = new QTimer(window_);
        timer_->setSingleShot(true);
        QObject::connect(timer_, &QTimer::timeout, window_, [this] { Keep(); });
    }
    deadline_ = SteadyMs() + kGrabWaitMs;
    if (state_ == igsNone) {
        if (screenlock::HoldReachesEverything())
            state_ = igsTrying; // asked for, not an outcome: told when it is had or refused
        else
            SetState(igsFailed); // no hold keeps the whole desktop out here: told at once
    }
    // The first try right away; the window may not be viewable yet, the timer tries again.
    timer_->start(0);
}

// The grab's timer: tries to get it, renews it (a popup menu of the program takes it over and
// drops it when it closes), and keeps the window above the others and active.
void InputGrab::Keep() {
    if (!requested_ || !form_.Visible())
        return;
    if (QApplication::activePopupWidget()) {
        timer_->start(kGrabRetryMs); // the popup holds the grab until it closes
        return;
    }
    QWindow* window = window_->windowHandle();
    bool had = false;
    if (grabOverride >= 0) {
        had = grabOverride == 1;
    } else if (window && window_->isVisible()) {
        // Both are asked for each time: whatever can be had is held.
        const bool keyboard = window->setKeyboardGrabEnabled(true);
        const bool pointer = window->setMouseGrabEnabled(true);
        had = keyboard && pointer;
    }
    if (had) {
        grabHolder = this;
        if (CanStack())
            window_->raise();
        if (window && QGuiApplication::focusWindow() != window)
            Activate();
        SetState(igsHeld);
        timer_->start(kGrabKeepMs);
        return;
    }
    if (state_ == igsHeld) { // lost, and another client took it meanwhile
        deadline_ = SteadyMs() + kGrabWaitMs;
        SetState(igsTrying);
    }
    if (SteadyMs() < deadline_) {
        timer_->start(kGrabRetryMs);
    } else {
        SetState(igsFailed);
        timer_->start(kGrabKeepMs); // had later, it still locks
    }
}

void InputGrab::Drop() {
    if (timer_)
        timer_->stop();
    if (grabHolder == this) {
        grabHolder = nullptr;
        if (QWindow* window = window_->windowHandle(); window && grabOverride < 0) {
            window->setKeyboardGrabEnabled(false);
            window->setMouseGrabEnabled(false);
        }
    }
    if (requested_ && !form_.Visible()) {
        // Hidden: the hold is over, and the window goes back to the window manager.
        requested_ = false;
        screenlock::HoldWanted(&form_, false);
        SyncBypass();
    }
    SetState(igsNone);
}

void InputGrab::SetState(TInputGrabState state) {
    // Where the window system keeps parts of the desktop out of any hold, a hold had is none.
    if (state == igsHeld && !screenlock::HoldReachesEverything())
        state = igsFailed;
    if (state == state_)
        return;
    state_ = state;
    DispatchEvent(form_.OnInputGrabChange, &form_);
}

} // namespace vcl
