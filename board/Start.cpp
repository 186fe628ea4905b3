/*
 * Creates the six windows through Application, Form1 first; bench/start_steps.cpp repeats this
 * order by hand, so change both together.
 */
#include "board/Start.h"

#include "board/Unit1.h"
#include "info/About.h"
#include "info/OkCancl1.h"
#include "info/Unit3.h"
#include "lock/Password.h"
#include "lock/Unit2.h"
#include "vcl/Forms.h"

void CreateWindows() {
    Application->CreateForm(Form1);
    Application->CreateForm(OKBottomDlg);
    Application->CreateForm(AboutBox);
    Application->CreateForm(PasswordDlg);
    Application->CreateForm(Form2);
    Application->CreateForm(Form3);
}
