#include "board/Unit1.h"

#include "info/OkCancl1.h"
#include "lock/Unit2.h"
#include "resources/Icons.h"
#include "settings/FirstStart.h"
#include "settings/Keys.h"
#include "settings/ScreenPassword.h"
#include "vcl/Windows.h"

#include <string>

TForm1* Form1 = nullptr;

int MoveX = 1;
int MoveY = 1;
bool LockOn = false;
double SaveFlag = 0;

namespace {

constexpr const char* kSaveCaption = "登録";
constexpr const char* kPasswordNotice = "画面パスワードが設定されています";

// ---- Layout of the main window, as designed ------------------------------------------------

struct SlotPlace {
    int Left, Top, TabOrder;
};

// Slot N: left 24 for odd N, 165 for even N; top 100 + 28 * ((N - 1) / 2).
constexpr std::array<SlotPlace, 10> kSlotPlaces = {{
    {24, 100, 11},
    {165, 100, 2},
    {24, 128, 3},
    {165, 128, 4},
    {24, 156, 5},
    {165, 156, 6},
    {24, 184, 7},
    {165, 184, 8},
    {24, 212, 9},
    {165, 212, 10},
}};

} // namespace

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
    CreateLayout();
    BuildSlotTable();
    // The away display under the lock (over the lock window after CANCEL, or before the first
    // return) is part of the locked screen: keys and clicks reach only this window.
    HoldInputWhile([this] { return LockOn && Visible() && Panel1->Color() == clBlack; });
}

void TForm1::CreateLayout() {
    SetName("Form1");
    SetVisible(false);
    SetCaption("モリバン");
    SetBorderStyle(bsSingle);
    SetBorderIcons(biSystemMenu | biMinimize);
    SetFormStyle(fsNormal);
    SetWindowState(wsNormal);
    SetAutoScroll(false);
    SetLeft(235);
    SetTop(139);
    SetClientWidth(297);
    SetClientHeight(273);
    SetColor(clSilver);
    Font()->SetName(kDefaultFontName);
    Font()->SetHeight(12);
    Font()->SetStyle(0);
    Font()->SetColor(clWindowText);
    Icon()->LoadFromXpm(SignpostOnDarkGrey);

    // Parented in stacking order: Panel1 under BitBtn12; on Panel1, Label1 lowest and
    // Panel2 above Memo1.
    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetParent(this);
    Panel1->SetBounds(-5, -8, 1030, 785);
    Panel1->SetColor(clSilver);
    Panel1->SetCaption("");
    Panel1->SetBevelOuter(bvRaised);
    Panel1->SetBevelInner(bvNone);
    Panel1->SetBevelWidth(1);
    Panel1->SetTabOrder(1);

    BitBtn12 = new TBitBtn(this);
    BitBtn12->SetName("BitBtn12");
    BitBtn12->SetParent(this);
    BitBtn12->SetBounds(255, 241, 25, 25);
    BitBtn12->SetCaption("？");
    BitBtn12->Font()->Set(kDefaultFontName, 19, fsBold, clRed);
    BitBtn12->SetTabOrder(0);

    Label1 = new TLabel(this);
    Label1->SetName("Label1");
    Label1->SetParent(Panel1);
    Label1->SetAutoSize(true);
    Label1->SetTransparent(true);
    Label1->SetLeft(25);
    Label1->SetTop(12);
    Label1->Font()->Set(kDefaultFontName, 16, fsBold, clBlue);
    Label1->SetCaption("");

    Memo1 = new TMemo(this);
    Memo1->SetName("Memo1");
    Memo1->SetParent(Panel1);
    Memo1->SetVisible(false);
    Memo1->SetBounds(24, 32, 260, 60);
    Memo1->SetColor(clAqua);
    Memo1->Font()->Set(kDefaultFontName, 27, fsBold, clBlack);
    Memo1->SetAlignment(taCenter);
    Memo1->SetWordWrap(true);
    Memo1->SetScrollBars(ssNone);
    Memo1->SetReadOnly(false);
    Memo1->SetWantReturns(true);
    Memo1->SetCtl3D(true);
    Memo1->SetTabOrder(0);
    Memo1->Lines()->SetText("\r\n"); // one empty line and its break: lines 0 and 1

    Panel2 = new TPanel(this);
    Panel2->SetName("Panel2");
    Panel2->SetParent(Panel1);
    Panel2->SetBounds(24, 32, 260, 60);
    Panel2->SetColor(clYellow);
    Panel2->Font()->Set(kDefaultFontName, 24, fsBold, clBlack);
    Panel2->SetBevelOuter(bvLowered);
    Panel2->SetBevelInner(bvNone);
    Panel2->SetBevelWidth(2);
    Panel2->SetAlignment(taCenter);
    Panel2->SetCaption("行き先を選んでください");
    Panel2->SetTabOrder(1);

    TBitBtn** buttons[10] = {&BitBtn1, &BitBtn2, &BitBtn3, &BitBtn4, &BitBtn5,
                             &BitBtn6, &BitBtn7, &BitBtn8, &BitBtn9, &BitBtn10};
    TPopupMenu** menus[10] = {&PopupMenu1, &PopupMenu2, &PopupMenu3, &PopupMenu4, &PopupMenu5,
                              &PopupMenu6, &PopupMenu7, &PopupMenu8, &PopupMenu9, &PopupMenu10};
    TMenuItem** items[10] = {&K1, &K2, &K3, &K4, &K5, &K6, &K7, &K8, &K9, &K10};
    for (int i = 0; i < 10; ++i) {
        const String n = std::to_string(i + 1);
        TPopupMenu* menu = *menus[i] = new TPopupMenu(this);
        menu->SetName("PopupMenu" + n);
        menu->SetAutoPopup(true);
        TMenuItem* item = *items[i] = new TMenuItem(this);
        item->SetName("K" + n);
        item->SetCaption("編集");
        menu->Add(item);

        TBitBtn* button = *buttons[i] = new TBitBtn(this);
        button->SetName("BitBtn" + n);
        button->SetParent(Panel1);
        button->SetBounds(kSlotPlaces[i].Left, kSlotPlaces[i].Top, 120, 25);
        button->Font()->Set(kDefaultFontName, 16, fsBold, clBlack);
        button->SetCaption("");
        button->SetHint("右クリックで編集");
        button->SetShowHint(true);
        button->SetPopupMenu(menu);
        button->SetTabOrder(kSlotPlaces[i].TabOrder);
    }
    BitBtn1->SetLayout(blGlyphTop);

    Timer1 = new TTimer(this);
    Timer1->SetName("Timer1");
    Timer1->SetEnabled(false);
    Timer1->SetInterval(10);

    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnCloseQuery = [this](TObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
    Panel1->OnClick = [this](TObject* Sender) { Panel1Click(Sender); };
    BitBtn12->OnClick = [this](TObject* Sender) { BitBtn12Click(Sender); };
    Timer1->OnTimer = [this](TObject* Sender) { Timer1Timer(Sender); };
}

// ---- Slot table ----------------------------------------------------------------------------

void TForm1::BuildSlotTable() {
    // Slot 1 takes line 0 of a destination click from the settings file, the others from
    // their caption.
    slots_ = {{
        {1, BitBtn1, PopupMenu1, K1, LineZeroSource::StoredDestination},
        {2, BitBtn2, PopupMenu2, K2, LineZeroSource::Caption},
        {3, BitBtn3, PopupMenu3, K3, LineZeroSource::Caption},
        {4, BitBtn4, PopupMenu4, K4, LineZeroSource::Caption},
        {5, BitBtn5, PopupMenu5, K5, LineZeroSource::Caption},
        {6, BitBtn6, PopupMenu6, K6, LineZeroSource::Caption},
        {7, BitBtn7, PopupMenu7, K7, LineZeroSource::Caption},
        {8, BitBtn8, PopupMenu8, K8, LineZeroSource::Caption},
        {9, BitBtn9, PopupMenu9, K9, LineZeroSource::Caption},
        {10, BitBtn10, PopupMenu10, K10, LineZeroSource::Caption},
    }};
    for (const SlotRow& row : slots_) {
        const int n = row.Number;
        row.Button->OnClick = [this, n](TObject* Sender) { DestinationClick(Sender, n); };
        row.Item->OnClick = [this, n](TObject* Sender) { EditStep(Sender, n); };
    }
}

const TForm1::SlotRow& TForm1::Slot(int slot) const {
    return slots_.at(slot - 1);
}

// ---- Handlers ------------------------------------------------------------------------------

void TForm1::FormCreate(TObject*) {
    MoveY = 1;
    MoveX = 1;
    LockOn = false;
    SeedDefaultDestinations();
    SettingsFile ini = OpenSettings();
    StoredPassword = ini->ReadString(kPasswordSection, kPasswordKey, "");
    if (!StoredPassword.empty()) {
        LockOn = true;
        Label1->SetCaption(kPasswordNotice);
    }
    TStrings* lines = Memo1->Lines();
    for (const SlotRow& row : slots_) {
        const int linesBefore = lines->Count();
        lines->SetStrings(0, ini->ReadString(kMainSection, DestinationKey(row.Number), ""));
        row.Button->SetCaption(lines->Strings(0));
        KeepOnlyFirstDisplayedLine(linesBefore);
    }
    ini.reset();
}

// A stored destination wider than the memo wraps onto further displayed lines, which would
// become line 0 of the following slots. Emptying those continuation lines leaves line 0's
// paragraph holding the caption alone, as before the replacement.
void TForm1::KeepOnlyFirstDisplayedLine(int linesBefore) {
    TStrings* lines = Memo1->Lines();
    while (lines->Count() > linesBefore) {
        const int count = lines->Count();
        lines->SetStrings(1, "");
        if (lines->Count() >= count)
            break;
    }
}

void TForm1::EditStep(TObject*, int slot) {
    const SlotRow& row = Slot(slot);
    TStrings* lines = Memo1->Lines();
    SettingsFile ini = OpenSettings();
    lines->SetStrings(0, row.Button->Caption());
    lines->SetStrings(1, ini->ReadString(kMainSection, NoteKey(row.Number), ""));
    ini.reset();
    Memo1->SetVisible(true);
    Panel2->SetVisible(false);
    row.Button->Font()->SetColor(clRed);
    row.Button->SetCaption(kSaveCaption);
    SetActiveControl(Memo1);
}

void TForm1::DestinationClick(TObject*, int slot) {
    const SlotRow& row = Slot(slot);
    TStrings* lines = Memo1->Lines();
    SettingsFile ini = OpenSettings();
    SetVisible(false);
    if (row.Button->Caption() == kSaveCaption) {
        SaveFlag = 1;
        SetVisible(true);
        Panel2->SetVisible(true);
        Memo1->SetVisible(false);
        row.Button->SetCaption(lines->Strings(0));
        Timer1->SetEnabled(false);
        row.Button->Font()->SetColor(clBlack);
        try {
            ini->WriteString(kMainSection, DestinationKey(row.Number), lines->Strings(0));
            ini->WriteString(kMainSection, NoteKey(row.Number), lines->Strings(1));
        } catch (...) {
            // The click ends at the failed write; the next click must not see a save.
            SaveFlag = 0;
            throw;
        }
    }
    if (row.LineZero == LineZeroSource::StoredDestination)
        lines->SetStrings(0, ini->ReadString(kMainSection, DestinationKey(row.Number), ""));
    else
        lines->SetStrings(0, row.Button->Caption());
    lines->SetStrings(1, ini->ReadString(kMainSection, NoteKey(row.Number), ""));
    ini.reset();
    if (SaveFlag != 1.0)
        Timer1->SetEnabled(true);
    SaveFlag = 0;
}

void TForm1::Timer1Timer(TObject*) {
    while (ShowCursor(false) >= 0) {
    }
    SetWindowState(wsMaximized);
    Panel2->SetVisible(false);
    SetActiveControl(Panel1);
    BitBtn12->SetVisible(false);
    Panel1->SetColor(clBlack);
    SetFormStyle(fsStayOnTop);
    SetBorderStyle(bsNone);
    Memo1->SetReadOnly(true);
    Memo1->SetHeight(135);
    Memo1->SetWidth(620);
    Memo1->Font()->SetSize(48);
    Memo1->SetVisible(true);
    Label1->SetVisible(false);
    for (const SlotRow& row : slots_)
        row.Button->SetVisible(false);
    SetVisible(true);

    Memo1->SetLeft(Memo1->Left() + MoveX);
    if (Memo1->Left() > 180)
        MoveX = -1;
    if (Memo1->Left() < 10)
        MoveX = 1;

    Memo1->SetTop(Memo1->Top() + MoveY);
    if (Memo1->Top() > 470)
        MoveY = -1;
    if (Memo1->Top() < 10)
        MoveY = 1;
}

void TForm1::Panel1Click(TObject*) {
    SettingsFile ini = OpenSettings();
    StoredPassword = ini->ReadString(kPasswordSection, kPasswordKey, "");
    ini.reset();
    for (const SlotRow& row : slots_)
        row.Button->Font()->SetColor(clBlack);
    Memo1->SetVisible(false);
    if (Panel1->Color() != clSilver)
        SetVisible(false);
    if (Panel1->Color() == clBlack)
        Form2->SetVisible(true);
    Panel2->SetVisible(true);
    SetLeft(200);
    SetTop(100);
    SetHeight(300);
    SetWidth(305);
    Memo1->SetHeight(60);
    Memo1->SetWidth(260);
    Memo1->Font()->SetSize(20);
    Memo1->SetReadOnly(false);
    SetBorderStyle(bsSingle);
    Panel1->SetColor(clSilver);
    SetWindowState(wsNormal);
    Timer1->SetEnabled(false);
    Memo1->SetLeft(24);
    Memo1->SetTop(15);
    Label1->SetVisible(true);
    for (const SlotRow& row : slots_)
        row.Button->SetVisible(true);
    BitBtn12->SetVisible(true);
    Form2->Label1->SetCaption("画面パスワードをどうぞ");
    while (ShowCursor(true) <= 0) {
    }
    if (LockOn) {
        Form2->SetWindowState(wsMaximized);
        Form2->SetFormStyle(fsStayOnTop);
    } else {
        Form2->SetVisible(false);
    }
    // The entry and the stored copy cannot change between the two tests, so one check
    // serves both.
    const bool entryPasses = PasswordCheck(Form2->Edit1->Text(), StoredPassword);
    if (entryPasses)
        SetVisible(true);
    if (!entryPasses)
        SetVisible(false);
    if (!Form2->Visible())
        SetVisible(true);
}

void TForm1::BitBtn12Click(TObject*) {
    OKBottomDlg->SetFormStyle(fsStayOnTop);
    OKBottomDlg->SetVisible(true);
}

// While the screen is locked a close request must not end the program and so open the lock
// without the password; otherwise closing the main window ends the program.
void TForm1::FormCloseQuery(TObject*, bool& CanClose) {
    const bool awayDisplayRunning = Panel1->Color() == clBlack || Timer1->Enabled();
    const bool lockWindowUp = Form2 != nullptr && Form2->Visible() && !Visible();
    CanClose = !((LockOn && awayDisplayRunning) || lockWindowUp);
}
