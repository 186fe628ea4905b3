#include "vcl/FormsX11.h"

#include <QGuiApplication>

#include <chrono>
#include <thread>

#if VCL_HAVE_X11
// After the Qt headers: Xlib defines macros such as None and Bool.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace vcl::x11 {

#if VCL_HAVE_X11

namespace {

Display* TheDisplay() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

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
    if (parent != root)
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

void AwaitRelease(unsigned long window) {
    Display* display = TheDisplay();
    if (!display || !window)
        return;
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(1);
    XSync(display, False);
    while (Managed(display, window) && steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(5));
}

void SetOverrideRedirect(unsigned long window, bool on) {
    Display* display = TheDisplay();
    if (!display || !window)
        return;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = on ? True : False;
    XChangeWindowAttributes(display, window, CWOverrideRedirect, &attributes);
    XFlush(display);
}

void MoveResize(unsigned long window, int x, int y, int width, int height) {
    Display* display = TheDisplay();
    if (!display || !window || width <= 0 || height <= 0)
        return;
    XMoveResizeWindow(display, window, x, y, unsigned(width), unsigned(height));
    XFlush(display);
}

void Focus(unsigned long window) {
    Display* display = TheDisplay();
    if (!display || !window)
        return;
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XFlush(display);
}

void ForgetWindowState(unsigned long window) {
    Display* display = TheDisplay();
    if (!display || !window)
        return;
    XDeleteProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False));
    XFlush(display);
}

#else

void AwaitRelease(unsigned long) {}
void SetOverrideRedirect(unsigned long, bool) {}
void MoveResize(unsigned long, int, int, int, int) {}
void Focus(unsigned long) {}
void ForgetWindowState(unsigned long) {}

#endif

} // namespace vcl::x11
