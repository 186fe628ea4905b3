#include "vcl/ScreenBlanking.h"
#include "vcl/Layer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>

namespace vcl::blanking {

struct State {
    bool wanted = false;
    bool busInhibited = false; // a cookie is held
    bool busPending = false;   // an Inhibit is on its way
    quint32 busCookie = 0;
};

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

State& S() {
    return TheLayer().Blanking();
}

// Only a bus that is there: with none named and none at its usual place, the D-Bus library
// would launch a bus of its own for the program, which no screen saver listens on.
bool SessionBusNamed() {
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus")));
}

void BusUnInhibit() {
    if (!S().busInhibited)
        return;
    S().busInhibited = false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("UnInhibit"));
    call << S().busCookie;
    QDBusConnection::sessionBus().send(call); // no reply is waited for
}

// Asynchronous: a service that is slow to answer must not hold up the away display.
void BusInhibit() {
    if (S().busInhibited || S().busPending || !SessionBusNamed())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus(); // connects at the first lock
    if (!bus.isConnected())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Inhibit"));
    call << QStringLiteral("モリバン") << QStringLiteral("画面ロック中");
    S().busPending = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        S().busPending = false;
        const QDBusPendingReply<quint32> reply = *w;
        if (reply.isError())
            return; // no screen saver service on this bus
        S().busCookie = reply.value();
        S().busInhibited = true;
        if (!S().wanted)
            BusUnInhibit(); // released while the answer was on its way
    });
}

} // namespace

// The offscreen platform has no screen to keep awake.
void Inhibit() {
    if (S().wanted || System().Kind() == Platform::Offscreen)
        return;
    S().wanted = true;
    System().InhibitBlanking();
    BusInhibit();
}

void Release() {
    if (!S().wanted)
        return;
    S().wanted = false;
    System().ReleaseBlanking();
    BusUnInhibit();
}

} // namespace vcl::blanking

namespace vcl {

blanking::State& Layer::Blanking() {
    if (!blanking_)
        blanking_ = {new blanking::State, [](blanking::State* s) { delete s; }};
    return *blanking_;
}

} // namespace vcl
