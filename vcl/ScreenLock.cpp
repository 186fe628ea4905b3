#include "vcl/ScreenLock.h"
#include "vcl/LockGuard.h"
#include "vcl/ScreenBlanking.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <set>

#if VCL_HAVE_X11
// After the Qt headers: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>
#endif

namespace vcl::screenlock {

namespace {

std::set<const void*> holders;
bool locked = false;
bool releasePending = false;

void Release() {
    releasePending = false;
    if (!locked || !holders.empty())
        return;
    locked = false;
    ProgramLockGuard().SetLocked(false);
    blanking::Release();
}

} // namespace

void HoldWanted(const void* form, bool wanted) {
    if (wanted)
        holders.insert(form);
    else
        holders.erase(form);
    if (!holders.empty()) {
        if (!locked) {
            locked = true;
            // The guard first: from here on the end of the program locks the session.
            ProgramLockGuard().SetLocked(true);
            blanking::Inhibit();
        }
        return;
    }
    if (!locked || releasePending)
        return;
    // A form that gives the hold to another lets it go first (hidden before the other shows):
    // the screen opens only if no form has taken the hold up by the next turn of the loop.
    auto* app = QCoreApplication::instance();
    if (!app) {
        Release();
        return;
    }
    releasePending = true;
    static bool watchingQuit = false;
    if (!watchingQuit) {
        watchingQuit = true;
        QObject::connect(app, &QCoreApplication::aboutToQuit, [] {
            if (releasePending)
                Release();
        });
    }
    QTimer::singleShot(0, app, [] { Release(); });
}

bool Locked() {
    return locked;
}

bool HoldReachesEverything() {
    if (!qGuiApp)
        return true;
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")))
        return false;
#if VCL_HAVE_X11
    if (platform == QLatin1String("xcb")) {
        // The display does not change while the program runs: asked once.
        static const bool xwayland = [] {
            auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
            Display* display = x11 ? x11->display() : nullptr;
            int opcode = 0, event = 0, error = 0;
            return display && XQueryExtension(display, "XWAYLAND", &opcode, &event, &error);
        }();
        return !xwayland;
    }
#endif
    return true;
}

} // namespace vcl::screenlock
