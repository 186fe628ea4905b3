// The real windows on the display named by DISPLAY, taken through the away display to the lock
// window with clicks given to their widgets and handlers (for X servers that take no synthetic
// input, such as Xwayland without a seat). It tells on standard output how the lock window's hold
// stands the moment the window is up and once the hold has settled, then waits for standard input
// to close.
//
//     at-once <grab state> <notice shown 0/1>
//     settled <grab state> <notice shown 0/1>

#include "lock/Unit2.h"
#include "tests/desktop/probe_start.h"

#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace {

void Tell(const char* when) {
    std::printf("%s %s %d\n", when, HoldStateName(Form2->InputGrabState()),
                vcltest::IsShowing(Form2->Label2) ? 1 : 0);
    std::fflush(stdout);
}

bool InputOpen() {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (poll(&in, 1, 0) <= 0)
        return true;
    char byte;
    return read(STDIN_FILENO, &byte, 1) > 0;
}

} // namespace

int main() {
    if (!StartToAwayDisplay("lock_probe"))
        return 1;
    // The black panel's click, as the layer hands it on: on X11 the drifting box is shown by
    // windows of the X server's own, which a click sent to the panel's widget does not pass.
    DispatchEvent(Form1->Panel1->OnClick, Form1->Panel1);
    if (!Form2->Visible()) {
        std::fprintf(stderr, "lock_probe: no lock window (screen password stored: %d, panel %s)\n",
                     int(LockOn), Form1->Panel1->Color() == clBlack ? "black" : "silver");
        return 1;
    }
    Tell("at-once");
    vcltest::WaitUntil([] { return Form2->InputGrabState() != igsTrying; }, 3000);
    vcltest::ProcessEvents(100);
    Tell("settled");
    while (InputOpen())
        vcltest::ProcessEvents(50);
    return 0;
}
