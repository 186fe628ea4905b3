#include "vcl/ScreenLock.h"
#include "vcl/FormsX11.h"
#include "vcl/LockGuard.h"
#include "vcl/ScreenBlanking.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

#if VCL_HAVE_X11
// After the Qt headers: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>
#endif

namespace vcl::screenlock {

// The guard at once: from the first moment of the hold, the end of the program locks the
// session; and the screen saver and power saving held off until the hold ends.
void PeriodBegins() {
    ProgramLockGuard().SetLocked(true);
    blanking::Inhibit();
}

void PeriodEnds() {
    blanking::Release();
    ProgramLockGuard().SetLocked(false);
}

bool OnWaylandPlatform() {
    return qGuiApp && QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool HoldReachesEverything() {
    if (!qGuiApp)
        return true;
    if (OnWaylandPlatform())
        return false;
#if VCL_HAVE_X11
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // The X server is Xwayland: it offers the XWAYLAND extension (from version 23.1), and
        // names its outputs XWAYLAND0, XWAYLAND1 and so on (also before). Asked once: the
        // display does not change while the program runs.
        static const bool xwayland = [] {
            Display* display = x11::QtDisplay();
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
