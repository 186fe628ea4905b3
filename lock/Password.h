#pragma once
// The screen password dialog: sets, changes and clears key "LOCK" of section "PW".
// It keeps no mode variable; what its buttons do depends on their captions, visibility and
// enabled state, which its handlers and the notice menu's openers set.

#include "vcl/Buttons.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TPasswordDlg : public TForm {
public:
    explicit TPasswordDlg(TComponent* AOwner);

    TLabel* Label1;
    TEdit* Password;
    TButton* OKBtn;
    TButton* CancelBtn;
    TBitBtn* BitBtn1;
    TMemo* Memo1;

    void FormCreate(TObject* Sender);
    void OKBtnClick(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
    void CancelBtnClick(TObject* Sender);
    // The close box: ends an authorisation that was not used.
    void FormCloseQuery(TObject* Sender, bool& CanClose);

    // The dialog's own copy of "LOCK", as last read.
    String StoredPassword;
};

extern TPasswordDlg* PasswordDlg;
