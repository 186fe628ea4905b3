// The lock holds the keyboard and the pointer: which window asks for them at each step of the
// lock, when they are let go, and what the lock window says when they cannot be had.

#include "form1_fixture.h"

namespace {

constexpr const char* kNotLocked = "キーボードとマウスを占有できません。画面はロックされていません";

class LockHold : public BoardFixture {
public:
    void TearDown() override {
        vcltest::UsePlatformGrabs();
        BoardFixture::TearDown();
    }

    void StartLocked() {
        StoreBeforeStart({{"Data2-A", "総務部"}}, PasswordStoredForm("Himitsu1"));
        Start();
    }
    // What the windows ask for once the handlers have run: Form1's hold, Form2's hold.
    static std::pair<bool, bool> Holds() {
        vcltest::ProcessEvents();
        return {Form1->InputGrab(), Form2->InputGrab()};
    }
    static void FirstTick() {
        Form1->Timer1Timer(nullptr);
        vcltest::ProcessEvents();
    }
    static void Enter(const String& typed) {
        vcltest::TypeText(Form2->Edit1, typed);
        vcltest::Click(Form2->BitBtn1);
    }
    static bool NoticeShowing() { return vcltest::IsShowing(Form2->Label2); }
};

using Holds = std::pair<bool, bool>;
const Holds kNone{false, false};
const Holds kBoard{true, false};
const Holds kLock{false, true};

TEST_F(LockHold, EachStepOfTheLockHoldsOnTheWindowInFrontAndTheBoardLetsGo) {
    vcltest::SetGrabsGranted(true);
    StartLocked();
    EXPECT_EQ(Holds(), kNone) << "the board at start";

    vcltest::Click(Form1->SlotButton(2));
    EXPECT_EQ(Holds(), kBoard) << "the click takes the hold, before the first tick";
    EXPECT_FALSE(Form1->Visible()) << "the away display is not drawn yet";
    FirstTick();
    EXPECT_EQ(Holds(), kBoard) << "the away display under the lock";

    ClickBlack();
    ASSERT_TRUE(vcltest::IsShowing(Form2));
    EXPECT_EQ(Holds(), kLock) << "the lock window up alone";
    EXPECT_EQ(Form2->InputGrabState(), igsHeld);
    EXPECT_FALSE(NoticeShowing());

    Enter("wrong");
    EXPECT_EQ(Holds(), kLock) << "a wrong entry keeps the lock";

    vcltest::Click(Form2->BitBtn2); // CANCEL: the lock window stays up until the tick
    EXPECT_EQ(Holds(), kLock);
    FirstTick();
    EXPECT_EQ(Holds(), kBoard) << "the away display over the lock window";

    ClickBlack();
    EXPECT_EQ(Holds(), kLock);
    Enter("Himitsu1");
    ASSERT_TRUE(vcltest::IsShowing(Form1));
    EXPECT_EQ(Holds(), kNone) << "the board shows: the user may use the desktop";
    EXPECT_EQ(Form1->InputGrabState(), igsNone);
    EXPECT_EQ(Form2->InputGrabState(), igsNone);
}

struct Case {
    const char* name;
    bool lockOn;
    bool clearedSinceStart;
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.name;
}

class LockHoldCases : public LockHold, public ::testing::WithParamInterface<Case> {};

// Without a lock the away display is a screen saver only; with the password cleared since start
// the return leaves the board up next to the lock window, and the user may use both.
TEST_P(LockHoldCases, NothingIsHeldWhereTheBoardCanBeReached) {
    const Case& c = GetParam();
    vcltest::SetGrabsGranted(true);
    if (c.lockOn)
        StartLocked();
    else
        Start();
    vcltest::Click(Form1->SlotButton(2));
    FirstTick();
    EXPECT_EQ(Holds(), c.lockOn ? kBoard : kNone);
    if (c.clearedSinceStart)
        Write(kPasswordSection, kPasswordKey, "");
    ClickBlack();
    ASSERT_TRUE(vcltest::IsShowing(Form1));
    EXPECT_EQ(vcltest::IsShowing(Form2), c.clearedSinceStart);
    EXPECT_EQ(Holds(), kNone);
    EXPECT_FALSE(NoticeShowing());
}

const Case kCases[] = {
    {"NoPassword", false, false},
    {"ClearedSinceStart", true, true},
};

INSTANTIATE_TEST_SUITE_P(Table, LockHoldCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return String(info.param.name); });

TEST_F(LockHold, ALockThatCannotHoldSaysSoUntilItHolds) {
    vcltest::SetGrabsGranted(false); // another client holds a grab
    StartLocked();
    AwayAndBack(2);
    ASSERT_TRUE(vcltest::IsShowing(Form2));
    EXPECT_TRUE(Form2->InputGrab());
    EXPECT_FALSE(NoticeShowing()) << "not while it is still waiting";
    ASSERT_TRUE(vcltest::WaitUntil(NoticeShowing, 5000));
    EXPECT_EQ(Form2->InputGrabState(), igsFailed);
    EXPECT_EQ(Form2->Label2->Caption(), kNotLocked);
    EXPECT_EQ(Form2->Label2->Font()->Color(), clYellow);
    EXPECT_EQ(vcltest::PixelAt(Form2->Label2, 0, 0), 0x000000u) << "on the lock window's black";
    const int area = Form2->Label2->Width() * Form2->Label2->Height();
    const int dark = vcltest::DarkPixels(Form2->Label2);
    EXPECT_GT(dark, area / 2) << "black around the text";
    EXPECT_LT(dark, area - 200) << "the text drawn";

    // The other client lets go: the lock takes the grab and the notice goes.
    vcltest::SetGrabsGranted(true);
    EXPECT_TRUE(vcltest::WaitUntil([] { return Form2->InputGrabState() == igsHeld; }, 5000));
    EXPECT_FALSE(NoticeShowing());

    // The entry and the buttons work as ever under the grab.
    Enter("Himitsu1");
    EXPECT_TRUE(vcltest::IsShowing(Form1));
    EXPECT_FALSE(Form2->Visible());
}

TEST_F(LockHold, TheNoticeIsGoneWhenTheLockWindowShowsAgain) {
    vcltest::SetGrabsGranted(false);
    StartLocked();
    AwayAndBack(2);
    ASSERT_TRUE(vcltest::WaitUntil(NoticeShowing, 5000));
    vcltest::Click(Form2->BitBtn2); // CANCEL
    FirstTick();
    EXPECT_FALSE(NoticeShowing()) << "the lock window is not up alone";
    vcltest::SetGrabsGranted(true);
    ClickBlack();
    EXPECT_TRUE(vcltest::WaitUntil([] { return Form2->InputGrabState() == igsHeld; }));
    EXPECT_FALSE(NoticeShowing());
}

} // namespace
