#include "vcl/Session.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace vcl {

namespace {

constexpr char kRequest[] = "raise\n";
constexpr char kAnswer[] = "ok\n";
// How long a later start waits for the first copy, which may still be making its windows.
constexpr auto kPatience = std::chrono::seconds(5);

int listener = -1; // the first copy's socket, kept for the program's life
int claimLock = -1;

String Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

String SystemError(const String& what) {
    return what + ": " + std::strerror(errno);
}

// A file name for the display: ":0" and "wayland-0" as "x11-_0" and "wayland-wayland-0".
String FileNameOf(const String& display) {
    String name;
    for (const char c : display)
        name += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.') ? c : '_';
    return name;
}

// $XDG_RUNTIME_DIR/morivan, made private to this user; empty when there is none to be had.
String ClaimFolder(String& problem) {
    const String runtime = Environment("XDG_RUNTIME_DIR");
    if (runtime.empty() || runtime.front() != '/') {
        problem = "XDG_RUNTIME_DIR is not set";
        return "";
    }
    const String folder = runtime + "/morivan";
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        problem = SystemError(folder);
        return "";
    }
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0) {
        problem = SystemError(folder);
        return "";
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
        problem = folder + ": not a private folder of this user";
        return "";
    }
    return folder;
}

bool FillAddress(sockaddr_un& address, const String& path) {
    address = {};
    if (path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

enum class Asked { NobodyListens, Answered, NoAnswer };

// Asks the copy listening at `address` to come to the front, waiting for its answer until
// `deadline`.
Asked AskRunningCopy(const sockaddr_un& address, std::chrono::steady_clock::time_point deadline) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Asked::NobodyListens;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return Asked::NobodyListens;
    }
    Asked asked = Asked::NoAnswer;
    if (send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) ==
        static_cast<ssize_t>(sizeof kRequest - 1)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wait{fd, POLLIN, 0};
        char reply[sizeof kAnswer] = {};
        if (poll(&wait, 1, static_cast<int>(std::max<long>(left.count(), 0))) == 1 &&
            recv(fd, reply, sizeof reply - 1, 0) > 0 && std::strcmp(reply, kAnswer) == 0)
            asked = Asked::Answered;
    }
    close(fd);
    return asked;
}

bool Listen(const sockaddr_un& address, String& problem) {
    unlink(address.sun_path); // left by a copy that died: the lock says none listens
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 8) != 0) {
        problem = SystemError(address.sun_path);
        if (fd >= 0)
            close(fd);
        return false;
    }
    listener = fd;
    return true;
}

// One later start: its request, then the answer once the handler has run.
void Serve(int fd, const std::function<void()>& handler) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid()) {
        close(fd);
        return;
    }
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    auto received = std::make_shared<String>();
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [=] {
        char buffer[64];
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got > 0)
            received->append(buffer, static_cast<std::size_t>(got));
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (got > 0 && received->find('\n') == String::npos && received->size() < 64)
            return;
        if (*received == kRequest) {
            handler();
            send(fd, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
        }
        notifier->setEnabled(false);
        close(fd);
        notifier->deleteLater();
    });
}

} // namespace

DisplayClaim ClaimDisplay(const String& display, String& problem) {
    if (display.empty()) {
        problem = "the platform has no display of its own";
        return DisplayClaim::Unknown;
    }
    const String folder = ClaimFolder(problem);
    if (folder.empty())
        return DisplayClaim::Unknown;
    const String base = folder + "/" + FileNameOf(display);
    sockaddr_un address{};
    if (!FillAddress(address, base + ".socket")) {
        problem = base + ".socket: the name is too long for a socket";
        return DisplayClaim::Unknown;
    }
    const int lock =
        open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) {
        problem = SystemError(base + ".lock");
        return DisplayClaim::Unknown;
    }
    // The lock decides who is first; the socket is how the others reach it. A first copy that
    // holds the lock but does not listen yet is still starting, one that does not answer may be
    // ending: ask again, or take the lock, until the patience is spent.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        if (flock(lock, LOCK_EX | LOCK_NB) == 0) {
            if (!Listen(address, problem)) {
                close(lock);
                return DisplayClaim::Unknown;
            }
            claimLock = lock;
            return DisplayClaim::Ours;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            problem = SystemError(base + ".lock");
            close(lock);
            return DisplayClaim::Unknown;
        }
        // A copy that closes without an answer is ending: the lock is free the next time.
        if (AskRunningCopy(address, deadline) == Asked::Answered) {
            close(lock);
            return DisplayClaim::Handed;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            close(lock);
            problem = "the running copy does not answer";
            return DisplayClaim::Failed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void OnLaterStart(std::function<void()> handler) {
    if (listener < 0 || !QCoreApplication::instance())
        return;
    auto* notifier =
        new QSocketNotifier(listener, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [handler] {
        for (;;) {
            const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0)
                return;
            Serve(fd, handler);
        }
    });
}

void UseSessionBusOnlyWhereOneRuns() {
    if (!Environment("DBUS_SESSION_BUS_ADDRESS").empty())
        return;
    const String runtime = Environment("XDG_RUNTIME_DIR");
    struct stat st {};
    const String bus = runtime + "/bus";
    if (!runtime.empty() && stat(bus.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
        st.st_uid == getuid()) {
        // A D-Bus address escapes all but a few characters as %xx.
        String address = "unix:path=";
        static const char hex[] = "0123456789abcdef";
        for (const char c : bus) {
            const auto u = static_cast<unsigned char>(c);
            if (std::isalnum(u) || std::strchr("-_/.\\*", c)) {
                address += c;
            } else {
                address += '%';
                address += hex[u >> 4];
                address += hex[u & 15];
            }
        }
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    } else {
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1); // no bus, and none started
    }
}

} // namespace vcl
