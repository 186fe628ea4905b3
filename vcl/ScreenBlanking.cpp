#include "vcl/ScreenBlanking.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#if VCL_HAVE_X11
// After the Qt headers: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>
#if VCL_HAVE_XSS
#include <X11/extensions/scrnsaver.h>
#endif
#if VCL_HAVE_DPMS
#include <X11/extensions/dpms.h>
#endif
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

Display* TheDisplay() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

void XInhibit() {
    Display* display = TheDisplay();
    if (!display)
        return;
    int event = 0, error = 0;
#if VCL_HAVE_XSS
    // Released by the server itself when the program's connection ends.
    if (!suspended && XScreenSaverQueryExtension(display, &event, &error)) {
        XScreenSaverSuspend(display, True);
        suspended = true;
    }
#endif
#if VCL_HAVE_DPMS
    if (!dpmsDisabled && DPMSQueryExtension(display, &event, &error) && DPMSCapable(display)) {
        CARD16 level = 0;
        BOOL enabled = False;
        // Only power saving that is on is turned off, and so turned on again later.
        if (DPMSInfo(display, &level, &enabled) && enabled) {
            DPMSDisable(display);
            dpmsDisabled = true;
        }
    }
#endif
    XFlush(display);
}

void XRelease() {
    Display* display = TheDisplay();
    if (!display || (!suspended && !dpmsDisabled))
        return;
#if VCL_HAVE_XSS
    if (suspended)
        XScreenSaverSuspend(display, False);
#endif
#if VCL_HAVE_DPMS
    if (dpmsDisabled)
        DPMSEnable(display);
#endif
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
