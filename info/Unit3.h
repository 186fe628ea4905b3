#pragma once
// The introduction window: one read-only memo with the program's introduction text.

#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TForm3 : public TForm {
public:
    explicit TForm3(TComponent* AOwner);

    TMemo* Memo1;
};

extern TForm3* Form3;
