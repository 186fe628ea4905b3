#pragma once
// The main window: the destination board, which is also the away display.

#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

#include <array>

class TForm1 : public TForm {
public:
    explicit TForm1(TComponent* AOwner);

    TBitBtn* BitBtn12;
    TPopupMenu* PopupMenu1;
    TMenuItem* K1;
    TTimer* Timer1;
    TPanel* Panel1;
    TMemo* Memo1;
    TPanel* Panel2;
    TBitBtn* BitBtn2;
    TPopupMenu* PopupMenu2;
    TMenuItem* K2;
    TBitBtn* BitBtn3;
    TPopupMenu* PopupMenu3;
    TMenuItem* K3;
    TBitBtn* BitBtn4;
    TPopupMenu* PopupMenu4;
    TMenuItem* K4;
    TBitBtn* BitBtn5;
    TPopupMenu* PopupMenu5;
    TMenuItem* K5;
    TPopupMenu* PopupMenu6;
    TBitBtn* BitBtn6;
    TMenuItem* K6;
    TBitBtn* BitBtn7;
    TPopupMenu* PopupMenu7;
    TMenuItem* K7;
    TPopupMenu* PopupMenu8;
    TBitBtn* BitBtn8;
    TMenuItem* K8;
    TBitBtn* BitBtn9;
    TPopupMenu* PopupMenu9;
    TMenuItem* K9;
    TPopupMenu* PopupMenu10;
    TBitBtn* BitBtn10;
    TMenuItem* K10;
    TBitBtn* BitBtn1;
    TLabel* Label1;

    void FormCreate(TObject* Sender);

    // The edit step ("編集") and the destination click of each slot, as the slot table wires
    // them: one body each, given the slot's number.
    void K1Click(TObject* Sender) { EditStep(Sender, 1); }
    void K2Click(TObject* Sender) { EditStep(Sender, 2); }
    void K3Click(TObject* Sender) { EditStep(Sender, 3); }
    void K4Click(TObject* Sender) { EditStep(Sender, 4); }
    void K5Click(TObject* Sender) { EditStep(Sender, 5); }
    void K6Click(TObject* Sender) { EditStep(Sender, 6); }
    void K7Click(TObject* Sender) { EditStep(Sender, 7); }
    void K8Click(TObject* Sender) { EditStep(Sender, 8); }
    void K9Click(TObject* Sender) { EditStep(Sender, 9); }
    void K10Click(TObject* Sender) { EditStep(Sender, 10); }
    void BitBtn1Click(TObject* Sender) { DestinationClick(Sender, 1); }
    void BitBtn2Click(TObject* Sender) { DestinationClick(Sender, 2); }
    void BitBtn3Click(TObject* Sender) { DestinationClick(Sender, 3); }
    void BitBtn4Click(TObject* Sender) { DestinationClick(Sender, 4); }
    void BitBtn5Click(TObject* Sender) { DestinationClick(Sender, 5); }
    void BitBtn6Click(TObject* Sender) { DestinationClick(Sender, 6); }
    void BitBtn7Click(TObject* Sender) { DestinationClick(Sender, 7); }
    void BitBtn8Click(TObject* Sender) { DestinationClick(Sender, 8); }
    void BitBtn9Click(TObject* Sender) { DestinationClick(Sender, 9); }
    void BitBtn10Click(TObject* Sender) { DestinationClick(Sender, 10); }

    void Timer1Timer(TObject* Sender);
    void Panel1Click(TObject* Sender);
    void BitBtn12Click(TObject* Sender);

    // The main window's copy of "LOCK", read at start and again at every return.
    String StoredPassword;
    // "LOCK" as read at start: what a return under the lock falls back on when the file has
    // lost the key.
    String StartPassword;

    // Slot N's button, 1 to 10.
    TBitBtn* SlotButton(int slot) const { return Slot(slot).Button; }

private:
    // Where a destination click takes the memo's line 0 from.
    enum class LineZeroSource { StoredDestination, Caption };

    // The slot table as designed: one row per slot, from which the slots are made and wired.
    struct SlotDesign;
    static const SlotDesign kSlotTable[10];

    // A slot as made: its controls and its keys in the settings file.
    struct SlotRow {
        int Number;
        TBitBtn* Button;
        TPopupMenu* Menu;
        TMenuItem* Item;
        String DestinationKey; // Data<N>-A
        String NoteKey;        // Data<N>-B
        LineZeroSource LineZero;
    };

    void CreateLayout();
    void CreateSlots();
    const SlotRow& Slot(int slot) const;

    void EditStep(TObject* Sender, int slot);
    void DestinationClick(TObject* Sender, int slot);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void KeepOnlyFirstDisplayedLine(int linesBefore);

    std::array<SlotRow, 10> slots_{};
};

extern TForm1* Form1;

// The main window unit's state, shared with the away display, the return and the lock window.
extern int MoveX, MoveY; // the memo's step per tick, +1 or -1
extern bool LockOn;      // a screen password was stored at start
extern double SaveFlag;  // 1 only during a destination click that saves
