#pragma once
// The notice menu that the main window's "？" button opens: the way to the password dialog,
// the introduction window and the version window.

#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

class TOKBottomDlg : public TForm {
public:
    explicit TOKBottomDlg(TComponent* AOwner);

    TBevel* Bevel1;
    TBitBtn* BitBtn1;
    TBitBtn* BitBtn2;
    TBitBtn* BitBtn4;
    TPopupMenu* PopupMenu1;
    TMenuItem* K1;
    TMenuItem* K2;

    void K1Click(TObject* Sender);
    void K2Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
    void BitBtn4Click(TObject* Sender);

    // The notice menu's own copy of "LOCK", read at every "設定".
    String StoredPassword;
};

extern TOKBottomDlg* OKBottomDlg;
