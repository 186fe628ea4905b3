/*
 * Construction only hands the owner on to TButton, which does the rest.
 */
#include "vcl/Buttons.h"

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner) {}
