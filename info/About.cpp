#include "info/About.h"

#include "resources/Icons.h"

TAboutBox* AboutBox = nullptr;

namespace {

TLabel* NewLabel(TAboutBox* box, const char* name, int left, int top, int width, int height,
                 const char* caption, int fontHeight, TFontStyles style = 0) {
    auto* label = new TLabel(box);
    label->SetName(name);
    label->SetParent(box->Panel1);
    label->SetBounds(left, top, width, height);
    label->SetCaption(caption);
    label->Font()->Set(kDefaultFontName, fontHeight, style, clBlack);
    return label;
}

} // namespace

TAboutBox::TAboutBox(TComponent* AOwner) : TForm(AOwner) {
    SetName("AboutBox");
    SetVisible(false);
    SetLeft(213);
    SetTop(331);
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetClientWidth(233);
    SetClientHeight(126);
    SetCaption("ﾊﾞｰｼﾞｮﾝ情報");
    SetColor(clBtnFace);
    Font()->Set(kDefaultFontName, 12, 0, clBlack);

    Panel1 = new TPanel(this);
    Panel1->SetName("Panel1");
    Panel1->SetParent(this);
    Panel1->SetBounds(8, 8, 217, 105);
    Panel1->SetBevelOuter(bvLowered);
    Panel1->SetBevelInner(bvNone);
    Panel1->SetCaption("");
    Panel1->SetTabOrder(0);

    ProgramIcon = new TImage(this);
    ProgramIcon->SetName("ProgramIcon");
    ProgramIcon->SetParent(Panel1);
    ProgramIcon->SetBounds(8, 8, 41, 41);
    ProgramIcon->SetCenter(false);
    ProgramIcon->SetStretch(false);
    ProgramIcon->Picture()->LoadFromXpm(SignpostOnSilver);

    ProductName = NewLabel(this, "ProductName", 62, 8, 131, 19, "モリバン", 19, fsBold);
    Version = NewLabel(this, "Version", 118, 33, 75, 13, "Version 9705", 13);
    Copyright = NewLabel(this, "Copyright", 48, 54, 149, 13, "(C) モリバン開発チーム", 13);
    Comments = NewLabel(this, "Comments", 72, 78, 127, 12, "morivan@example.org", 12);
    Comments->SetWordWrap(true);
}
