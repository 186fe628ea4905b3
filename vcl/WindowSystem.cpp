// The probe, the parts every window system shares, and the plain window system: the offscreen
// platform's, and every platform's without an implementation of its own.

#include "vcl/WindowSystem.h"

#include "vcl/ScreenLock.h"
#include "vcl/Wayland.h"
#include "vcl/X11WindowSystem.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace vcl {

// Sees each native event before Qt handles it, so the count also takes in events that no widget
// gets to see.
class WindowSystem::EventCounter : public QAbstractNativeEventFilter {
public:
    EventCounter() { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~EventCounter() override {
        // The application may already be gone when the window system is destroyed, and there is
        // then no filter to remove.
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    bool nativeEventFilter(const QByteArray&, void*, qintptr*) override {
        // Counted before the callback runs, so a callback that reads EventsSeen() finds its own
        // event included.
        ++count;
        if (told)
            told();
        // False passes the event on to Qt; true would swallow it.
        return false;
    }
    unsigned long count = 0;
    std::function<void()> told;
};

WindowSystem::WindowSystem(Platform platform) : platform_(platform) {}

// Defined here because unique_ptr can only delete EventCounter where its type is complete.
WindowSystem::~WindowSystem() = default;

unsigned long WindowSystem::EventsSeen() {
    // Counting starts at the first call made while an application exists; until then the result is
    // 0 and a later call tries again.
    if (!events_ && QCoreApplication::instance())
        events_ = std::make_unique<EventCounter>();
    return events_ ? events_->count : 0;
}

void WindowSystem::TellEvents(std::function<void()> told) {
    EventsSeen(); // the counter made
    // Without an application there is no counter, and the callback is dropped, not kept for later.
    if (events_)
        events_->told = std::move(told);
}

NativeWindow WindowSystem::Native(QWidget* window) const {
    window->winId(); // made if need be
    return NativeIfMade(window);
}

NativeWindow WindowSystem::NativeIfMade(QWidget* window) const {
    QWindow* handle = window->windowHandle();
    // The platform window is checked first because QWindow::winId() would create a missing one.
    return handle && handle->handle() ? NativeWindow(handle->winId()) : 0;
}

void WindowSystem::WhenReleased(NativeWindow, std::function<void()> then) {
    // Even a zero timer fires from the event loop, so the callback never runs inside this call;
    // with qApp as context it is dropped if the application goes first.
    QTimer::singleShot(0, qApp, std::move(then));
}

void WindowSystem::WatchHold(std::function<void()>, std::function<void()>) {}

void WindowSystem::LockBegins() {
    screenlock::PeriodBegins();
}

void WindowSystem::LockEnds() {
    screenlock::PeriodEnds();
}

namespace {

// Nothing beyond Qt's portable calls: no grab, no bypass, no fast path.
class PlainWindowSystem final : public WindowSystem {
public:
    using WindowSystem::WindowSystem;
};

} // namespace

Platform ProbePlatform() {
    if (!qGuiApp)
        return Platform::Offscreen;
    const QString name = QGuiApplication::platformName();
    if (name == QLatin1String("offscreen"))
        return Platform::Offscreen;
    if (name.startsWith(QLatin1String("wayland")))
        return Platform::Wayland;
    if (name == QLatin1String("xcb"))
        return X11ServerIsXwayland() ? Platform::Xwayland : Platform::X11;
    return Platform::Other;
}

std::unique_ptr<WindowSystem> MakeWindowSystem(Platform platform) {
    // A null result falls through to the plain window system, which still reports the probed
    // platform: on Xwayland, HoldReachesEverything() stays false.
    if (platform == Platform::X11 || platform == Platform::Xwayland)
        if (auto x11 = MakeX11WindowSystem(platform))
            return x11;
    if (platform == Platform::Wayland)
        if (auto wayland = MakeWaylandWindowSystem(platform))
            return wayland;
    return std::make_unique<PlainWindowSystem>(platform);
}

} // namespace vcl
