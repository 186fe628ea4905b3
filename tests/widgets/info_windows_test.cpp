// The introduction and version windows.

#include "notice_fixture.h"

#include <array>

using InfoWindows = NoticeWindows;

TEST_F(InfoWindows, IntroductionCannotBeChangedByTyping) {
    Start();
    OpenNoticeMenu();
    vcltest::Click(OKBottomDlg->BitBtn2);
    vcltest::ProcessEvents();
    TMemo* memo = Form3->Memo1;
    const String text = memo->Lines()->Text();
    ASSERT_FALSE(text.empty());
    vcltest::TypeText(memo, "あx");
    vcltest::PressKey(memo, vcltest::KeyEnter);
    vcltest::PressKey(memo, vcltest::KeyDown);
    vcltest::PressKey(memo, vcltest::KeyRight, true);
    vcltest::PressKey(memo, vcltest::KeyBackspace);
    vcltest::PressKey(memo, vcltest::KeyDelete);
    vcltest::ProcessEvents();
    EXPECT_EQ(memo->Lines()->Text(), text);
    EXPECT_TRUE(memo->ReadOnly());
    EXPECT_TRUE(vcltest::HasFocus(memo));
}

TEST_F(InfoWindows, IntroductionFollowsItsOutline) {
    Start();
    const String text = Form3->Memo1->Lines()->Text();
    EXPECT_EQ(text.rfind("\r\n", 0), 0u) << "opens with an empty line";
    std::size_t at = 0;
    for (const char* part : {"「モリバン」",
                             "Ａ．",
                             "Ｂ．",
                             "Ｃ．",
                             "Ｄ．",
                             "道路標識",
                             "機能",
                             "１．",
                             "２．",
                             "３．",
                             "４．",
                             "青い",
                             "使い方",
                             "右クリック",
                             "「登録」",
                             "「？」",
                             "パスワード設定・編集",
                             "電源",
                             "次の起動",
                             "800×600",
                             "マウスをクリック"}) {
        const std::size_t found = text.find(part, at);
        ASSERT_NE(found, String::npos) << part;
        at = found;
    }
}

TEST_F(InfoWindows, VersionWindowShowsIconAndTextsInsideItsPanel) {
    Start();
    OpenNoticeMenu();
    vcltest::Click(OKBottomDlg->BitBtn4);
    vcltest::ProcessEvents();
    EXPECT_EQ(AboutBox->Version->Caption(), "Version 9705");
    EXPECT_EQ(AboutBox->ProductName->Caption(), "モリバン");
    for (TLabel* label :
         {AboutBox->ProductName, AboutBox->Version, AboutBox->Copyright, AboutBox->Comments}) {
        SCOPED_TRACE(label->Name());
        EXPECT_TRUE(vcltest::IsShowing(label));
        EXPECT_FALSE(label->Caption().empty());
        EXPECT_LE(label->Left() + label->Width(), AboutBox->Panel1->Width() - 2);
        EXPECT_LE(label->Top() + label->Height(), AboutBox->Panel1->Height() - 2);
    }
    // The icon is drawn at the top left of its area, unscaled, on its silver ground.
    TImage* icon = AboutBox->ProgramIcon;
    EXPECT_EQ(vcltest::PixelAt(icon, 0, 0), 0xC0C0C0u);
    EXPECT_EQ(vcltest::PixelAt(icon, 5, 5), 0xFFFF00u);
    EXPECT_EQ(vcltest::PixelAt(icon, 10, 11), 0x000000u);
    EXPECT_EQ(vcltest::PixelAt(icon, 15, 22), 0xFFFFFFu);
}
