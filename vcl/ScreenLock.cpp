#include "vcl/ScreenLock.h"
#include "vcl/Layer.h"
#include "vcl/ScreenBlanking.h"
#include "vcl/core/LockGuard.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace vcl::screenlock {

bool periodLasts = false;

namespace {

// The guard's pings from the event loop while locked: at a window's repaint, which a blinking
// caret brings twice a second, and otherwise on this timer, 1.1 s after the last ping (the
// guard looks for a stopped program once a ping is 1.2 s late).
QTimer* PingTimer() {
    static QTimer* timer = [] {
        auto* t = new QTimer(QCoreApplication::instance());
        t->setSingleShot(true);
        t->setInterval(1100);
        t->setTimerType(Qt::PreciseTimer);
        QObject::connect(t, &QTimer::timeout, [t] {
            ProgramLockGuard().Ping();
            t->start();
        });
        return t;
    }();
    return timer;
}

} // namespace

void PingGuard() {
    if (ProgramLockGuard().Ping())
        PingTimer()->start();
}

// The guard at once: from the first moment of the hold, the end of the program locks the
// session; and the screen saver and power saving held off until the hold ends.
void PeriodBegins() {
    ProgramLockGuard().SetLocked(true);
    periodLasts = true;
    PingTimer()->start();
    blanking::Inhibit();
}

void StartGuardAfterFirstPaint() {
    // Qt paints a window as its first expose is delivered; what is posted then runs after it.
    class FirstExpose : public QObject {
    protected:
        bool eventFilter(QObject* object, QEvent* event) override {
            if (event->type() == QEvent::Expose && object->isWindowType() && !done_) {
                done_ = true;
                QTimer::singleShot(0, qApp, [this] {
                    StartLockGuard();
                    qApp->removeEventFilter(this);
                    deleteLater();
                });
            }
            return false;
        }

    private:
        bool done_ = false;
    };
    qApp->installEventFilter(new FirstExpose);
}

void PeriodEnds() {
    blanking::Release();
    periodLasts = false;
    PingTimer()->stop();
    ProgramLockGuard().SetLocked(false);
}

bool OnWaylandPlatform() {
    return System().Kind() == Platform::Wayland;
}

void Probe() {
    System(); // made from the probe: a Wayland compositor is asked what it offers
}

namespace {

TSessionLockState sessionLock = slsNotAsked;
std::vector<std::function<void()>> waiting; // told when the running takeover ends

void Told(TSessionLockState outcome) {
    sessionLock = outcome;
    const auto told = std::move(waiting);
    waiting.clear();
    for (const auto& tell : told)
        if (tell)
            tell();
}

bool SessionBusNamed() {
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus")));
}

// Runs a program without waiting for it; then calls done with whether it exited with 0.
void Run(const QString& program, const QStringList& arguments, std::function<void(bool)> done) {
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, done](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         done(status == QProcess::NormalExit && code == 0);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, done](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return; // finished follows
                         process->deleteLater();
                         done(false);
                     });
    process->start(program, arguments);
}

void LoginctlLock() {
    QStringList arguments{QStringLiteral("lock-session")};
    const QString session = qEnvironmentVariable("XDG_SESSION_ID");
    if (!session.isEmpty())
        arguments << session;
    Run(QStringLiteral("loginctl"), arguments, [](bool ok) {
        if (!ok)
            std::fprintf(stderr, "morivan: neither the desktop's screen saver service nor "
                                 "`loginctl lock-session` could lock the session: it is not "
                                 "locked\n");
        Told(ok ? slsLocked : slsFailed);
    });
}

void BusLock() {
    const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        LoginctlLock();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, QStringLiteral("/org/freedesktop/ScreenSaver"), service, QStringLiteral("Lock"));
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (QDBusPendingReply<>(*w).isError())
            LoginctlLock();
        else
            Told(slsLocked);
    });
}

} // namespace

void SessionTakesOver(std::function<void()> told) {
    waiting.push_back(std::move(told));
    if (sessionLock == slsAsking)
        return; // the one on its way counts for this one too
    sessionLock = slsAsking;
    const QString custom = qEnvironmentVariable("MORIVAN_LOCK_COMMAND");
    if (!custom.isEmpty()) {
        Run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), custom}, [](bool ok) {
            if (!ok)
                std::fprintf(stderr, "morivan: MORIVAN_LOCK_COMMAND failed: the session is not "
                                     "locked\n");
            Told(ok ? slsLocked : slsFailed);
        });
    } else if (SessionBusNamed()) {
        BusLock();
    } else {
        LoginctlLock();
    }
}

TSessionLockState LockState() {
    return sessionLock;
}

bool HoldReachesEverything() {
    return System().HoldReachesEverything();
}

} // namespace vcl::screenlock

TScreenLockKind ScreenLockKind() {
    if (vcl::screenlock::OnWaylandPlatform()) {
        switch (vcl::System().OwnHoldOffered()) {
        case vcl::WindowSystem::OwnHold::SessionLock:
            return slkSessionLock;
        case vcl::WindowSystem::OwnHold::Overlay:
            return slkOverlay;
        case vcl::WindowSystem::OwnHold::None:
            return slkSessionTakesOver;
        }
    }
    return vcl::screenlock::HoldReachesEverything() ? slkGrab : slkSessionTakesOver;
}

TSessionLockState SessionLockState() {
    return vcl::screenlock::LockState();
}
