// The X11 window system: what the layer needs of X11 that Qt does not do, on Qt's own
// connection, and the watch of the root's children on a connection of its own.

#include "vcl/X11WindowSystem.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <thread>

#if VCL_HAVE_X11
// After the Qt headers: Xlib defines macros such as None and Bool.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/extensions/shapeconst.h>
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>
#endif

namespace vcl {

#if VCL_HAVE_X11

namespace {

// Asked only where the probe found Qt's xcb platform.
_XDisplay* QtDisplay() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

// The Composite overlay window while the program has it for the hold, else 0. Set on the
// program's thread; the keeper reads it under its own lock.
Window topLayer = 0;

// The window manager still has the window: inside its frame, or with a WM_STATE other than
// withdrawn (a window manager that does not reparent). In the overlay, the program has it alone.
bool Managed(Display* display, Window window) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return false;
    if (children)
        XFree(children);
    if (parent != root && parent != topLayer)
        return true;
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(display, window, wmState, 0, 1, False, wmState, &type,
                                         &format, &items, &after, &data) == Success;
    const bool withdrawn =
        !read || !data || items < 1 || format != 32 || *reinterpret_cast<long*>(data) == 0;
    if (data)
        XFree(data);
    return !withdrawn;
}

} // namespace

bool X11ServerIsXwayland() {
    // The XWAYLAND extension (from version 23.1), or outputs named XWAYLAND0, XWAYLAND1 and so
    // on (also before).
    Display* display = QtDisplay();
    int opcode = 0, event = 0, error = 0;
    if (display && XQueryExtension(display, "XWAYLAND", &opcode, &event, &error))
        return true;
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(), [](const QScreen* screen) {
        return screen->name().startsWith(QLatin1String("XWAYLAND"));
    });
}

std::unique_ptr<WindowSystem> MakeX11WindowSystem(Platform platform) {
    Display* display = QtDisplay();
    if (!display)
        return nullptr;
    return std::make_unique<X11WindowSystem>(platform, display);
}

// ---- Waiting for the window manager's release -----------------------------------------------

// The window manager answers a hidden window's unmap by taking it out of its frame and marking
// it withdrawn: Qt's window gets the reparent and the property change on Qt's connection, and
// each is a moment to look again. A second at most, then the wait ends anyway.
class X11WindowSystem::ReleaseWatch : public QAbstractNativeEventFilter {
public:
    explicit ReleaseWatch(Display* display) : display_(display) {
        qGuiApp->installNativeEventFilter(this);
    }
    ~ReleaseWatch() override {
        if (qGuiApp)
            qGuiApp->removeNativeEventFilter(this);
    }

    void Add(Window window, std::function<void()> then) {
        Waiting& waiting = waiting_[window];
        waiting.then.push_back(std::move(then));
        if (!waiting.deadline) {
            waiting.deadline = new QTimer(qApp);
            waiting.deadline->setSingleShot(true);
            QObject::connect(waiting.deadline, &QTimer::timeout, qApp,
                             [this, window] { Finish(window); });
            waiting.deadline->start(1000);
        }
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (waiting_.isEmpty() || type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        Window window = 0;
        switch (event->response_type & ~0x80) {
        case XCB_REPARENT_NOTIFY:
            window = reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window;
            break;
        case XCB_UNMAP_NOTIFY:
            window = reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window;
            break;
        case XCB_PROPERTY_NOTIFY:
            window = reinterpret_cast<const xcb_property_notify_event_t*>(event)->window;
            break;
        case XCB_DESTROY_NOTIFY:
            window = reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
            break;
        default:
            return false;
        }
        if (waiting_.contains(window)) // looked at after Qt has handled the event
            QTimer::singleShot(0, qApp, [this, window] {
                if (waiting_.contains(window) && !Managed(display_, window))
                    Finish(window);
            });
        return false;
    }

private:
    struct Waiting {
        std::vector<std::function<void()>> then;
        QTimer* deadline = nullptr;
    };

    void Finish(Window window) {
        auto it = waiting_.find(window);
        if (it == waiting_.end())
            return;
        Waiting waiting = std::move(*it);
        waiting_.erase(it);
        waiting.deadline->deleteLater();
        for (const auto& then : waiting.then)
            then();
    }

    Display* const display_;
    QHash<Window, Waiting> waiting_;
};

// ---- The watch of the root's children ----------------------------------------------------------

// The watcher of the root's children: a connection of its own, read on a thread of its own, so
// that a busy event loop delays nothing.
class X11WindowSystem::TopKeeper {
public:
    TopKeeper(Display* main, X11WindowSystem& system) : main_(main), system_(system) {}
    ~TopKeeper() { Stop(); }

    void Set(const std::vector<KeptWindow>& windows) {
        if (windows.empty()) {
            Stop();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            windows_ = windows;
            layer_ = topLayer;
        }
        if (!thread_.joinable() && !Start())
            return;
        Wake('r'); // restack now: a window was added, or one of ours mapped below another
    }

private:
    bool Start() {
        if (pipe(wake_) != 0)
            return false;
        display_ = XOpenDisplay(DisplayString(main_));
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
        Wake('q');
        thread_.join();
        XCloseDisplay(display_);
        display_ = nullptr;
        close(wake_[0]);
        close(wake_[1]);
    }

    void Wake(char why) { [[maybe_unused]] const ssize_t written = write(wake_[1], &why, 1); }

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
        X11WindowSystem* system = &system_;
        QMetaObject::invokeMethod(
            qApp,
            [system, window, destroyed] {
                if (system->lost_)
                    system->lost_(window, destroyed);
            },
            Qt::QueuedConnection);
    }

    // The focus to the window in front, unless it is on one of the program's windows that takes
    // it. A window hidden in the overlay hands the focus to the overlay itself, which no key
    // reaches; a window manager falls back to a window of its own.
    void ClaimFocus() {
        Window now = 0;
        int revert = 0;
        XGetInputFocus(display_, &now, &revert);
        KeptWindow kept;
        const bool elsewhere =
            now <= PointerRoot || !Ours(now) || (Kept(now, &kept) && !kept.takesFocus);
        if (focused_ && now != focused_ && elsewhere)
            XSetInputFocus(display_, focused_, RevertToParent, CurrentTime);
    }

    // Another client moved or resized a kept window, or took it from the root.
    void PutBack(const KeptWindow& kept) {
        if (kept.width > 0)
            XMoveResizeWindow(display_, kept.window, kept.x, kept.y, unsigned(kept.width),
                              unsigned(kept.height));
    }

    void Undo(const XEvent& event, bool& restack, Window layer) {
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
            // Anywhere but where the program keeps it (a window manager that lets go of a
            // window late puts it back on the root): back there.
            if (event.xreparent.parent != (layer ? layer : root) &&
                Kept(event.xreparent.window, &kept)) {
                XReparentWindow(display_, kept.window, layer ? layer : root, kept.x, kept.y);
                XSync(display_, False);
                Lost(kept.window, false); // mapped again and focused where it belongs now
                restack = true;
            }
            break;
        case FocusOut:
            // Another client took the focus from the window in front (a window manager that
            // falls back to its own window when ours was unmapped, say): it goes back at once,
            // before the next key. A move among the program's own windows is the program's.
            if (event.xfocus.window == focused_)
                ClaimFocus();
            break;
        case MapNotify:
            if (event.xmap.window == focused_)
                ClaimFocus();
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
            Window layer;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                layer = layer_;
            }
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                Undo(event, restack, layer);
                // In the overlay, only a window put there by another client can come above.
                const Window parent = event.type == MapNotify         ? event.xmap.event
                                      : event.type == ConfigureNotify ? event.xconfigure.event
                                      : event.type == CirculateNotify ? event.xcirculate.event
                                                                      : 0;
                if (layer && parent != layer)
                    continue;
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
                Window layer;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    windows = windows_;
                    layer = layer_;
                }
                // The overlay's children are watched as the root's are.
                if (layer != watchedLayer_) {
                    watchedLayer_ = layer;
                    if (layer)
                        XSelectInput(display_, layer, SubstructureNotifyMask);
                }
                for (const KeptWindow& kept : windows)
                    PutBack(kept);
                // The window in front holds the focus: its loss to another client is watched.
                Window front = 0;
                for (const KeptWindow& kept : windows)
                    if (kept.takesFocus)
                        front = kept.window;
                if (front != focused_) {
                    focused_ = front;
                    if (front)
                        XSelectInput(display_, front, FocusChangeMask);
                    ClaimFocus();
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

    Display* const main_;
    X11WindowSystem& system_;
    Display* display_ = nullptr;
    unsigned long mask_ = 0, base_ = 0;
    Window focused_ = 0;
    Window layer_ = 0;        // the overlay the kept windows are in, under the mutex
    Window watchedLayer_ = 0; // the thread's
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<KeptWindow> windows_;
};

// ---- The X server's own screen saver and display power saving ------------------------------

// The libraries of the two extensions are opened ahead of the first lock (or at it): the start
// loads nothing for them.
struct X11WindowSystem::Extensions {
    decltype(&XScreenSaverQueryExtension) saverQuery = nullptr;
    decltype(&XScreenSaverSuspend) saverSuspend = nullptr;
    decltype(&DPMSQueryExtension) dpmsQuery = nullptr;
    decltype(&DPMSCapable) dpmsCapable = nullptr;
    decltype(&DPMSInfo) dpmsInfo = nullptr;
    decltype(&DPMSEnable) dpmsEnable = nullptr;
    decltype(&DPMSDisable) dpmsDisable = nullptr;

    template <class F> static void Resolve(void* library, const char* name, F& function) {
        function = library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
    }

    Extensions() {
        void* xss = dlopen("libXss.so.1", RTLD_LAZY | RTLD_LOCAL);
        Resolve(xss, "XScreenSaverQueryExtension", saverQuery);
        Resolve(xss, "XScreenSaverSuspend", saverSuspend);
        if (!saverQuery || !saverSuspend)
            saverQuery = nullptr;
        void* xext = dlopen("libXext.so.6", RTLD_LAZY | RTLD_LOCAL);
        Resolve(xext, "DPMSQueryExtension", dpmsQuery);
        Resolve(xext, "DPMSCapable", dpmsCapable);
        Resolve(xext, "DPMSInfo", dpmsInfo);
        Resolve(xext, "DPMSEnable", dpmsEnable);
        Resolve(xext, "DPMSDisable", dpmsDisable);
        if (!dpmsCapable || !dpmsInfo || !dpmsEnable || !dpmsDisable)
            dpmsQuery = nullptr;
    }
};

// ---- The Composite overlay window -----------------------------------------------------------

// libXcomposite and libXfixes, opened ahead of the first hold (or at it): the start loads
// nothing for them.
struct X11WindowSystem::CompositeCalls {
    decltype(&XCompositeQueryExtension) query = nullptr;
    decltype(&XCompositeGetOverlayWindow) get = nullptr;
    decltype(&XCompositeReleaseOverlayWindow) release = nullptr;
    decltype(&XFixesQueryExtension) fixesQuery = nullptr;
    decltype(&XFixesCreateRegion) createRegion = nullptr;
    decltype(&XFixesDestroyRegion) destroyRegion = nullptr;
    decltype(&XFixesSetWindowShapeRegion) setShape = nullptr;

    CompositeCalls() {
        void* composite = dlopen("libXcomposite.so.1", RTLD_LAZY | RTLD_LOCAL);
        Extensions::Resolve(composite, "XCompositeQueryExtension", query);
        Extensions::Resolve(composite, "XCompositeGetOverlayWindow", get);
        Extensions::Resolve(composite, "XCompositeReleaseOverlayWindow", release);
        void* fixes = dlopen("libXfixes.so.3", RTLD_LAZY | RTLD_LOCAL);
        Extensions::Resolve(fixes, "XFixesQueryExtension", fixesQuery);
        Extensions::Resolve(fixes, "XFixesCreateRegion", createRegion);
        Extensions::Resolve(fixes, "XFixesDestroyRegion", destroyRegion);
        Extensions::Resolve(fixes, "XFixesSetWindowShapeRegion", setShape);
        if (!get || !release || !fixesQuery || !createRegion || !destroyRegion || !setShape)
            query = nullptr; // the overlay is used with its input shape only
    }

    static const CompositeCalls& Get() {
        static const CompositeCalls calls;
        return calls;
    }

    // Xlib keeps each extension's answer for the connection: asked once, the hold asks no more.
    bool Present(Display* display) const {
        int event = 0, error = 0;
        return query && query(display, &event, &error) && fixesQuery(display, &event, &error);
    }
};

bool X11WindowSystem::TakeTopLayer() {
    if (topLayer)
        return true;
    if (!CanBypass())
        return false;
    const CompositeCalls& c = CompositeCalls::Get();
    if (!c.Present(display_))
        return false;
    const Window layer = c.get(display_, DefaultRootWindow(display_));
    if (!layer)
        return false;
    // A compositor may have shaped the overlay and lets input through it to the windows below:
    // the whole screen, and input reaches the program's windows in it.
    c.setShape(display_, layer, ShapeBounding, 0, 0, 0);
    c.setShape(display_, layer, ShapeInput, 0, 0, 0);
    XMapRaised(display_, layer);
    XFlush(display_);
    composite_ = &c;
    topLayer = layer;
    topLayerTaken_ = true;
    return true;
}

void X11WindowSystem::ReleaseTopLayer() {
    if (!topLayer || !composite_)
        return;
    // The overlay goes with its children: any of the program's windows still in it (one whose
    // show waits for the window manager, say) goes back to the root first, where it is.
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, topLayer, &root, &parent, &children, &count)) {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const unsigned long mask = setup ? setup->resource_id_mask : 0;
        const unsigned long base = setup ? setup->resource_id_base : 0;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if ((children[i] & ~mask) == (base & ~mask) &&
                XGetWindowAttributes(display_, children[i], &attributes))
                XReparentWindow(display_, children[i], root, attributes.x, attributes.y);
        }
        if (children)
            XFree(children);
    }
    const XserverRegion none = composite_->createRegion(display_, nullptr, 0);
    composite_->setShape(display_, topLayer, ShapeInput, 0, 0, none);
    composite_->destroyRegion(display_, none);
    composite_->release(display_, topLayer);
    XFlush(display_);
    topLayer = 0;
    topLayerTaken_ = false;
}

void X11WindowSystem::PutInTopLayer(NativeWindow window, bool in, int x, int y) {
    if (!window)
        return;
    const Window parent = in && topLayer ? topLayer : DefaultRootWindow(display_);
    Window root = 0, now = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, Window(window), &root, &now, &children, &count))
        return;
    if (children)
        XFree(children);
    if (now == parent)
        return;
    XReparentWindow(display_, Window(window), parent, x, y);
    XFlush(display_);
}

// ---- The window system -----------------------------------------------------------------------

X11WindowSystem::X11WindowSystem(Platform platform, Display* display)
    : WindowSystem(platform), display_(display),
      connection_(qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection()),
      keeper_(std::make_unique<TopKeeper>(display, *this)),
      releases_(std::make_unique<ReleaseWatch>(display)) {}

X11WindowSystem::~X11WindowSystem() {
    EndOverlay();
}

// Not under Xwayland, where the hold keeps nothing of the desktop out and a compositor's window
// manager may not follow a window that it saw mapped change to bypassing it (weston 10 aborts).
bool X11WindowSystem::CanBypass() const {
    return Kind() == Platform::X11;
}

bool X11WindowSystem::Released(NativeWindow window) {
    return !window || !Managed(display_, Window(window));
}

void X11WindowSystem::WhenReleased(NativeWindow window, std::function<void()> then) {
    if (Released(window))
        QTimer::singleShot(0, qApp, std::move(then));
    else
        releases_->Add(Window(window), std::move(then));
}

// Qt's own bypass flag makes it create the window anew, which races with the window manager's
// release of the old one; the attribute is set on Qt's window while it is unmapped instead.
void X11WindowSystem::SetBypass(NativeWindow window, bool on) {
    if (!window)
        return;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = on ? True : False;
    XChangeWindowAttributes(display_, Window(window), CWOverrideRedirect, &attributes);
    SetBlackBackground(window, on);
}

void X11WindowSystem::ForgetWindowState(NativeWindow window) {
    if (!window)
        return;
    XDeleteProperty(display_, Window(window), XInternAtom(display_, "_NET_WM_STATE", False));
    XFlush(display_);
}

bool X11WindowSystem::ReadyToMapAgain(NativeWindow window, bool waited) {
    if (!waited && !Released(window))
        return false;
    ForgetWindowState(window);
    return true;
}

// Qt skips a geometry that it believes the window already has, which the window manager's
// release may have undone.
void X11WindowSystem::Place(NativeWindow window, const QRect& area) {
    if (!window || area.width() <= 0 || area.height() <= 0)
        return;
    XMoveResizeWindow(display_, Window(window), area.x(), area.y(), unsigned(area.width()),
                      unsigned(area.height()));
    XFlush(display_);
}

void X11WindowSystem::Focus(NativeWindow window) {
    if (!window)
        return;
    XSetInputFocus(display_, Window(window), RevertToParent, CurrentTime);
    XFlush(display_);
}

void X11WindowSystem::SetBlackBackground(NativeWindow window, bool on) {
    if (!window)
        return;
    if (on)
        XSetWindowBackground(display_, Window(window),
                             BlackPixel(display_, DefaultScreen(display_)));
    else
        XSetWindowBackgroundPixmap(display_, Window(window), 0); // None
    XFlush(display_);
}

// On the root window with owner events: input meant for the program's own windows reaches them
// as usual, input meant for any other client comes to the program instead. The root never
// becomes unviewable, so the grab lasts until released, whichever of the program's windows come
// and go meanwhile.
bool X11WindowSystem::GrabInput() {
    // Both requests on their way before either answer is waited for: one round trip, not two,
    // at each renewal. Xlib's queue goes first, in order.
    XFlush(display_);
    const xcb_window_t root = xcb_window_t(DefaultRootWindow(display_));
    const auto keyboard = xcb_grab_keyboard(connection_, 1, root, XCB_CURRENT_TIME,
                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    const uint16_t mask = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                          XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                          XCB_EVENT_MASK_LEAVE_WINDOW;
    const auto pointer =
        xcb_grab_pointer(connection_, 1, root, mask, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                         XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
    xcb_generic_error_t* keyboardError = nullptr;
    xcb_generic_error_t* pointerError = nullptr;
    xcb_grab_keyboard_reply_t* keyboardReply =
        xcb_grab_keyboard_reply(connection_, keyboard, &keyboardError);
    xcb_grab_pointer_reply_t* pointerReply =
        xcb_grab_pointer_reply(connection_, pointer, &pointerError);
    const bool had = keyboardReply && keyboardReply->status == XCB_GRAB_STATUS_SUCCESS &&
                     pointerReply && pointerReply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(keyboardReply);
    std::free(pointerReply);
    std::free(keyboardError);
    std::free(pointerError);
    return had;
}

void X11WindowSystem::UngrabInput() {
    XUngrabKeyboard(display_, CurrentTime);
    XUngrabPointer(display_, CurrentTime);
    XFlush(display_);
}

void X11WindowSystem::KeepOnTop(const std::vector<KeptWindow>& bottomToTop) {
    keeper_->Set(bottomToTop);
}

void X11WindowSystem::OnKeptWindowLost(std::function<void(NativeWindow, bool)> handler) {
    lost_ = std::move(handler);
}

void X11WindowSystem::MapRaised(NativeWindow window) {
    if (!window)
        return;
    XMapRaised(display_, Window(window));
    XFlush(display_);
}

void X11WindowSystem::InhibitBlanking() {
    if (!extensions_)
        extensions_ = std::make_unique<Extensions>();
    const Extensions& x = *extensions_;
    int event = 0, error = 0;
    // Released by the server itself when the program's connection ends.
    if (!saverSuspended_ && x.saverQuery && x.saverQuery(display_, &event, &error)) {
        x.saverSuspend(display_, True);
        saverSuspended_ = true;
    }
    if (!dpmsDisabled_ && x.dpmsQuery && x.dpmsQuery(display_, &event, &error) &&
        x.dpmsCapable(display_)) {
        CARD16 level = 0;
        BOOL enabled = False;
        // Only power saving that is on is turned off, and so turned on again later.
        if (x.dpmsInfo(display_, &level, &enabled) && enabled) {
            x.dpmsDisable(display_);
            dpmsDisabled_ = true;
        }
    }
    XFlush(display_);
}

void X11WindowSystem::PrepareHold() {
    if (!extensions_)
        extensions_ = std::make_unique<Extensions>();
    const Extensions& x = *extensions_;
    int event = 0, error = 0;
    if (x.saverQuery)
        x.saverQuery(display_, &event, &error);
    if (x.dpmsQuery)
        x.dpmsQuery(display_, &event, &error);
    if (CanBypass())
        CompositeCalls::Get().Present(display_);
}

void X11WindowSystem::ReleaseBlanking() {
    if (!saverSuspended_ && !dpmsDisabled_)
        return;
    const Extensions& x = *extensions_;
    if (saverSuspended_)
        x.saverSuspend(display_, False);
    if (dpmsDisabled_)
        x.dpmsEnable(display_);
    saverSuspended_ = dpmsDisabled_ = false;
    XFlush(display_);
}

#else

bool X11ServerIsXwayland() {
    return false;
}

std::unique_ptr<WindowSystem> MakeX11WindowSystem(Platform) {
    return nullptr;
}

#endif

} // namespace vcl
