// Program start: the six windows are created once, hidden, and live until the main window
// closes.

#include "board/Unit1.h"
#include "info/About.h"
#include "info/OkCancl1.h"
#include "info/Unit3.h"
#include "lock/Password.h"
#include "lock/Unit2.h"
#include "vcl/Forms.h"

int main() {
    Application->Initialize();
    Application->SetTitle("モリバン");
    Application->CreateForm(Form1);
    Application->CreateForm(OKBottomDlg);
    Application->CreateForm(AboutBox);
    Application->CreateForm(PasswordDlg);
    Application->CreateForm(Form2);
    Application->CreateForm(Form3);
    Application->Run();
    return 0;
}
