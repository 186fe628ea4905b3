#include "board/Unit1.h"

#include "info/OkCancl1.h"
#include "lock/Unit2.h"
#include "resources/Icons.h"
#include "settings/FirstStart.h"
#include "settings/Keys.h"
#include "settings/ScreenPassword.h"
#include "vcl/Layout.h"
#include "vcl/Windows.h"

TForm1* Form1 = nullptr;

int MoveX = 1;
int MoveY = 1;
bool LockOn = false;
double SaveFlag = 0;

namespace {

constexpr const char* kSaveCaption = "登録";
constexpr const char* kPasswordNotice = "画面パスワードが設定されています";

} // namespace

// ---- Slot table ----------------------------------------------------------------------------

struct TForm1::SlotDesign {
    int Number;
    DesignMember<TForm1, TBitBtn> Button;
    DesignMember<TForm1, TPopupMenu> Menu;
    DesignMember<TForm1, TMenuItem> Item;
    void (TForm1::*EditStepHandler)(TObject*);         // K<N>Click
    void (TForm1::*DestinationClickHandler)(TObject*); // BitBtn<N>Click
    int Left, Top, TabOrder;
    LineZeroSource LineZero;
};

#define SLOT_MEMBERS(n)                                                                            \
    DESIGN_MEMBER(TForm1, BitBtn##n), DESIGN_MEMBER(TForm1, PopupMenu##n),                         \
        DESIGN_MEMBER(TForm1, K##n), &TForm1::K##n##Click, &TForm1::BitBtn##n##Click

// Slot N: left 24 for odd N, 165 for even N; top 100 + 28 * ((N - 1) / 2). Slot 1 takes line 0
// of a destination click from the settings file, the others from their caption.
constinit const TForm1::SlotDesign TForm1::kSlotTable[10] = {
    {1, SLOT_MEMBERS(1), 24, 100, 11, LineZeroSource::StoredDestination},
    {2, SLOT_MEMBERS(2), 165, 100, 2, LineZeroSource::Caption},
    {3, SLOT_MEMBERS(3), 24, 128, 3, LineZeroSource::Caption},
    {4, SLOT_MEMBERS(4), 165, 128, 4, LineZeroSource::Caption},
    {5, SLOT_MEMBERS(5), 24, 156, 5, LineZeroSource::Caption},
    {6, SLOT_MEMBERS(6), 165, 156, 6, LineZeroSource::Caption},
    {7, SLOT_MEMBERS(7), 24, 184, 7, LineZeroSource::Caption},
    {8, SLOT_MEMBERS(8), 165, 184, 8, LineZeroSource::Caption},
    {9, SLOT_MEMBERS(9), 24, 212, 9, LineZeroSource::Caption},
    {10, SLOT_MEMBERS(10), 165, 212, 10, LineZeroSource::Caption},
};

#undef SLOT_MEMBERS

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
    CreateLayout();
    // The away display under the lock (over the lock window after CANCEL, or before the first
    // return) is part of the locked screen: keys and clicks reach only the program's windows.
    // From the click on a destination on, while the window is hidden until the first tick
    // draws the away display (its timer runs), so that no key or click typed meanwhile reaches
    // another window and the black covers are up at once.
    HoldInputWhile(
        [this] {
            const bool starting = Timer1->Enabled() && !(Form2 && Form2->Visible());
            return LockOn && (starting || (Visible() && Panel1->Color() == clBlack));
        },
        true);
    // The away display is black on every monitor, and a click on any of them is the return.
    CoverScreensWhile([this] { return Visible() && Panel1->Color() == clBlack; }, Panel1);
}

// ---- Layout of the main window, as designed ------------------------------------------------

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
    Font()->Set(kDefaultFontName, 12, 0, clWindowText);
    Icon()->LoadFromXpm(SignpostOnDarkGrey);

    // Parented in stacking order: Panel1 under BitBtn12; on Panel1, Label1 lowest and
    // Panel2 above Memo1.
    PLACE(Panel1, this, -5, -8, 1030, 785);
    Panel1->SetColor(clSilver);
    Panel1->SetCaption("");
    Panel1->SetBevelOuter(bvRaised);
    Panel1->SetBevelInner(bvNone);
    Panel1->SetBevelWidth(1);
    Panel1->SetTabOrder(1);

    PLACE(BitBtn12, this, 255, 241, 25, 25);
    BitBtn12->SetCaption("？");
    BitBtn12->Font()->Set(kDefaultFontName, 19, fsBold, clRed);
    BitBtn12->SetTabOrder(0);

    PLACE(Label1, Panel1, 25, 12, 7, 16);
    Label1->SetAutoSize(true);
    Label1->SetTransparent(true);
    Label1->Font()->Set(kDefaultFontName, 16, fsBold, clBlue);
    Label1->SetCaption("");

    PLACE(Memo1, Panel1, 24, 32, 260, 60);
    Memo1->SetVisible(false);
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

    PLACE(Panel2, Panel1, 24, 32, 260, 60);
    Panel2->SetColor(clYellow);
    Panel2->Font()->Set(kDefaultFontName, 24, fsBold, clBlack);
    Panel2->SetBevelOuter(bvLowered);
    Panel2->SetBevelInner(bvNone);
    Panel2->SetBevelWidth(2);
    Panel2->SetAlignment(taCenter);
    Panel2->SetCaption("行き先を選んでください");
    Panel2->SetAccessibleRole(arLabel); // a prompt, read as a label
    Panel2->SetTabOrder(1);

    CreateSlots();
    BitBtn1->SetLayout(blGlyphTop);

    CREATE(Timer1);
    Timer1->SetEnabled(false);
    Timer1->SetInterval(10);

    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnCloseQuery = [this](TObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
    Panel1->OnClick = [this](TObject* Sender) { Panel1Click(Sender); };
    // The window's background beyond Panel1 (a maximized window larger than the panel) is a
    // click on Panel1 too.
    OnClick = [this](TObject* Sender) { Panel1Click(Sender); };
    BitBtn12->OnClick = [this](TObject* Sender) { BitBtn12Click(Sender); };
    Timer1->OnTimer = [this](TObject* Sender) { Timer1Timer(Sender); };
}

// Each slot from its row: the popup menu with its item "編集", then the button on Panel1.
void TForm1::CreateSlots() {
    for (const SlotDesign& design : kSlotTable) {
        TPopupMenu* menu = design.Menu.Create(*this);
        menu->SetAutoPopup(true);
        TMenuItem* item = design.Item.Create(*this);
        item->SetCaption("編集");
        menu->Add(item);

        TBitBtn* button = design.Button.Place(*this, Panel1, design.Left, design.Top, 120, 25);
        button->Font()->Set(kDefaultFontName, 16, fsBold, clBlack);
        button->SetCaption("");
        button->SetHint("右クリックで編集");
        button->SetShowHint(true);
        button->SetPopupMenu(menu);
        button->SetTabOrder(design.TabOrder);

        item->OnClick = [this, handler = design.EditStepHandler](TObject* Sender) {
            (this->*handler)(Sender);
        };
        button->OnClick = [this, handler = design.DestinationClickHandler](TObject* Sender) {
            (this->*handler)(Sender);
        };
        slots_.at(design.Number - 1) = {.Number = design.Number,
                                        .Button = button,
                                        .Menu = menu,
                                        .Item = item,
                                        .DestinationKey = DestinationKey(design.Number),
                                        .NoteKey = NoteKey(design.Number),
                                        .LineZero = design.LineZero};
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
    // A failed seeding must not leave a stored password unlocked for the whole run: its
    // error shows, then the start reads the password and the captions as usual.
    try {
        SeedDefaultDestinations();
    } catch (const std::exception& e) {
        Application->HandleException(this, e);
    }
    SettingsFile ini = OpenSettings();
    StoredPassword = ReadStoredPassword(*ini);
    StartPassword = StoredPassword;
    if (!StoredPassword.empty()) {
        LockOn = true;
        Label1->SetCaption(kPasswordNotice);
    }
    TStrings* lines = Memo1->Lines();
    for (const SlotRow& row : slots_) {
        const int linesBefore = lines->Count();
        lines->SetStrings(0, ini->ReadString(kMainSection, row.DestinationKey, ""));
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
    lines->SetStrings(1, ini->ReadString(kMainSection, row.NoteKey, ""));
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
            ini->WriteString(kMainSection, row.DestinationKey, lines->Strings(0));
            ini->WriteString(kMainSection, row.NoteKey, lines->Strings(1));
        } catch (...) {
            // The click ends at the failed write; the next click must not see a save.
            SaveFlag = 0;
            throw;
        }
    }
    if (row.LineZero == LineZeroSource::StoredDestination)
        lines->SetStrings(0, ini->ReadString(kMainSection, row.DestinationKey, ""));
    else
        lines->SetStrings(0, row.Button->Caption());
    lines->SetStrings(1, ini->ReadString(kMainSection, row.NoteKey, ""));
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
    // Screens beyond Panel1's 1030 x 785 show the window's own background: black as well.
    SetColor(clBlack);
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
    // Under the lock only a password cleared on purpose (a present, empty key) lets the board
    // through without it: a file deleted, emptied or unreadable keeps the one stored at start.
    StoredPassword = ReadPasswordKey(*ini).value_or(LockOn ? StartPassword : "");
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
    SetColor(clSilver);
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
