// Close requests from the window manager while the screen is locked, and without the lock.
// Each case starts from a program that has not ended (the fixture's teardown clears an end),
// so they run in any order.

#include "form1_fixture.h"

namespace {

class LockedClose : public BoardFixture {
public:
    void SetUp() override {
        BoardFixture::SetUp();
        ASSERT_FALSE(Application->Terminated()) << "an earlier case's end outlived its teardown";
    }

    void StartLocked() {
        StoreBeforeStart({}, PasswordStoredForm("Himitsu1"));
        Start();
    }
};

TEST_F(LockedClose, LockWindowIgnoresACloseRequest) {
    StartLocked();
    AwayAndBack(1);
    ASSERT_TRUE(vcltest::IsShowing(Form2));
    vcltest::RequestClose(Form2);
    vcltest::ProcessEvents();
    EXPECT_TRUE(vcltest::IsShowing(Form2));
    EXPECT_FALSE(Form1->Visible());
    EXPECT_FALSE(Application->Terminated());
}

TEST_F(LockedClose, BoardBehindTheLockWindowDoesNotEndTheProgram) {
    StartLocked();
    AwayAndBack(1);
    vcltest::RequestClose(Form1);
    vcltest::ProcessEvents();
    EXPECT_FALSE(Application->Terminated());
    EXPECT_TRUE(vcltest::IsShowing(Form2));
}

TEST_F(LockedClose, AwayDisplayUnderTheLockDoesNotEndTheProgram) {
    StartLocked();
    Form1->BitBtn1->Click();
    Form1->Timer1Timer(nullptr);
    vcltest::ProcessEvents();
    vcltest::RequestClose(Form1);
    vcltest::ProcessEvents();
    EXPECT_FALSE(Application->Terminated());
    EXPECT_TRUE(vcltest::IsShowing(Form1));
    EXPECT_EQ(Form1->Panel1->Color(), clBlack);

    // Over the lock window after CANCEL as well.
    ClickBlack();
    vcltest::Click(Form2->BitBtn2);
    ASSERT_TRUE(vcltest::WaitUntil([] { return vcltest::IsShowing(Form1); }));
    vcltest::RequestClose(Form1);
    vcltest::ProcessEvents();
    EXPECT_FALSE(Application->Terminated());
}

// Without a password there is no lock: closing the away display ends the program.
TEST_F(LockedClose, AwayDisplayWithoutAPasswordEndsTheProgram) {
    StoreBeforeStart({});
    Start();
    Form1->BitBtn1->Click();
    Form1->Timer1Timer(nullptr);
    vcltest::ProcessEvents();
    vcltest::RequestClose(Form1);
    vcltest::ProcessEvents();
    EXPECT_TRUE(Application->Terminated());
}

} // namespace
