// Program start: the six windows are created once, hidden, and live until the main window
// closes.

#include "board/CommandLine.h"
#include "board/Start.h"
#include "vcl/Forms.h"
#include "vcl/Session.h"
#include "vcl/core/LockGuard.h"

int main(int argc, char* argv[]) {
    if (const int status = CheckStart(argc, argv); status >= 0)
        return status;
    // The guard's lock commands reach the same session bus as the program, and none starts one.
    vcl::UseSessionBusOnlyWhereOneRuns();
    // Before the application object and any thread: the guard is a bare copy of the program.
    vcl::StartLockGuard();
    // After the guard's fork, which must not inherit the claim on the display.
    if (const int status = JoinRunningBoard(); status >= 0)
        return status;
    Application->Initialize();
    Application->SetTitle("モリバン");
    Application->SetDesktopEntry(MORIVAN_APP_ID, "morivan");
    CreateWindows();
    vcl::OnLaterStart([] { Application->BringToFront(); });
    Application->Run();
    return 0;
}
