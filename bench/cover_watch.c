/* The time until the screen is covered, from outside: either clicks the left button where the
 * pointer stands (XTEST) or starts a program, then reads the root window's image every
 * millisecond until every pixel of it is black, or every pixel but those inside one rectangle
 * of at most WIDTH x HEIGHT (what the covering program draws on its black, such as a box that
 * comes a moment after the black).
 *
 *   cover_watch [--box WIDTH HEIGHT] --click
 *   cover_watch [--box WIDTH HEIGHT] -- PROGRAM [ARGS...]
 *
 * A started program is ended (SIGTERM to its process group, for what it forked) once the screen
 * is covered; it inherits standard output.
 * Then two lines follow, times on CLOCK_MONOTONIC in seconds:
 *
 *   @start T    just before the click was sent, or the program spawned
 *   @covered T  when the first covered image was asked for
 *
 * Exit status 0, or 1 with a message on standard error (covered before the start, not covered
 * within 10 s). */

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
#include <xcb/xtest.h>

extern char** environ;

static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* The program and whatever it forked (its own process group), until all of it has gone. */
static void End(pid_t pid) {
    int status;
    if (pid <= 0)
        return;
    killpg(pid, SIGTERM);
    int reaped = 0;
    for (int i = 0; i < 500; ++i) { /* 5 s */
        if (!reaped)
            reaped = waitpid(pid, &status, WNOHANG) == pid;
        if (reaped && killpg(pid, 0) != 0)
            return;
        usleep(10000);
    }
    killpg(pid, SIGKILL);
    if (!reaped)
        waitpid(pid, &status, 0);
}

static int Fail(pid_t pid, const char* what) {
    fprintf(stderr, "cover_watch: %s\n", what);
    End(pid);
    return 1;
}

/* 1 when the root's image is black but for a rectangle of at most boxW x boxH, 0 when not, -1
 * when it cannot be read. */
static int Covered(xcb_connection_t* c, xcb_window_t root, int w, int h, int boxW, int boxH) {
    xcb_generic_error_t* error = NULL;
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, 0, 0, w, h, 0x00ffffff), &error);
    if (!image) {
        free(error);
        return -1;
    }
    const uint8_t* data = xcb_get_image_data(image);
    if (xcb_get_image_data_length(image) < w * h * 4) {
        free(image);
        return -1;
    }
    /* 32 bits a pixel at depth 24: the pad byte is outside the plane mask. */
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = data + 4 * (y * w + x);
            if ((p[0] | p[1] | p[2]) == 0)
                continue;
            x0 = x < x0 ? x : x0;
            x1 = x > x1 ? x : x1;
            y0 = y < y0 ? y : y0;
            y1 = y > y1 ? y : y1;
        }
    free(image);
    return x1 < 0 || (x1 - x0 < boxW && y1 - y0 < boxH);
}

int main(int argc, char** argv) {
    int boxW = 0, boxH = 0;
    if (argc > 3 && strcmp(argv[1], "--box") == 0) {
        boxW = atoi(argv[2]);
        boxH = atoi(argv[3]);
        argv += 3;
        argc -= 3;
    }
    const int click = argc == 2 && strcmp(argv[1], "--click") == 0;
    if (!click && (argc < 3 || strcmp(argv[1], "--") != 0)) {
        fprintf(stderr, "usage: cover_watch [--box WIDTH HEIGHT] --click\n"
                        "       cover_watch [--box WIDTH HEIGHT] -- PROGRAM [ARGS...]\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c))
        return Fail(0, "cannot open the display");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t root = screen->root;
    const int w = screen->width_in_pixels, h = screen->height_in_pixels;
    if (screen->root_depth != 24)
        return Fail(0, "the screen is not 24 bits deep");
    if (Covered(c, root, w, h, boxW, boxH) != 0)
        return Fail(0, "the screen is covered before the start");

    pid_t pid = 0;
    double start;
    if (click) {
        const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c, &xcb_test_id);
        if (!xtest || !xtest->present)
            return Fail(0, "the X server has no XTEST");
        start = Now();
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
    } else {
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        start = Now();
        const int failed = posix_spawnp(&pid, argv[2], NULL, &attributes, argv + 2, environ);
        posix_spawnattr_destroy(&attributes);
        if (failed)
            return Fail(0, "cannot start the program");
    }

    struct timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        const double asked = Now();
        const int covered = Covered(c, root, w, h, boxW, boxH);
        if (covered < 0)
            return Fail(pid, "the screen's image could not be read");
        if (covered) {
            End(pid);
            fflush(stdout);
            printf("@start %.9f\n@covered %.9f\n", start, asked);
            xcb_disconnect(c);
            return 0;
        }
        if (asked - start > 10)
            return Fail(pid, "the screen was not covered within 10 s");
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
}
