#pragma once
// The program's windows, created once at start in their fixed order, each hidden.

// Form1 (the main window), OKBottomDlg, AboutBox, PasswordDlg, Form2, Form3.
void CreateWindows();
