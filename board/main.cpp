// Program start: the six windows are created once, hidden, and live until the main window
// closes.

#include "board/CommandLine.h"
#include "board/Start.h"
#include "vcl/Forms.h"
#include "vcl/ScreenLock.h"
#include "vcl/Session.h"

int main(int argc, char* argv[]) {
    if (const int status = CheckStart(argc, argv); status >= 0)
        return status;
    // The guard's lock commands reach the same session bus as the program, and none starts one.
    vcl::UseSessionBusOnlyWhereOneRuns();
    if (const int status = JoinRunningBoard(); status >= 0)
        return status;
    Application->Initialize();
    Application->SetTitle("モリバン");
    Application->SetDesktopEntry(MORIVAN_APP_ID, "morivan");
    CreateWindows();
    vcl::OnLaterStart([] { Application->BringToFront(); });
    // The guard of the lock once the board is on screen; a lock begun before starts it.
    vcl::screenlock::StartGuardAfterFirstPaint();
    Application->Run();
    return 0;
}
