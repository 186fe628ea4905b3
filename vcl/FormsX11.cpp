#include "vcl/FormsX11.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>

#include <chrono>
#include <mutex>
#include <thread>

#if VCL_HAVE_X11
// After the Qt headers: Xlib defines macros such as None and Bool.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>
#endif

namespace vcl::x11 {

bool InUse() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

#if VCL_HAVE_X11

_XDisplay* QtDisplay() {
    if (!qGuiApp || !InUse())
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

namespace {

// The window manager still has the window: inside its frame, or with a WM_STATE other than
// withdrawn (a window manager that does not reparent).
bool Managed(Display* display, Window window) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return false;
    if (children)
        XFree(children);
    // A reparenting window manager puts its frame between the window and the root, so any other
    // parent means it still holds the window.
    if (parent != root)
        return true;
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(display, window, wmState, 0, 1, False, wmState, &type,
                                         &format, &items, &after, &data) == Success;
    // A format 32 property arrives as an array of long, even where long has 64 bits, hence the
    // cast. The first item is the state, and 0 is withdrawn; a missing property counts as
    // withdrawn too.
    const bool withdrawn =
        !read || !data || items < 1 || format != 32 || *reinterpret_cast<long*>(data) == 0;
    if (data)
        XFree(data);
    return !withdrawn;
}

} // namespace

void AwaitRelease(unsigned long window) {
    Display* display = QtDisplay();
    if (!display || !window)
        return;
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(1);
    XSync(display, False);
    while (Managed(display, window) && steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(5));
}

void SetOverrideRedirect(unsigned long window, bool on) {
    Display* display = QtDisplay();
    if (!display || !window)
        return;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = on ? True : False;
    XChangeWindowAttributes(display, window, CWOverrideRedirect, &attributes);
    XFlush(display);
}

void MoveResize(unsigned long window, int x, int y, int width, int height) {
    Display* display = QtDisplay();
    if (!display || !window || width <= 0 || height <= 0)
        return;
    XMoveResizeWindow(display, window, x, y, unsigned(width), unsigned(height));
    XFlush(display);
}

void Focus(unsigned long window) {
    Display* display = QtDisplay();
    if (!display || !window)
        return;
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XFlush(display);
}

void ForgetWindowState(unsigned long window) {
    Display* display = QtDisplay();
    if (!display || !window)
        return;
    XDeleteProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False));
    XFlush(display);
}

void SetBlackBackground(unsigned long window, bool on) {
    Display* display = QtDisplay();
    if (!display || !window)
        return;
    if (on)
        XSetWindowBackground(display, window, BlackPixel(display, DefaultScreen(display)));
    else
        XSetWindowBackgroundPixmap(display, window, 0); // None
    XFlush(display);
}

bool GrabInput() {
    Display* display = QtDisplay();
    if (!display)
        return false;
    const Window root = DefaultRootWindow(display);
    const bool keyboard = XGrabKeyboard(display, root, True, GrabModeAsync, GrabModeAsync,
                                        CurrentTime) == GrabSuccess;
    const unsigned mask =
        ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;
    const bool pointer = XGrabPointer(display, root, True, mask, GrabModeAsync, GrabModeAsync, 0, 0,
                                      CurrentTime) == GrabSuccess;
    return keyboard && pointer;
}

void UngrabInput() {
    Display* display = QtDisplay();
    if (!display)
        return;
    XUngrabKeyboard(display, CurrentTime);
    XUngrabPointer(display, CurrentTime);
    XFlush(display);
}

void MapRaised(unsigned long window) {
    Display* display = QtDisplay();
    if (!display || !window)
        return;
    XMapRaised(display, window);
    XFlush(display);
}

namespace {

class EventCounter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray&, void*, qintptr*) override {
        ++count;
        return false;
    }
    unsigned long count = 0;
};

} // namespace

unsigned long EventsSeen() {
    static EventCounter* counter = [] {
        auto* made = new EventCounter;
        QCoreApplication::instance()->installNativeEventFilter(made);
        return made;
    }();
    return counter->count;
}

namespace {

std::function<void(unsigned long, bool)>& LostHandler() {
    static std::function<void(unsigned long, bool)> handler;
    return handler;
}

// The watcher of the root's children: a connection of its own, read on a thread of its own.
class TopKeeper {
public:
    // The thread must be joined before its std::thread member is destroyed, or the program would
    // terminate.
    ~TopKeeper() { Stop(); }

    void Set(const std::vector<KeptWindow>& windows) {
        if (windows.empty()) {
            Stop();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            windows_ = windows;
        }
        if (!thread_.joinable() && !Start())
            return;
        Wake('r'); // restack now: a window was added, or one of ours mapped below another
    }

private:
    bool Start() {
        Display* main = QtDisplay();
        if (!main || pipe(wake_) != 0)
            return false;
        display_ = XOpenDisplay(DisplayString(main));
        if (!display_) {
            close(wake_[0]);
            close(wake_[1]);
            return false;
        }
        // Every client's ids share the same mask; ours all carry the main connection's base.
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (const xcb_setup_t* setup = xcb_get_setup(x11->connection())) {
            mask_ = setup->resource_id_mask;
            base_ = setup->resource_id_base;
        }
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XFlush(display_);
        thread_ = std::thread([this] { Run(); });
        return true;
    }

    void Stop() {
        if (!thread_.joinable())
            return;
        // The order counts: the byte gets the thread out of poll, the join waits until it has left
        // Run, and only then may the connection and the pipe it uses be closed.
        Wake('q');
        thread_.join();
        XCloseDisplay(display_);
        display_ = nullptr;
        close(wake_[0]);
        close(wake_[1]);
    }

    void Wake(char why) { [[maybe_unused]] const ssize_t written = write(wake_[1], &why, 1); }

    // Compares the client part of the id, the bits outside the mask. Restack itself causes
    // ConfigureNotify events for the program's windows; if they counted, each restack would set
    // off the next.
    bool Ours(Window window) const { return (window & ~mask_) == (base_ & ~mask_); }

    bool Kept(Window window, KeptWindow* kept = nullptr) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const KeptWindow& w : windows_) {
            if (w.window == window) {
                if (kept)
                    *kept = w;
                return true;
            }
        }
        return false;
    }

    // The program's thread decides: a window it has hidden itself meanwhile stays hidden.
    void Lost(Window window, bool destroyed) {
        QMetaObject::invokeMethod(
            qApp,
            [window, destroyed] {
                if (LostHandler())
                    LostHandler()(window, destroyed);
            },
            Qt::QueuedConnection);
    }

    // Another client moved or resized a kept window, or took it from the root.
    void PutBack(const KeptWindow& kept) {
        if (kept.width > 0)
            XMoveResizeWindow(display_, kept.window, kept.x, kept.y, unsigned(kept.width),
                              unsigned(kept.height));
    }

    void Undo(const XEvent& event, bool& restack) {
        const Window root = DefaultRootWindow(display_);
        KeptWindow kept;
        switch (event.type) {
        case UnmapNotify:
            if (Kept(event.xunmap.window))
                Lost(event.xunmap.window, false);
            break;
        case DestroyNotify:
            if (Kept(event.xdestroywindow.window))
                Lost(event.xdestroywindow.window, true);
            break;
        case ReparentNotify:
            if (event.xreparent.parent != root && Kept(event.xreparent.window, &kept)) {
                XReparentWindow(display_, kept.window, root, kept.x, kept.y);
                XSync(display_, False);
                Lost(kept.window, false); // mapped again and focused where it belongs now
                restack = true;
            }
            break;
        case FocusOut:
            // Another client took the focus from the window in front (a window manager that
            // falls back to its own window when ours was unmapped, say): it goes back at once,
            // before the next key. A move among the program's own windows is the program's.
            if (event.xfocus.window == focused_) {
                Window now = 0;
                int revert = 0;
                XGetInputFocus(display_, &now, &revert);
                if (now != focused_ && (now <= PointerRoot || !Ours(now)))
                    XSetInputFocus(display_, focused_, RevertToParent, CurrentTime);
            }
            break;
        case ConfigureNotify:
            if (Kept(event.xconfigure.window, &kept) && kept.width > 0 &&
                (event.xconfigure.x != kept.x || event.xconfigure.y != kept.y ||
                 event.xconfigure.width != kept.width || event.xconfigure.height != kept.height))
                PutBack(kept);
            break;
        default:
            break;
        }
    }

    void Run() {
        pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
        for (;;) {
            bool restack = false;
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                Undo(event, restack);
                if (event.type == MapNotify)
                    restack |= !Ours(event.xmap.window);
                else if (event.type == ConfigureNotify)
                    restack |= !Ours(event.xconfigure.window);
                else if (event.type == CirculateNotify)
                    restack |= !Ours(event.xcirculate.window);
            }
            if (restack)
                Restack();
            // Xlib may have read events while it wrote: those would wait for the next one.
            if (XQLength(display_) > 0)
                continue;
            if (poll(fds, 2, -1) < 0)
                continue;
            if (fds[1].revents & POLLIN) {
                char why = 0;
                if (read(wake_[0], &why, 1) == 1 && why == 'q')
                    return;
                // A new list: every window where it belongs now, whatever happened meanwhile.
                std::vector<KeptWindow> windows;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    windows = windows_;
                }
                for (const KeptWindow& kept : windows)
                    PutBack(kept);
                // The window in front holds the focus: its loss to another client is watched.
                const Window front = windows.empty() ? 0 : windows.back().window;
                if (front != focused_) {
                    focused_ = front;
                    if (front)
                        XSelectInput(display_, front, FocusChangeMask);
                }
                Restack();
            }
        }
    }

    // The top window is raised; each one below it is put right under the one above, so that
    // the windows already in order are not uncovered on the way. A window gone meanwhile only
    // makes an error, which goes to the process's Xlib error handler (Qt's, which ignores it).
    void Restack() {
        std::vector<KeptWindow> windows;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            windows = windows_;
        }
        if (windows.empty())
            return;
        XRaiseWindow(display_, windows.back().window);
        for (size_t i = windows.size() - 1; i-- > 0;) {
            XWindowChanges changes{};
            changes.sibling = windows[i + 1].window;
            changes.stack_mode = Below;
            XConfigureWindow(display_, windows[i].window, CWSibling | CWStackMode, &changes);
        }
        XFlush(display_);
    }

    Display* display_ = nullptr;
    unsigned long mask_ = 0, base_ = 0;
    Window focused_ = 0;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<KeptWindow> windows_;
};

} // namespace

void KeepOnTop(const std::vector<KeptWindow>& bottomToTop) {
    static TopKeeper keeper;
    keeper.Set(bottomToTop);
}

void OnKeptWindowLost(std::function<void(unsigned long, bool)> handler) {
    LostHandler() = std::move(handler);
}

#else

_XDisplay* QtDisplay() {
    return nullptr;
}
void AwaitRelease(unsigned long) {}
void SetOverrideRedirect(unsigned long, bool) {}
void MoveResize(unsigned long, int, int, int, int) {}
void Focus(unsigned long) {}
void ForgetWindowState(unsigned long) {}
void SetBlackBackground(unsigned long, bool) {}
bool GrabInput() {
    return false;
}
void UngrabInput() {}
unsigned long EventsSeen() {
    return 0;
}

void MapRaised(unsigned long) {}
void KeepOnTop(const std::vector<KeptWindow>&) {}
void OnKeptWindowLost(std::function<void(unsigned long, bool)>) {}

#endif

} // namespace vcl::x11
