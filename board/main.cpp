// Program start: the six windows are created once, hidden, and live until the main window
// closes.

#include "board/Start.h"
#include "vcl/Forms.h"

int main() {
    Application->Initialize();
    Application->SetTitle("モリバン");
    CreateWindows();
    Application->Run();
    return 0;
}
