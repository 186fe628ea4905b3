/*
 * Builds the screen password dialog and carries out a change in two stages: the current password
 * first, then the new one. The stage lives in the controls, above all in whether BitBtn1 is
 * visible and enabled, and the notice menu's handlers set part of it when they open the dialog.
 * OKBtnClick arms BitBtn1 after a match, and BitBtn1Click then writes the new value.
 */
#include "lock/Password.h"

#include "resources/Icons.h"
#include "settings/Keys.h"
#include "settings/ScreenPassword.h"
#include "vcl/Layout.h"

TPasswordDlg* PasswordDlg = nullptr;

TPasswordDlg::TPasswordDlg(TComponent* AOwner) : TForm(AOwner) {
    SetName("PasswordDlg");
    SetVisible(false);
    SetLeft(240);
    SetTop(320);
    SetBorderStyle(bsSingle);
    SetBorderIcons(biSystemMenu);
    SetClientWidth(244);
    SetClientHeight(157);
    SetCaption("画面ﾊﾟｽﾜｰﾄﾞ の設定");
    SetAccessibleRole(arDialog);
    SetColor(clSilver);
    Font()->Set(kDefaultFontName, 12, 0, clBlack);
    Icon()->LoadFromXpm(SignpostOnDarkGrey);
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnCloseQuery = [this](TObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };

    PLACE(Label1, this, 8, 9, 166, 13);
    Label1->SetCaption("画面ﾊﾟｽﾜｰﾄﾞを登録して下さい:");
    Label1->Font()->Set(kDefaultFontName, 13, 0, clBlack);

    PLACE(Password, this, 8, 26, 225, 24);
    Password->Font()->Set(kDefaultFontName, 16, 0, clBlack);
    Password->SetPasswordChar('*');
    Password->SetTabOrder(0);
    Label1->SetFocusControl(Password);

    PLACE(OKBtn, this, 86, 60, 70, 25);
    OKBtn->SetCaption("OK");
    OKBtn->Font()->Set(kDefaultFontName, 16, 0, clBlack);
    OKBtn->SetTabOrder(1);
    OKBtn->SetDefault(true);
    OKBtn->SetModalResult(1);
    OKBtn->OnClick = [this](TObject* Sender) { OKBtnClick(Sender); };

    PLACE(CancelBtn, this, 164, 60, 70, 25);
    CancelBtn->SetCaption("ｷｬﾝｾﾙ");
    CancelBtn->Font()->Set(kDefaultFontName, 13, 0, clBlack);
    CancelBtn->SetTabOrder(2);
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(2);
    CancelBtn->OnClick = [this](TObject* Sender) { CancelBtnClick(Sender); };

    PLACE(BitBtn1, this, 8, 60, 70, 25);
    BitBtn1->SetCaption("解除・変更");
    BitBtn1->Font()->Set(kDefaultFontName, 13, 0, clBlack);
    BitBtn1->SetTabOrder(3);
    BitBtn1->SetVisible(false);
    BitBtn1->OnClick = [this](TObject* Sender) { BitBtn1Click(Sender); };

    PLACE(Memo1, this, 12, 104, 217, 41);
    Memo1->SetReadOnly(true);
    Memo1->SetColor(clWhite);
    Memo1->SetCtl3D(false);
    Memo1->Font()->Set(kDefaultFontName, 16, fsBold, clRed);
    Memo1->SetTabOrder(4);
    // The lock window reads its copy of the key once, at creation, so a change written by this
    // dialog does not reach it during the same run.
    Memo1->Lines()->SetText("パスワードの解除、変更は次\r\n回起動時より有効となります\r\n。");
}

void TPasswordDlg::FormCreate(TObject*) {
    auto settings = OpenSettings();
    StoredPassword = ReadStoredPassword(*settings);
    settings.reset();
    SetActiveControl(Password);
    if (StoredPassword.empty()) {
        Label1->SetCaption("画面パスワードをどうぞ");
        BitBtn1->SetVisible(false);
        OKBtn->SetVisible(true);
    }
}

// Reads the key afresh on each click and takes one of three paths: with nothing stored it saves
// the typed password and hides the dialog, on a mismatch it withdraws BitBtn1, and on a match it
// arms BitBtn1.
void TPasswordDlg::OKBtnClick(TObject*) {
    auto settings = OpenSettings();
    StoredPassword = ReadStoredPassword(*settings);
    settings.reset();
    SetActiveControl(Password);
    if (StoredPassword.empty()) {
        Label1->SetCaption("画面パスワードをどうぞ");
        SetActiveControl(Password);
        settings = OpenSettings();
        settings->WriteString(kPasswordSection, kPasswordKey, PasswordStoredForm(Password->Text()));
        settings.reset();
        SetVisible(false);
        return;
    }
    if (!PasswordCheck(Password->Text(), StoredPassword)) {
        Label1->SetCaption("画面パスワードが不正です");
        Password->SetText("");
        SetActiveControl(Password);
        BitBtn1->Font()->SetColor(clBlack);
        BitBtn1->SetVisible(false);
        CancelBtn->SetVisible(true);
        return;
    }
    // Nothing is written yet on a match. If "abc" is stored, typing "abc" and pressing OK leads
    // here; OK then disappears, and the next text, say "xyz", is saved by BitBtn1.
    BitBtn1->SetEnabled(true);
    BitBtn1->Font()->SetColor(clRed);
    Label1->SetCaption("新しい画面パスワードをどうぞ");
    Password->SetText("");
    SetActiveControl(Password);
    BitBtn1->SetVisible(true);
    OKBtn->SetVisible(false);
}

// Relies on the button's state as proof that the current password was given: K2Click shows it
// disabled and OKBtnClick enables it only after a match. Keep those two in step with this handler.
void TPasswordDlg::BitBtn1Click(TObject*) {
    auto settings = OpenSettings();
    settings->WriteString(kPasswordSection, kPasswordKey, PasswordStoredForm(Password->Text()));
    settings.reset();
    BitBtn1->Font()->SetColor(clBlack);
    BitBtn1->SetVisible(false);
    SetVisible(false);
}

// Only empties the field; the dialog stays open and an armed BitBtn1 stays armed.
void TPasswordDlg::CancelBtnClick(TObject*) {
    Password->SetText("");
    SetActiveControl(Password);
}

// Leaves CanClose as it comes, so it never refuses the close. Visible and enabled are tested
// together because K2Click also shows the button, but disabled.
void TPasswordDlg::FormCloseQuery(TObject*, bool&) {
    // A correct current password allows one change while the dialog stays open. Closed
    // unused, the authorisation goes, so a later opening cannot change the password
    // without asking for the current one again.
    if (BitBtn1->Visible() && BitBtn1->Enabled()) {
        BitBtn1->Font()->SetColor(clBlack);
        BitBtn1->SetVisible(false);
    }
}
