#pragma once
// Bitmap buttons (used here without pictures).

#include "vcl/StdCtrls.h"

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

class TBitBtn : public TButton {
public:
    explicit TBitBtn(TComponent* AOwner);
    TButtonLayout Layout() const { return layout_; }
    void SetLayout(TButtonLayout value) { layout_ = value; } // no glyph: looks the same

protected:
    TButtonLayout layout_ = blGlyphLeft;
};
