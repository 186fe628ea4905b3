// The windows as a user meets them with the keyboard: where Tab goes, clicks that leave the
// typing where it was, and openers that bring back a window the user minimised.

#include "form1_fixture.h"

namespace {

class WindowsFocus : public BoardFixture {};

TEST_F(WindowsFocus, TabGoesRoundTheBoardInItsDesignedOrder) {
    Start();
    ASSERT_TRUE(vcltest::WaitUntil([] { return vcltest::HasFocus(Form1->BitBtn12); }))
        << "「？」, first in the order, has the focus at start";
    // 「？」, then the slots by their tab order: 2 to 10, then 1.
    std::vector<TWinControl*> order = {Form1->BitBtn12};
    for (int slot = 2; slot <= 10; ++slot)
        order.push_back(Form1->SlotButton(slot));
    order.push_back(Form1->SlotButton(1));
    order.push_back(Form1->BitBtn12);
    // Starts at 1 because order[0] has the focus already. Twelve entries make eleven Tabs: Tab 1
    // reaches slot 2, Tab 9 slot 10, Tab 10 slot 1, and Tab 11 closes the round.
    for (size_t i = 1; i < order.size(); ++i) {
        vcltest::PressKey(nullptr, vcltest::KeyTab);
        EXPECT_EQ(vcltest::FocusedControl(), order[i]) << "Tab " << i;
    }
    // Ties the slot numbers to the board: the loop compares only with what SlotButton returns, so
    // a shifted numbering needs this caption to show up.
    EXPECT_EQ(Form1->SlotButton(2)->Caption(), "総務部");
}

// The other windows' tab chains, from the control that has the focus when the window shows
// round to it again. Hidden controls are left out; the read-only note of the password dialog
// is a stop of its own.
struct TabChain {
    const char* name;
    bool locked; // a password stored before the start, the lock window up
    void (*open)();
    // A function rather than a stored vector, because the table is built before the test starts;
    // the form pointers are read only when this is called, after open().
    std::vector<TWinControl*> (*order)();
};

std::ostream& operator<<(std::ostream& os, const TabChain& c) {
    return os << c.name;
}

// Declared ahead because the lambdas in the table below call it; the definition follows further
// down.
void ChoosePasswordItem(TMenuItem* item);

const TabChain kTabChains[] = {
    {"LockWindow", true, [] { BoardFixture::AwayAndBack(2); },
     [] {
         // The first stop is repeated at the end, so the loop also checks that Tab wraps: four
         // entries, three Tabs.
         return std::vector<TWinControl*>{Form2->Edit1, Form2->BitBtn1, Form2->BitBtn2,
                                          Form2->Edit1};
     }},
    {"NoticeMenu", false, [] { vcltest::Click(Form1->BitBtn12); },
     [] {
         return std::vector<TWinControl*>{OKBottomDlg->BitBtn1, OKBottomDlg->BitBtn2,
                                          OKBottomDlg->BitBtn4, OKBottomDlg->BitBtn1};
     }},
    {"PasswordDialogSetLook", false,
     [] {
         // The notice menu has to be open first, since ChoosePasswordItem right-clicks a button on
         // it.
         vcltest::Click(Form1->BitBtn12);
         ChoosePasswordItem(OKBottomDlg->K1);
     },
     [] {
         return std::vector<TWinControl*>{PasswordDlg->Password, PasswordDlg->OKBtn,
                                          PasswordDlg->CancelBtn, PasswordDlg->Memo1,
                                          PasswordDlg->Password};
     }},
    {"PasswordDialogVerifyLook", false,
     [] {
         vcltest::Click(Form1->BitBtn12);
         ChoosePasswordItem(OKBottomDlg->K2);
     },
     [] {
         // The greyed 解除・変更 takes no focus.
         return std::vector<TWinControl*>{PasswordDlg->Password, PasswordDlg->OKBtn,
                                          PasswordDlg->CancelBtn, PasswordDlg->Memo1,
                                          PasswordDlg->Password};
     }},
};

class WindowTabChain : public BoardFixture, public ::testing::WithParamInterface<TabChain> {};

TEST_P(WindowTabChain, FollowsTheDesignedOrder) {
    const TabChain& c = GetParam();
    // The password must be stored before Start() for the program to find it when it starts.
    if (c.locked)
        StoreBeforeStart({}, PasswordStoredForm("Himitsu1"));
    Start();
    c.open();
    const std::vector<TWinControl*> order = c.order();
    // An assertion, since every later stop is counted from this one; with another starting point
    // each Tab would be compared with the wrong entry.
    ASSERT_TRUE(vcltest::WaitUntil([&] { return vcltest::HasFocus(order.front()); }))
        << "the first stop has the focus when the window shows";
    for (size_t i = 1; i < order.size(); ++i) {
        vcltest::PressKey(nullptr, vcltest::KeyTab);
        EXPECT_EQ(vcltest::FocusedControl(), order[i]) << "Tab " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowTabChain, ::testing::ValuesIn(kTabChains),
                         [](const auto& info) { return std::string(info.param.name); });

// The second click of the double click that wakes the away display lands on the lock window.
TEST_F(WindowsFocus, LockWindowKeepsTheTypingInItsFieldAfterClicksOnItsBlackOrItsPrompt) {
    StoreBeforeStart({}, PasswordStoredForm("Himitsu1"));
    Start();
    AwayAndBack(2);
    ASSERT_TRUE(vcltest::IsShowing(Form2));
    ASSERT_TRUE(vcltest::WaitUntil([] { return vcltest::HasFocus(Form2->Edit1); }));
    // The password is typed in two halves with a click before each. The field reads "Himitsu1"
    // only if neither click takes the focus away and the second does not select the text, as
    // "tsu1" would then replace "Himi".
    vcltest::ClickAt(Form2, 700, 500);
    vcltest::TypeText(nullptr, "Himi");
    vcltest::ClickAt(Form2->Label1, 5, 5);
    vcltest::TypeText(nullptr, "tsu1");
    EXPECT_EQ(Form2->Edit1->Text(), "Himitsu1");
    vcltest::Click(Form2->BitBtn1);
    EXPECT_TRUE(vcltest::IsShowing(Form1)) << "the right password opens the board";
    EXPECT_FALSE(Form2->Visible());
    EXPECT_EQ(vcltest::BeepCount(), 0);
}

TEST_F(WindowsFocus, PasswordDialogKeepsTheTypingInItsFieldAfterClicksOnItsBackgroundOrPrompt) {
    Start();
    vcltest::Click(Form1->BitBtn12);
    vcltest::RightClick(OKBottomDlg->BitBtn1);
    // The popup may open some time after the right click, and an item can be chosen only once it
    // is there.
    ASSERT_TRUE(vcltest::WaitUntil([] { return vcltest::OpenPopup() != nullptr; }));
    vcltest::ChooseItem(OKBottomDlg->K1);
    ASSERT_TRUE(vcltest::IsShowing(PasswordDlg));
    ASSERT_TRUE(vcltest::WaitUntil([] { return vcltest::HasFocus(PasswordDlg->Password); }));
    vcltest::ClickAt(PasswordDlg, 236, 95);
    vcltest::TypeText(nullptr, "ab");
    vcltest::ClickAt(PasswordDlg->Label1, 5, 5);
    vcltest::TypeText(nullptr, "c1");
    // The two literals join into "abc1", one for each stretch of typing between the clicks.
    EXPECT_EQ(PasswordDlg->Password->Text(), "ab"
                                             "c1");
    EXPECT_TRUE(vcltest::HasFocus(PasswordDlg->Password));
}

struct Opener {
    const char* name;
    // The lambdas in the table state TForm* as their return type: left to deduction they would
    // return the derived form's pointer type, and such a lambda does not convert to this function
    // pointer.
    TForm* (*window)();
    void (*open)();
};

std::ostream& operator<<(std::ostream& os, const Opener& o) {
    return os << o.name;
}

// A failed ASSERT_TRUE returns from this helper only, so the calling test runs on to its own
// assertions.
void ChoosePasswordItem(TMenuItem* item) {
    vcltest::RightClick(OKBottomDlg->BitBtn1);
    ASSERT_TRUE(vcltest::WaitUntil([] { return vcltest::OpenPopup() != nullptr; }));
    vcltest::ChooseItem(item);
}

// Apart from NoticeMenu, these openers work from controls on OKBottomDlg and need it showing
// before they are called.
const Opener kOpeners[] = {
    {"NoticeMenu", []() -> TForm* { return OKBottomDlg; }, [] { vcltest::Click(Form1->BitBtn12); }},
    {"PasswordDialogSet", []() -> TForm* { return PasswordDlg; },
     [] { ChoosePasswordItem(OKBottomDlg->K1); }},
    {"PasswordDialogChange", []() -> TForm* { return PasswordDlg; },
     [] { ChoosePasswordItem(OKBottomDlg->K2); }},
    {"VersionWindow", []() -> TForm* { return AboutBox; },
     [] { vcltest::Click(OKBottomDlg->BitBtn4); }},
    {"Introduction", []() -> TForm* { return Form3; },
     [] { vcltest::Click(OKBottomDlg->BitBtn2); }},
};

class MinimisedWindow : public BoardFixture, public ::testing::WithParamInterface<Opener> {};

TEST_P(MinimisedWindow, ItsOpenerBringsItBackInFront) {
    const Opener& o = GetParam();
    Start();
    // Puts up the notice menu that the other openers start from. In the NoticeMenu case o.open()
    // then repeats this click on a window already showing.
    vcltest::Click(Form1->BitBtn12);
    o.open();
    TForm* window = o.window();
    ASSERT_TRUE(vcltest::IsShowing(window));
    // Taken before the minimising, so the test compares with whatever state the window opened in
    // instead of assuming wsNormal.
    const TWindowState designed = window->WindowState();
    vcltest::WindowManagerSetsState(window, wsMinimized);
    ASSERT_TRUE(vcltest::IsMinimized(window));

    // The same user action as before, now met by a window that exists but is minimised; it must
    // restore that window.
    o.open();
    vcltest::ProcessEvents();
    EXPECT_FALSE(vcltest::IsMinimized(window));
    EXPECT_TRUE(vcltest::IsShowing(window));
    EXPECT_EQ(window->WindowState(), designed);
    EXPECT_TRUE(vcltest::WaitUntil([&] { return vcltest::IsActiveWindow(window); }))
        << "in front, the keys go to it";
    // For the windows opened from the notice menu, this checks that bringing them back has not
    // closed the menu behind them.
    EXPECT_TRUE(vcltest::IsShowing(OKBottomDlg));
    EXPECT_TRUE(errors_.empty());
}

INSTANTIATE_TEST_SUITE_P(Openers, MinimisedWindow, ::testing::ValuesIn(kOpeners),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
