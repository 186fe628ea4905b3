// Where the program start goes: the start of board/main.cpp step by step, each step stamped
// with CLOCK_MONOTONIC (the clock the bench reads), one line "STEP SECONDS" per step on
// standard output. The bench adds the exec before and the map after from outside.
//
//   main       main() entered (the dynamic loading and static constructors lie before it)
//   qt         Application->Initialize(): the Qt application, style and default font
//   Form1 ...  each window constructed and its creation handler run, in the program's order
//   widgets    Form1's controls made, just before its window maps
//
// The windows are created as CreateWindows() creates them, one by one, so that each gets its
// own stamp; the program's order is kept.

#include "board/CommandLine.h"
#include "board/Unit1.h"
#include "info/About.h"
#include "info/OkCancl1.h"
#include "info/Unit3.h"
#include "lock/Password.h"
#include "lock/Unit2.h"
#include "vcl/Forms.h"

#include "Stamp.h"

int main(int argc, char* argv[]) {
    Stamp("main");
    if (const int status = CheckStart(argc, argv); status >= 0)
        return status;
    Application->Initialize();
    Application->SetTitle("モリバン");
    Stamp("qt");
    Application->CreateForm(Form1);
    Stamp("Form1");
    Application->CreateForm(OKBottomDlg);
    Stamp("OKBottomDlg");
    Application->CreateForm(AboutBox);
    Stamp("AboutBox");
    Application->CreateForm(PasswordDlg);
    Stamp("PasswordDlg");
    Application->CreateForm(Form2);
    Stamp("Form2");
    Application->CreateForm(Form3);
    Stamp("Form3");
    // Hold rules are asked just before a window maps, after its controls are made: a rule on a
    // window that has none of its own, which never holds, stamps the first time it is asked
    // with Form1 shown.
    bool stamped = false;
    OKBottomDlg->HoldInputWhile([&] {
        if (!stamped && Form1->Visible()) {
            stamped = true;
            Stamp("widgets");
        }
        return false;
    });
    Application->Run();
    return 0;
}
