// The notice menu's handlers: the popup of "パスワード設定・編集" and the two buttons that open
// the information windows.

#include "notice_fixture.h"

using NoticeMenu = NoticeWindows;

// The left click is tried first, while no window but the menu is open, so anything it opened would
// show up in the checks.
TEST_F(NoticeMenu, LeftClickOnPasswordButtonDoesNothingRightClickOffersBothModes) {
    Start();
    OpenNoticeMenu();
    TBitBtn* button = OKBottomDlg->BitBtn1;
    EXPECT_EQ(button->Hint(), "マウスの右ボタンをクリック");
    EXPECT_TRUE(button->ShowHint());

    vcltest::Click(button);
    vcltest::ProcessEvents();
    EXPECT_EQ(vcltest::OpenPopup(), nullptr);
    EXPECT_FALSE(PasswordDlg->Visible());
    EXPECT_FALSE(Form3->Visible());
    EXPECT_FALSE(AboutBox->Visible());
    EXPECT_TRUE(errors.empty());

    vcltest::RightClick(button);
    // The popup is waited for, and its identity and item count are asserted, because the lines
    // below dereference the menu and index its items.
    ASSERT_TRUE(vcltest::WaitUntil([] { return vcltest::OpenPopup() != nullptr; }));
    TPopupMenu* menu = vcltest::OpenPopup();
    ASSERT_EQ(menu, OKBottomDlg->PopupMenu1);
    ASSERT_EQ(menu->Count(), 2);
    EXPECT_EQ(menu->Items(0)->Caption(), "設定");
    EXPECT_EQ(menu->Items(1)->Caption(), "解除・変更");
    vcltest::ChooseItem(menu->Items(0));
    vcltest::ProcessEvents();
    EXPECT_EQ(vcltest::OpenPopup(), nullptr);
    EXPECT_TRUE(vcltest::IsShowing(PasswordDlg));
    EXPECT_TRUE(vcltest::IsStayOnTop(PasswordDlg));
    // The menu stays open next to what it opened.
    EXPECT_TRUE(vcltest::IsShowing(OKBottomDlg));
}

// The second round matters most: Form3 is closed at the end of the first, and must come back
// maximized and with the focus in its memo.
TEST_F(NoticeMenu, IntroductionOpensMaximizedAtEveryOpening) {
    Start();
    OpenNoticeMenu();
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        vcltest::Click(OKBottomDlg->BitBtn2);
        vcltest::ProcessEvents();
        EXPECT_TRUE(vcltest::IsShowing(Form3));
        EXPECT_TRUE(vcltest::IsStayOnTop(Form3));
        // The window's real state is polled, since maximizing can finish after the events are
        // processed; WindowState is the form's own record of it.
        EXPECT_TRUE(vcltest::WaitUntil([] { return vcltest::IsMaximized(Form3); }));
        EXPECT_EQ(Form3->WindowState(), wsMaximized);
        EXPECT_TRUE(vcltest::IsShowing(OKBottomDlg));
        // The memo has the focus, so the keys move its caret at once.
        EXPECT_TRUE(vcltest::WaitUntil([] { return vcltest::HasFocus(Form3->Memo1); }));
        vcltest::RequestClose(Form3);
        vcltest::ProcessEvents();
        EXPECT_FALSE(Form3->Visible());
        EXPECT_FALSE(vcltest::IsShowing(Form3));
    }
    EXPECT_TRUE(errors.empty());
}

// Closing hides AboutBox without destroying it, so the place it was moved to survives.
TEST_F(NoticeMenu, VersionWindowOpensAgainWhereItWas) {
    Start();
    OpenNoticeMenu();
    vcltest::Click(OKBottomDlg->BitBtn4);
    vcltest::ProcessEvents();
    EXPECT_TRUE(vcltest::IsShowing(AboutBox));
    EXPECT_TRUE(vcltest::IsStayOnTop(AboutBox));
    // The place of the first opening. The window is then moved to 150, 120, so a reopening that
    // placed it afresh would give 213, 331 again.
    EXPECT_EQ(vcltest::ScreenLeft(AboutBox), 213);
    EXPECT_EQ(vcltest::ScreenTop(AboutBox), 331);

    AboutBox->SetLeft(150);
    AboutBox->SetTop(120);
    vcltest::RequestClose(AboutBox);
    vcltest::ProcessEvents();
    EXPECT_FALSE(vcltest::IsShowing(AboutBox));

    vcltest::Click(OKBottomDlg->BitBtn4);
    vcltest::ProcessEvents();
    EXPECT_TRUE(vcltest::IsShowing(AboutBox));
    EXPECT_EQ(vcltest::ScreenLeft(AboutBox), 150);
    EXPECT_EQ(vcltest::ScreenTop(AboutBox), 120);
    // A second click on an open window changes nothing.
    vcltest::Click(OKBottomDlg->BitBtn4);
    // Had this click placed the window anew, Left would no longer be 150.
    vcltest::ProcessEvents();
    EXPECT_TRUE(vcltest::IsShowing(AboutBox));
    EXPECT_EQ(vcltest::ScreenLeft(AboutBox), 150);
    EXPECT_TRUE(errors.empty());
}
