/*
 * Builds the notice menu and opens the password dialog, the introduction window and the version
 * window from it. Those windows already exist, so a handler only sets their state and makes them
 * visible, and they must have been created before the first click. For the password dialog the
 * handlers also set captions, visibility and enabled state, which TPasswordDlg then reads as its
 * current stage.
 */
#include "info/OkCancl1.h"

#include "info/About.h"
#include "info/Unit3.h"
#include "lock/Password.h"
#include "resources/Icons.h"
#include "settings/Keys.h"
#include "vcl/Layout.h"

TOKBottomDlg* OKBottomDlg = nullptr;

TOKBottomDlg::TOKBottomDlg(TComponent* AOwner) : TForm(AOwner) {
    SetName("OKBottomDlg");
    SetVisible(false);
    SetLeft(345);
    SetTop(226);
    SetBorderStyle(bsSingle);
    SetBorderIcons(biSystemMenu);
    SetClientWidth(185);
    SetClientHeight(195);
    SetCaption("?お知らせ");
    SetAccessibleRole(arDialog);
    SetColor(clBtnFace);
    Font()->Set(kDefaultFontName, 12, 0, clBlack);
    Icon()->LoadFromXpm(SignpostOnDarkGrey);

    PLACE(Bevel1, this, 8, 8, 169, 177);
    Bevel1->SetShape(bsFrame);
    Bevel1->SetStyle(bsLowered);

    CREATE(PopupMenu1);
    PopupMenu1->SetAutoPopup(true);
    CREATE(K1);
    K1->SetCaption("設定");
    K1->OnClick = [this](TObject* Sender) { K1Click(Sender); };
    PopupMenu1->Add(K1);
    CREATE(K2);
    K2->SetCaption("解除・変更");
    K2->OnClick = [this](TObject* Sender) { K2Click(Sender); };
    PopupMenu1->Add(K2);

    // A left click does nothing: the two modes are chosen from the popup menu, as the hint says.
    PLACE(BitBtn1, this, 32, 24, 121, 25);
    BitBtn1->SetCaption("パスワード設定・編集");
    BitBtn1->SetTabOrder(0);
    BitBtn1->SetPopupMenu(PopupMenu1);
    BitBtn1->SetHint("マウスの右ボタンをクリック");
    BitBtn1->SetShowHint(true);

    PLACE(BitBtn2, this, 32, 64, 121, 25);
    BitBtn2->SetCaption("このソフトの紹介");
    BitBtn2->SetTabOrder(1);
    BitBtn2->OnClick = [this](TObject* Sender) { BitBtn2Click(Sender); };

    PLACE(BitBtn4, this, 32, 144, 121, 25);
    BitBtn4->SetCaption("バージョン情報");
    BitBtn4->SetTabOrder(2);
    BitBtn4->OnClick = [this](TObject* Sender) { BitBtn4Click(Sender); };
}

// Setting is meant for a first password only. When one is already stored, OK and cancel are hidden
// and the label says so, which leaves the user no button here to replace it; a change has to go
// through K2Click.
void TOKBottomDlg::K1Click(TObject*) {
    PasswordDlg->SetVisible(true);
    PasswordDlg->SetFormStyle(fsStayOnTop);
    auto settings = OpenSettings();
    StoredPassword = ReadStoredPassword(*settings);
    settings.reset();
    if (StoredPassword.empty())
        return;
    PasswordDlg->Label1->SetCaption("画面パスワードは既に設定されています");
    PasswordDlg->OKBtn->SetVisible(false);
    PasswordDlg->CancelBtn->SetVisible(false);
    PasswordDlg->Password->SetText("");
}

// Prepares the first stage of a change: BitBtn1 is shown but disabled, and OK is shown to check
// the current password.
void TOKBottomDlg::K2Click(TObject*) {
    PasswordDlg->SetVisible(true);
    PasswordDlg->SetFormStyle(fsStayOnTop);
    PasswordDlg->BitBtn1->SetVisible(true);
    PasswordDlg->Label1->SetCaption("現在のパスワードをどうぞ");
    PasswordDlg->Password->SetText("");
    // TPasswordDlg::BitBtn1Click leaves the button enabled when it hides it after a change, so
    // without this line a second opening would offer the change before the current password was
    // checked.
    PasswordDlg->BitBtn1->SetEnabled(false);
    PasswordDlg->OKBtn->SetVisible(true);
}

void TOKBottomDlg::BitBtn2Click(TObject*) {
    Form3->SetFormStyle(fsStayOnTop);
    Form3->SetVisible(true);
    Form3->SetWindowState(wsMaximized);
}

void TOKBottomDlg::BitBtn4Click(TObject*) {
    AboutBox->SetVisible(true);
    AboutBox->SetFormStyle(fsStayOnTop);
}
