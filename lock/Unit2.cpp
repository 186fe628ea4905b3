#include "lock/Unit2.h"

#include "board/Unit1.h"
#include "resources/Icons.h"
#include "settings/Keys.h"
#include "settings/ScreenPassword.h"
#include "vcl/Layout.h"
#include "vcl/Windows.h"

TForm2* Form2 = nullptr;

namespace {

constexpr const char* kNotLockedNotice =
    "キーボードとマウスを占有できません。画面はロックされていません";
constexpr const char* kSessionLockNotice = "コンポジタのセッションロックで画面をロックしています";
constexpr const char* kOverlayNotice =
    "最前面のレイヤーで画面をロックしています。終了するとデスクトップのロックがかかります";
constexpr const char* kTakesOverNotice =
    "このデスクトップでは画面を占有できないため、デスクトップのロックに切り替えます";
constexpr const char* kTookOverNotice =
    "このデスクトップでは画面を占有できないため、デスクトップのロックをかけました";

} // namespace

TForm2::TForm2(TComponent* AOwner) : TForm(AOwner) {
    CreateLayout();
    // The screen is locked while the lock window is up alone: then keys and clicks reach only
    // the program's windows. Once the main window shows, the user may use the desktop again.
    // Without a lock the window is shown and hidden again inside one click, holding nothing.
    HoldInputWhile([this] { return LockOn && Form1 && Visible() && !Form1->Visible(); });
}

// ---- Layout of the lock window, as designed ------------------------------------------------

void TForm2::CreateLayout() {
    SetName("Form2");
    SetVisible(false);
    SetCaption("");
    // The window has no caption; a screen reader names it, and tells it as a dialog that
    // asks for the password.
    SetAccessibleName("画面ロック");
    SetAccessibleRole(arDialog);
    SetBorderStyle(bsNone);
    SetBorderIcons(0);
    SetLeft(305);
    SetTop(116);
    SetClientWidth(475);
    SetClientHeight(323);
    SetColor(clBlack);
    Font()->Set(kDefaultFontName, 12, 0, clWindowText);
    Icon()->LoadFromXpm(SignpostOnSilver);

    PLACE(Label1, this, 240, 192, 175, 21);
    Label1->SetAutoSize(true);
    Label1->SetTransparent(false);
    Label1->SetColor(clBlack);
    Label1->Font()->Set(kDefaultFontName, 21, fsBold, clAqua);
    Label1->SetCaption("パスワードをどうぞ");

    PLACE(Edit1, this, 224, 224, 257, 41);
    Edit1->SetColor(clYellow);
    Edit1->Font()->Set(kDefaultFontName, 32, 0, clBlack);
    Edit1->SetPasswordChar('*');
    Edit1->SetTypedOnly(true); // a password left in a selection must not open the lock
    Edit1->SetTabOrder(0);
    Label1->SetFocusControl(Edit1);

    PLACE(BitBtn1, this, 368, 272, 88, 33);
    BitBtn1->SetCaption("OK");
    BitBtn1->Font()->Set(kDefaultFontName, 16, fsBold, clBlack);
    BitBtn1->SetTabOrder(1);

    PLACE(BitBtn2, this, 248, 272, 89, 33);
    BitBtn2->SetCaption("CANCEL");
    BitBtn2->Font()->Set(kDefaultFontName, 16, fsBold, clBlack);
    BitBtn2->SetTabOrder(2);

    PLACE(Label2, this, 224, 320, 480, 16);
    Label2->SetVisible(false);
    Label2->SetAutoSize(true);
    Label2->SetTransparent(false);
    Label2->SetColor(clBlack);
    Label2->Font()->Set(kDefaultFontName, 16, fsBold, clYellow);
    Label2->SetCaption(kNotLockedNotice);

    SetActiveControl(Edit1);

    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnCloseQuery = [this](TObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
    BitBtn1->OnClick = [this](TObject* Sender) { BitBtn1Click(Sender); };
    BitBtn2->OnClick = [this](TObject* Sender) { BitBtn2Click(Sender); };
    OnInputGrabChange = [this](TObject* Sender) { FormInputGrabChange(Sender); };
}

// ---- Handlers ------------------------------------------------------------------------------

void TForm2::FormCreate(TObject*) {
    Edit1->SetText("");
    SettingsFile ini = OpenSettings();
    StoredPassword = ReadStoredPassword(*ini);
    ini.reset();
    SetFormStyle(fsStayOnTop);
    SetActiveControl(Edit1);
}

void TForm2::BitBtn1Click(TObject*) {
    SetFormStyle(fsStayOnTop);
    if (PasswordCheck(Edit1->Text(), StoredPassword)) {
        Form1->SetVisible(true);
        Form1->SetFormStyle(fsStayOnTop);
        SetVisible(false);
    } else {
        MessageBeep(0);
        Label1->SetCaption("パスワードが不正です");
    }
    Edit1->SetText("");
    SetActiveControl(Edit1);
}

void TForm2::BitBtn2Click(TObject*) {
    Form1->Timer1->SetEnabled(true);
    SetFormStyle(fsStayOnTop);
    Label1->SetCaption("画面パスワードをどうぞ");
    Edit1->SetText("");
    SetActiveControl(Edit1);
}

// The window has no border icons; a close request from the window manager would otherwise
// hide the lock and leave the screen open.
void TForm2::FormCloseQuery(TObject*, bool& CanClose) {
    CanClose = false;
}

// A lock that cannot hold says so instead of pretending; on a Wayland desktop the notice
// tells which lock is in force.
void TForm2::FormInputGrabChange(TObject*) {
    const TScreenLockKind kind = ScreenLockKind();
    const bool failed = InputGrabState() == igsFailed;
    const char* notice = nullptr;
    if (!failed && kind == slkSessionLock)
        notice = kSessionLockNotice;
    else if (!failed && kind == slkOverlay)
        notice = kOverlayNotice;
    else if (failed && kind != slkGrab)
        notice = SessionLockState() == slsLocked   ? kTookOverNotice
                 : SessionLockState() == slsFailed ? kNotLockedNotice
                                                   : kTakesOverNotice;
    else if (failed)
        notice = kNotLockedNotice;
    if (notice)
        Label2->SetCaption(notice);
    Label2->SetVisible(notice != nullptr);
}
