/* The start to the first complete frame, from outside: starts a program, waits for the map of
 * its top-level window of the given size, then reads the window's image every millisecond
 * and takes the last change as the moment the first frame was complete, once the image has
 * stood unchanged for the settle time. Peak RSS (VmHWM) is read at that moment; then the
 * program is ended.
 *
 *   frame_watch WIDTH HEIGHT SETTLE_MS -- PROGRAM [ARGS...]
 *
 * The program inherits standard output (for its own stamps). After it has ended, four lines
 * follow, times on CLOCK_MONOTONIC in seconds:
 *
 *   @exec T     just before the program was spawned
 *   @map T      the MapNotify of its window
 *   @frame T    the last sample whose image differed from the one before
 *   @rss KIB    VmHWM when the image had settled
 *
 * Exit status 0, or 1 with a message on standard error (no window, never settled). */

#define _GNU_SOURCE
#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

extern char** environ;

static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static long PeakRssKib(pid_t pid) {
    char path[64], line[256];
    long kib = -1;
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f)
        return -1;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, "VmHWM:", 6) == 0)
            kib = strtol(line + 6, NULL, 10);
    fclose(f);
    return kib;
}

static void End(pid_t pid) {
    int status;
    kill(pid, SIGTERM);
    for (int i = 0; i < 500; ++i) { /* 5 s */
        if (waitpid(pid, &status, WNOHANG) == pid)
            return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

static int Fail(pid_t pid, const char* what) {
    fprintf(stderr, "frame_watch: %s\n", what);
    if (pid > 0)
        End(pid);
    return 1;
}

/* The window that map announces, if it is a managed top-level window of the wanted size. */
static int Wanted(xcb_connection_t* c, const xcb_map_notify_event_t* map, int w, int h) {
    if (map->override_redirect)
        return 0;
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, map->window), NULL);
    int ok = g && g->width == w && g->height == h;
    free(g);
    return ok;
}

int main(int argc, char** argv) {
    if (argc < 6 || strcmp(argv[4], "--") != 0) {
        fprintf(stderr, "usage: frame_watch WIDTH HEIGHT SETTLE_MS -- PROGRAM [ARGS...]\n");
        return 2;
    }
    const int width = atoi(argv[1]), height = atoi(argv[2]);
    const double settle = atoi(argv[3]) / 1e3;
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c))
        return Fail(0, "cannot open the display");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask));

    pid_t pid;
    const double exec = Now();
    if (posix_spawnp(&pid, argv[5], NULL, NULL, argv + 5, environ) != 0)
        return Fail(0, "cannot start the program");

    /* The map. */
    xcb_window_t window = 0;
    double mapped = 0;
    while (!window) {
        xcb_generic_event_t* e = xcb_wait_for_event(c);
        if (!e)
            return Fail(pid, "the display went away");
        if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const double when = Now();
            if (Wanted(c, (xcb_map_notify_event_t*)e, width, height)) {
                window = ((xcb_map_notify_event_t*)e)->window;
                mapped = when;
            }
        }
        free(e);
        if (!window && Now() - exec > 20)
            return Fail(pid, "no window was mapped within 20 s");
    }
    const uint32_t none = 0;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &none);

    /* The image, every millisecond, until it has stood for the settle time. */
    size_t size = 0;
    uint8_t* last = NULL;
    double changed = 0;
    struct timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        const double asked = Now();
        xcb_generic_error_t* error = NULL;
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, width, height, ~0u),
            &error);
        if (!image) {
            free(error);
            return Fail(pid, "the window's image could not be read");
        }
        const size_t n = (size_t)xcb_get_image_data_length(image);
        const uint8_t* data = xcb_get_image_data(image);
        if (!last || n != size || memcmp(last, data, n) != 0) {
            free(last);
            last = malloc(n);
            memcpy(last, data, n);
            size = n;
            changed = asked;
        }
        free(image);
        if (asked - changed >= settle)
            break;
        if (asked - exec > 30)
            return Fail(pid, "the window's image did not settle within 30 s");
        next.tv_nsec += 1000000;
        if (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec > next.tv_sec || (now.tv_sec == next.tv_sec && now.tv_nsec > next.tv_nsec))
            next = now; /* behind: no catching up */
        else
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL) == EINTR) {
            }
    }
    const long rss = PeakRssKib(pid);
    free(last);
    End(pid);
    fflush(stdout);
    printf("@exec %.9f\n@map %.9f\n@frame %.9f\n@rss %ld\n", exec, mapped, changed, rss);
    xcb_disconnect(c);
    return 0;
}
