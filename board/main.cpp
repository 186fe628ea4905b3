// Program start: the six windows are created once, hidden, and live until the main window
// closes.

#include "board/CommandLine.h"
#include "board/Start.h"
#include "vcl/Forms.h"
#include "vcl/LockGuard.h"

int main(int argc, char* argv[]) {
    if (const int status = CheckStart(argc, argv); status >= 0)
        return status;
    // Before the display connection and any thread: the guard is a bare copy of the program.
    vcl::StartLockGuard();
    Application->Initialize();
    Application->SetTitle("モリバン");
    CreateWindows();
    Application->Run();
    return 0;
}
