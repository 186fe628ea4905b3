// The real windows on a Wayland compositor that takes no synthetic input (weston's headless
// back end), driven through their widgets. It takes the board to the away display, says
// "away", then follows the commands on standard input, one a line, and ends when it closes:
//
//     click-black   a click on the black of the away display (on the panel, off the box)
//     state         says "state <hold> <session lock> <lock window up 0/1> <notice>"
//     entry         says "entry <characters in the lock window's entry field>"

#include "lock/Unit2.h"
#include "tests/desktop/probe_start.h"

#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

const char* SessionLockName(TSessionLockState state) {
    switch (state) {
    case slsNotAsked:
        return "not-asked";
    case slsAsking:
        return "asking";
    case slsLocked:
        return "locked";
    case slsFailed:
        return "failed";
    }
    return "?";
}

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// A line from standard input, or "" when none has come; false when it has closed.
bool ReadCommand(std::string& command) {
    static std::string pending;
    command.clear();
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (poll(&in, 1, 0) > 0) {
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        pending.append(buffer, size_t(n));
    }
    const size_t end = pending.find('\n');
    if (end != std::string::npos) {
        command = pending.substr(0, end);
        pending.erase(0, end + 1);
    }
    return true;
}

} // namespace

int main() {
    if (!StartToAwayDisplay("wayland_probe"))
        return 1;
    Say("away");
    std::string command;
    while (ReadCommand(command)) {
        if (command == "click-black") {
            // Left of the drifting box, which turns back before its left edge reaches 9, once the
            // compositor has made the window full screen (a busy one takes its time).
            vcltest::WaitUntil([] { return vcltest::ClientGeometry(Form1).height > 400; });
            vcltest::ClickAt(Form1->Panel1, 7, 300);
            Say("clicked");
        } else if (command == "entry") {
            Say("entry " + std::to_string(Form2->Edit1->Text().size()));
        } else if (command == "state") {
            Say(std::string("state ") + HoldStateName(Form2->InputGrabState()) + " " +
                SessionLockName(SessionLockState()) + " " + (Form2->Visible() ? "1" : "0") + " " +
                (vcltest::IsShowing(Form2->Label2) ? Form2->Label2->Caption() : "-"));
        }
        vcltest::ProcessEvents(20);
    }
    return 0;
}
