/* The floor of the away display: the least an X client can do to show the same motion.
 *
 * A black full-screen window holds a 620 x 135 aqua child window, which moves one pixel per
 * tick in each direction at 100 Hz and turns one pixel beyond the away display's limits, as
 * the away display's memo does. The pointer is hidden over it, as there. Both windows select
 * no events: the X server paints the uncovered strips with the black background by itself.
 *
 *   xlib_floor SECONDS    runs for SECONDS (default 10), then exits.
 */
#define _POSIX_C_SOURCE 200809L

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum { kBoxWidth = 620, kBoxHeight = 135, kTickNs = 10 * 1000 * 1000 };

static long long Nanoseconds(const struct timespec* t) {
    return (long long)t->tv_sec * 1000000000LL + t->tv_nsec;
}

static struct timespec FromNanoseconds(long long ns) {
    struct timespec t = {(time_t)(ns / 1000000000LL), (long)(ns % 1000000000LL)};
    return t;
}

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? atof(argv[1]) : 10.0;
    if (seconds <= 0) {
        fprintf(stderr, "usage: xlib_floor [SECONDS]\n");
        return 2;
    }
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "xlib_floor: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(dpy);
    const unsigned width = (unsigned)DisplayWidth(dpy, screen);
    const unsigned height = (unsigned)DisplayHeight(dpy, screen);

    XSetWindowAttributes attrs;
    attrs.background_pixel = BlackPixel(dpy, screen);
    Window holder = XCreateWindow(dpy, RootWindow(dpy, screen), 0, 0, width, height, 0,
                                  CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &attrs);
    XStoreName(dpy, holder, "xlib_floor");

    /* Full screen through the window manager, as a borderless maximized form is shown. */
    Atom state = XInternAtom(dpy, "_NET_WM_STATE", False);
    Atom fullscreen = XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(dpy, holder, state, XA_ATOM, 32, PropModeReplace,
                    (const unsigned char*)&fullscreen, 1);

    /* An invisible pointer. */
    static char empty[1] = {0};
    Pixmap blank = XCreateBitmapFromData(dpy, holder, empty, 1, 1);
    XColor black = {0};
    Cursor none = XCreatePixmapCursor(dpy, blank, blank, &black, &black, 0, 0);
    XDefineCursor(dpy, holder, none);

    /* The memo's corner sits at Left - 5, Top - 8 of the client area. */
    int left = 24, top = 32, moveX = 1, moveY = 1;
    XColor aqua;
    XParseColor(dpy, DefaultColormap(dpy, screen), "#00FFFF", &aqua);
    XAllocColor(dpy, DefaultColormap(dpy, screen), &aqua);
    attrs.background_pixel = aqua.pixel;
    Window box = XCreateWindow(dpy, holder, left - 5, top - 8, kBoxWidth, kBoxHeight, 0,
                               CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &attrs);
    XMapWindow(dpy, box);
    XMapWindow(dpy, holder);
    XFlush(dpy);

    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long start = Nanoseconds(&now);
    const long long end = start + (long long)(seconds * 1e9);
    long long due = start + kTickNs;
    for (;;) {
        struct timespec wake = FromNanoseconds(due);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, NULL) == EINTR) {
        }
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long t = Nanoseconds(&now);
        if (t >= end)
            break;
        /* Late ticks are not made up, as with the program's timer. */
        while (due <= t)
            due += kTickNs;

        left += moveX;
        if (left > 180)
            moveX = -1;
        if (left < 10)
            moveX = 1;
        top += moveY;
        if (top > 470)
            moveY = -1;
        if (top < 10)
            moveY = 1;
        XMoveWindow(dpy, box, left - 5, top - 8);
        XFlush(dpy);
        while (XPending(dpy)) {
            XEvent event;
            XNextEvent(dpy, &event);
        }
    }
    XCloseDisplay(dpy);
    return 0;
}
