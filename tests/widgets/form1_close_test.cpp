// Outside the lock, closing the main window ends the program, also with a password stored.

#include "form1_fixture.h"

namespace {

class Form1Close : public BoardFixture {};

TEST_F(Form1Close, BoardAfterTheRightPasswordEndsTheProgram) {
    StoreBeforeStart({}, PasswordStoredForm("Himitsu1"));
    Start();
    AwayAndBack(1);
    vcltest::TypeText(Form2->Edit1, "Himitsu1");
    vcltest::Click(Form2->BitBtn1);
    ASSERT_TRUE(vcltest::IsShowing(Form1));
    ASSERT_TRUE(LockOn);
    vcltest::RequestClose(Form1);
    vcltest::ProcessEvents();
    EXPECT_TRUE(Application->Terminated());
}

} // namespace
