// A small compositor of the tests' own, on QtWaylandCompositor, for the session lock protocol
// (ext-session-lock-v1), which no compositor in Debian 12 offers. One 800 x 600 output, xdg-shell
// for the program's own windows, a seat, and the session lock: it grants a lock at once, asks
// each lock surface for the output's size, and tells on standard output what happens:
//
//     ready                      listening on the socket named by the first argument
//     locked                     a client locked the session
//     frame <black> <yellow> <width> <height>
//                                a lock surface showed a new buffer: the share of black pixels
//                                (on a 4-pixel grid), the number of yellow ones, its size
//     unlocked                   the client unlocked
//
// Commands on standard input, one a line: "click X Y" (the left button on the lock surface),
// "type TEXT" (lower-case letters and digits), "press K" and "release K" (a lower-case letter
// held down and let go).

#include <QGuiApplication>
#include <QImage>
#include <QSocketNotifier>
#include <QWaylandBufferRef>
#include <QWaylandCompositor>
#include <QWaylandOutput>
#include <QWaylandOutputMode>
#include <QWaylandSeat>
#include <QWaylandSurface>
#include <QWaylandView>
#include <QWaylandXdgShell>
#include <QWindow>

#include <ext-session-lock-v1-server-protocol.h>
#include <wayland-server-core.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

QWaylandCompositor* compositor = nullptr;
QWaylandOutput* output = nullptr;
std::unique_ptr<QWaylandView> lockView;

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void Shown(QWaylandSurface* surface) {
    if (!lockView || lockView->surface() != surface)
        return;
    lockView->advance();
    QWaylandBufferRef buffer = lockView->currentBuffer();
    if (!buffer.hasBuffer())
        return;
    const QImage image = buffer.image();
    int black = 0, total = 0, yellow = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) {
            const QRgb pixel = image.pixel(x, y) & 0xffffff;
            ++total;
            black += pixel == 0;
            yellow += pixel == 0xffff00;
        }
    Say("frame " + std::to_string(total ? double(black) / total : 0.0) + " " +
        std::to_string(yellow) + " " + std::to_string(image.width()) + " " +
        std::to_string(image.height()));
}

// ---- The session lock, server side ----------------------------------------------------------

void LockSurfaceDestroy(wl_client*, wl_resource* resource) {
    wl_resource_destroy(resource);
}
void LockSurfaceAck(wl_client*, wl_resource*, uint32_t) {}
const struct ext_session_lock_surface_v1_interface kLockSurface = {LockSurfaceDestroy,
                                                                   LockSurfaceAck};

void LockDestroy(wl_client*, wl_resource* resource) {
    Say("destroyed-while-locked");
    wl_resource_destroy(resource);
}
void LockGetSurface(wl_client* client, wl_resource* resource, uint32_t id, wl_resource* surface,
                    wl_resource*) {
    wl_resource* lockSurface = wl_resource_create(client, &ext_session_lock_surface_v1_interface,
                                                  wl_resource_get_version(resource), id);
    wl_resource_set_implementation(lockSurface, &kLockSurface, nullptr, nullptr);
    QWaylandSurface* qSurface = QWaylandSurface::fromResource(surface);
    lockView = std::make_unique<QWaylandView>();
    lockView->setSurface(qSurface);
    lockView->setOutput(output);
    ext_session_lock_surface_v1_send_configure(lockSurface, 1, kWidth, kHeight);
}
void LockUnlock(wl_client*, wl_resource* resource) {
    Say("unlocked");
    lockView.reset();
    wl_resource_destroy(resource);
}
const struct ext_session_lock_v1_interface kLock = {LockDestroy, LockGetSurface, LockUnlock};

void ManagerDestroy(wl_client*, wl_resource* resource) {
    wl_resource_destroy(resource);
}
void ManagerLock(wl_client* client, wl_resource* resource, uint32_t id) {
    wl_resource* lock = wl_resource_create(client, &ext_session_lock_v1_interface,
                                           wl_resource_get_version(resource), id);
    wl_resource_set_implementation(lock, &kLock, nullptr, nullptr);
    ext_session_lock_v1_send_locked(lock);
    Say("locked");
}
const struct ext_session_lock_manager_v1_interface kManager = {ManagerDestroy, ManagerLock};

void BindManager(wl_client* client, void*, uint32_t version, uint32_t id) {
    wl_resource* resource =
        wl_resource_create(client, &ext_session_lock_manager_v1_interface, int(version), id);
    wl_resource_set_implementation(resource, &kManager, nullptr, nullptr);
}

// ---- Input from standard input --------------------------------------------------------------

void Command(const std::string& line) {
    QWaylandSeat* seat = compositor->defaultSeat();
    if (!lockView)
        return;
    if (line.rfind("click ", 0) == 0) {
        int x = 0, y = 0;
        if (std::sscanf(line.c_str(), "click %d %d", &x, &y) != 2)
            return;
        seat->sendMouseMoveEvent(lockView.get(), QPointF(x, y), QPointF(x, y));
        seat->sendMousePressEvent(Qt::LeftButton);
        seat->sendMouseReleaseEvent(Qt::LeftButton);
    } else if (line.rfind("type ", 0) == 0) {
        seat->setKeyboardFocus(lockView->surface());
        for (char c : line.substr(5)) {
            const int key = c >= 'a' && c <= 'z' ? Qt::Key_A + (c - 'a') : int(c);
            seat->sendKeyEvent(key, true);
            seat->sendKeyEvent(key, false);
        }
    } else if (line.size() == 7 && (line.rfind("press ", 0) == 0) && line[6] >= 'a' &&
               line[6] <= 'z') {
        seat->setKeyboardFocus(lockView->surface());
        seat->sendKeyEvent(Qt::Key_A + (line[6] - 'a'), true);
    } else if (line.size() == 9 && line.rfind("release ", 0) == 0) {
        seat->sendKeyEvent(Qt::Key_A + (line[8] - 'a'), false);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: session_lock_compositor SOCKET\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QWaylandCompositor waylandCompositor;
    compositor = &waylandCompositor;
    waylandCompositor.setSocketName(argv[1]);
    QWindow window;
    window.resize(kWidth, kHeight);
    QWaylandOutput waylandOutput(&waylandCompositor, &window);
    output = &waylandOutput;
    const QWaylandOutputMode mode(QSize(kWidth, kHeight), 60000);
    waylandOutput.addMode(mode, true);
    waylandOutput.setCurrentMode(mode);
    QWaylandXdgShell shell(&waylandCompositor);
    std::vector<std::unique_ptr<QWaylandView>> views;
    QObject::connect(&shell, &QWaylandXdgShell::toplevelCreated,
                     [&views](QWaylandXdgToplevel* toplevel, QWaylandXdgSurface* surface) {
                         auto view = std::make_unique<QWaylandView>();
                         view->setSurface(surface->surface());
                         view->setOutput(output);
                         views.push_back(std::move(view));
                         toplevel->sendConfigure(QSize(0, 0), QList<QWaylandXdgToplevel::State>());
                         QObject::connect(toplevel, &QWaylandXdgToplevel::setFullscreen, toplevel,
                                          [toplevel](QWaylandOutput*) {
                                              toplevel->sendFullscreen(QSize(kWidth, kHeight));
                                          });
                     });
    // Every commit is shown at once: the frame callbacks go back, and a lock surface's buffer
    // is looked at.
    QObject::connect(&waylandCompositor, &QWaylandCompositor::surfaceCreated,
                     [](QWaylandSurface* surface) {
                         QObject::connect(surface, &QWaylandSurface::redraw, surface, [surface] {
                             Shown(surface);
                             surface->frameStarted();
                             surface->sendFrameCallbacks();
                         });
                     });
    waylandCompositor.create();
    wl_global_create(waylandCompositor.display(), &ext_session_lock_manager_v1_interface, 1,
                     nullptr, BindManager);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&pending, &app] {
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, size_t(n));
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            Command(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    });
    Say("ready");
    return app.exec();
}
