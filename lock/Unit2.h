#pragma once
// The lock window: full screen and black, it lets the user back to the main window only with
// the screen password stored at start.

#include "vcl/Buttons.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TForm2 : public TForm {
public:
    explicit TForm2(TComponent* AOwner);

    TLabel* Label1;
    TEdit* Edit1;
    TBitBtn* BitBtn1; // OK
    TBitBtn* BitBtn2; // CANCEL
    TLabel* Label2;   // says that the screen is not locked when the grab cannot be had

    void FormCreate(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
    void FormInputGrabChange(TObject* Sender);

    // The lock window's own copy of "LOCK", read once at creation.
    String StoredPassword;

private:
    void CreateLayout();
    void FormCloseQuery(TObject* Sender, bool& CanClose);
};

extern TForm2* Form2;
