#include "vcl/ScreenBlanking.h"
#include "vcl/FormsX11.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#if VCL_HAVE_X11
#include <dlfcn.h>
// After the Qt headers: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>
#endif

namespace vcl::blanking {

namespace {

bool wanted = false;

// ---- The desktop's screen saver service on the session bus ----------------------------------

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

bool busInhibited = false; // a cookie is held
bool busPending = false;   // an Inhibit is on its way
quint32 busCookie = 0;

// Only a bus that is there: with none named and none at its usual place, the D-Bus library
// would launch a bus of its own for the program, which no screen saver listens on.
bool SessionBusNamed() {
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus")));
}

void BusUnInhibit() {
    if (!busInhibited)
        return;
    busInhibited = false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("UnInhibit"));
    call << busCookie;
    QDBusConnection::sessionBus().send(call); // no reply is waited for
}

// Asynchronous: a service that is slow to answer must not hold up the away display.
void BusInhibit() {
    if (busInhibited || busPending || !SessionBusNamed())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus(); // connects at the first lock
    if (!bus.isConnected())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Inhibit"));
    call << QStringLiteral("モリバン") << QStringLiteral("画面ロック中");
    busPending = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        busPending = false;
        const QDBusPendingReply<quint32> reply = *w;
        if (reply.isError())
            return; // no screen saver service on this bus
        busCookie = reply.value();
        busInhibited = true;
        if (!wanted)
            BusUnInhibit(); // released while the answer was on its way
    });
}

// ---- The X server's own screen saver and display power saving --------------------------------

#if VCL_HAVE_X11
bool suspended = false;
bool dpmsDisabled = false;

// The libraries of the two extensions are opened at the first lock: the start loads nothing
// for them.
struct XExtensions {
    decltype(&XScreenSaverQueryExtension) saverQuery = nullptr;
    decltype(&XScreenSaverSuspend) saverSuspend = nullptr;
    decltype(&DPMSQueryExtension) dpmsQuery = nullptr;
    decltype(&DPMSCapable) dpmsCapable = nullptr;
    decltype(&DPMSInfo) dpmsInfo = nullptr;
    decltype(&DPMSEnable) dpmsEnable = nullptr;
    decltype(&DPMSDisable) dpmsDisable = nullptr;
};

template <class F> void Resolve(void* library, const char* name, F& function) {
    function = library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
}

const XExtensions& Extensions() {
    static const XExtensions loaded = [] {
        XExtensions x;
        void* xss = dlopen("libXss.so.1", RTLD_LAZY | RTLD_LOCAL);
        Resolve(xss, "XScreenSaverQueryExtension", x.saverQuery);
        Resolve(xss, "XScreenSaverSuspend", x.saverSuspend);
        if (!x.saverQuery || !x.saverSuspend)
            x.saverQuery = nullptr;
        void* xext = dlopen("libXext.so.6", RTLD_LAZY | RTLD_LOCAL);
        Resolve(xext, "DPMSQueryExtension", x.dpmsQuery);
        Resolve(xext, "DPMSCapable", x.dpmsCapable);
        Resolve(xext, "DPMSInfo", x.dpmsInfo);
        Resolve(xext, "DPMSEnable", x.dpmsEnable);
        Resolve(xext, "DPMSDisable", x.dpmsDisable);
        if (!x.dpmsCapable || !x.dpmsInfo || !x.dpmsEnable || !x.dpmsDisable)
            x.dpmsQuery = nullptr;
        return x;
    }();
    return loaded;
}

void XInhibit() {
    Display* display = x11::QtDisplay();
    if (!display)
        return;
    const XExtensions& x = Extensions();
    int event = 0, error = 0;
    // Released by the server itself when the program's connection ends.
    if (!suspended && x.saverQuery && x.saverQuery(display, &event, &error)) {
        x.saverSuspend(display, True);
        suspended = true;
    }
    if (!dpmsDisabled && x.dpmsQuery && x.dpmsQuery(display, &event, &error) &&
        x.dpmsCapable(display)) {
        CARD16 level = 0;
        BOOL enabled = False;
        // Only power saving that is on is turned off, and so turned on again later.
        if (x.dpmsInfo(display, &level, &enabled) && enabled) {
            x.dpmsDisable(display);
            dpmsDisabled = true;
        }
    }
    XFlush(display);
}

void XRelease() {
    Display* display = x11::QtDisplay();
    if (!display || (!suspended && !dpmsDisabled))
        return;
    const XExtensions& x = Extensions();
    if (suspended)
        x.saverSuspend(display, False);
    if (dpmsDisabled)
        x.dpmsEnable(display);
    suspended = dpmsDisabled = false;
    XFlush(display);
}
#else
void XInhibit() {}
void XRelease() {}
#endif

// No screen to keep awake.
bool Offscreen() {
    return !qGuiApp || QGuiApplication::platformName() == QLatin1String("offscreen");
}

} // namespace

void Inhibit() {
    if (wanted || Offscreen())
        return;
    wanted = true;
    XInhibit();
    BusInhibit();
}

void Release() {
    if (!wanted)
        return;
    wanted = false;
    XRelease();
    BusUnInhibit();
}

} // namespace vcl::blanking
