/*
 * Builds the version window once, hidden, with its texts and positions set in code; the notice
 * menu's BitBtn4Click later only shows it and keeps it on top. The icon and labels are children of
 * the panel, so their coordinates count from the panel's corner, not the window's.
 */
#include "info/About.h"

#include "resources/Icons.h"
#include "vcl/Layout.h"

TAboutBox* AboutBox = nullptr;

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
    SetAccessibleRole(arDialog);
    SetColor(clBtnFace);
    Font()->Set(kDefaultFontName, 12, 0, clBlack);

    PLACE(Panel1, this, 8, 8, 217, 105);
    Panel1->SetBevelOuter(bvLowered);
    Panel1->SetBevelInner(bvNone);
    Panel1->SetCaption("");
    Panel1->SetTabOrder(0);

    PLACE(ProgramIcon, Panel1, 8, 8, 41, 41);
    // Neither centred nor stretched, the 32 x 32 picture keeps its own size at the top left of the
    // 41 x 41 box.
    ProgramIcon->SetCenter(false);
    ProgramIcon->SetStretch(false);
    ProgramIcon->Picture()->LoadFromXpm(SignpostOnSilver);

    PLACE(ProductName, Panel1, 62, 8, 131, 19);
    ProductName->SetCaption("モリバン");
    ProductName->Font()->Set(kDefaultFontName, 19, fsBold, clBlack);

    PLACE(Version, Panel1, 118, 33, 75, 13);
    Version->SetCaption("Version 9705");
    Version->Font()->Set(kDefaultFontName, 13, 0, clBlack);

    PLACE(Copyright, Panel1, 48, 54, 149, 13);
    Copyright->SetCaption("(C) モリバン開発チーム");
    Copyright->Font()->Set(kDefaultFontName, 13, 0, clBlack);

    PLACE(Comments, Panel1, 72, 78, 127, 12);
    Comments->SetCaption("morivan@example.org");
    Comments->Font()->Set(kDefaultFontName, 12, 0, clBlack);
    Comments->SetWordWrap(true);
}
