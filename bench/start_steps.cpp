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

#include "board/Unit1.h"
#include "info/About.h"
#include "info/OkCancl1.h"
#include "info/Unit3.h"
#include "lock/Password.h"
#include "lock/Unit2.h"
#include "vcl/Forms.h"

#include "Stamp.h"

int main() {
    Stamp("main");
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
    // Form2 holds the input from this hook; it keeps doing so.
    TNotifyEvent held = Application->OnFormMapping;
    bool stamped = false;
    Application->OnFormMapping = [&](TObject* Sender) {
        if (!stamped && Sender == Form1) {
            stamped = true;
            Stamp("widgets");
        }
        if (held)
            held(Sender);
    };
    Application->Run();
    return 0;
}
