// The introduction and version windows.

#include "notice_fixture.h"

#include <algorithm>
#include <vector>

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

namespace {

// The rows of the memo's left edge that show the selection's highlight, which differs from
// the white ground, the black text and its grey edges by being coloured.
std::vector<int> HighlightedRows(TMemo* memo) {
    std::vector<int> rows;
    for (int y = 0; y < 160; ++y)
        for (int x : {6, 12, 20}) {
            const unsigned rgb = vcltest::PixelAt(memo, x, y);
            const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
            if (std::max({r, g, b}) - std::min({r, g, b}) > 60) {
                rows.push_back(y);
                break;
            }
        }
    return rows;
}

} // namespace

// Read-only, yet the caret moves and text can be selected (to copy it, say).
TEST_F(InfoWindows, CaretMovesAndSelectsInTheIntroduction) {
    Start();
    OpenNoticeMenu();
    vcltest::Click(OKBottomDlg->BitBtn2);
    TMemo* memo = Form3->Memo1;
    ASSERT_TRUE(vcltest::WaitUntil([&] { return vcltest::HasFocus(memo); }));
    EXPECT_TRUE(HighlightedRows(memo).empty());

    vcltest::PressKey(memo, vcltest::KeyDown); // line 1: the title
    vcltest::PressKey(memo, vcltest::KeyEnd, true);
    vcltest::ProcessEvents();
    const std::vector<int> title = HighlightedRows(memo);
    ASSERT_FALSE(title.empty());

    vcltest::PressKey(memo, vcltest::KeyDown); // line 2 is empty, line 3 the question
    vcltest::PressKey(memo, vcltest::KeyDown);
    vcltest::PressKey(memo, vcltest::KeyHome);
    vcltest::PressKey(memo, vcltest::KeyEnd, true);
    vcltest::ProcessEvents();
    const std::vector<int> question = HighlightedRows(memo);
    ASSERT_FALSE(question.empty());
    EXPECT_GT(question.front(), title.back());
}

// The window's scroll bars reach all of the memo, so its whole text must fit the memo's box.
TEST_F(InfoWindows, IntroductionFitsItsMemo) {
    Start();
    OpenNoticeMenu();
    vcltest::Click(OKBottomDlg->BitBtn2);
    ASSERT_TRUE(vcltest::WaitUntil([] { return vcltest::IsShowing(Form3->Memo1); }));
    EXPECT_EQ(vcltest::MemoScrollRange(Form3->Memo1), 0);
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
