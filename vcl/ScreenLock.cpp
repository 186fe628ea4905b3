#include "vcl/ScreenLock.h"
#include "vcl/LockGuard.h"
#include "vcl/ScreenBlanking.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <set>

#if VCL_HAVE_X11
// After the Qt headers: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>
#endif

namespace vcl::screenlock {

namespace {

std::set<const void*> holders;
bool locked = false;    // as the guard was told
bool inhibited = false; // the screen saver held off
bool settlePending = false;

// Where the forms ended once the handler that moved the hold has run: a hold handed from one
// form to another (the first hidden before the other shows) and one taken only between two
// steps of a handler (a window shown and hidden again in it) change nothing here.
void Settle() {
    settlePending = false;
    const bool wanted = !holders.empty();
    if (wanted != inhibited) {
        inhibited = wanted;
        if (wanted)
            blanking::Inhibit();
        else
            blanking::Release();
    }
    if (!wanted && locked) {
        locked = false;
        ProgramLockGuard().SetLocked(false);
    }
}

} // namespace

void HoldWanted(const void* form, bool wanted) {
    if (wanted)
        holders.insert(form);
    else
        holders.erase(form);
    // The guard at once: from the first moment of the hold, the end of the program locks the
    // session.
    if (!holders.empty() && !locked) {
        locked = true;
        ProgramLockGuard().SetLocked(true);
    }
    auto* app = QCoreApplication::instance();
    if (!app) {
        Settle();
        return;
    }
    if (settlePending)
        return;
    settlePending = true;
    static bool watchingQuit = false;
    if (!watchingQuit) {
        watchingQuit = true;
        QObject::connect(app, &QCoreApplication::aboutToQuit, [] {
            if (settlePending)
                Settle();
        });
    }
    QTimer::singleShot(0, app, [] { Settle(); });
}

bool HoldReachesEverything() {
    if (!qGuiApp)
        return true;
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")))
        return false;
#if VCL_HAVE_X11
    if (platform == QLatin1String("xcb")) {
        // The X server is Xwayland: it offers the XWAYLAND extension (from version 23.1), and
        // names its outputs XWAYLAND0, XWAYLAND1 and so on (also before). Asked once: the
        // display does not change while the program runs.
        static const bool xwayland = [] {
            auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
            Display* display = x11 ? x11->display() : nullptr;
            int opcode = 0, event = 0, error = 0;
            if (display && XQueryExtension(display, "XWAYLAND", &opcode, &event, &error))
                return true;
            const QList<QScreen*> screens = QGuiApplication::screens();
            return std::any_of(screens.begin(), screens.end(), [](const QScreen* screen) {
                return screen->name().startsWith(QLatin1String("XWAYLAND"));
            });
        }();
        return !xwayland;
    }
#endif
    return true;
}

} // namespace vcl::screenlock
