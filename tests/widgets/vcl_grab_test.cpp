// The layer's hold on the keyboard and the pointer, the forms' hold rules, and window states
// that follow the window manager.

#include "vcl_fixture.h"

namespace {

// Adds a log of the hold's states to the fixture. InputGrab is what the form asks for and
// InputGrabState what came of it, so the tests check the two separately.
class GrabTest : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        form->OnInputGrabChange = [this](TObject*) { changes.push_back(form->InputGrabState()); };
    }
    void TearDown() override {
        // SetGrabsGranted replaces the platform's answer for the whole program. It is undone here
        // because a test that never calls it, such as the one for the offscreen platform, relies
        // on the real answer.
        vcltest::UsePlatformGrabs();
        LayerTest::TearDown();
    }
    bool Holds() const { return form->InputGrabState() == igsHeld; }

    // The state after each change, in order. Comparing the whole list also catches a state told
    // twice or one that should not be told at all.
    std::vector<TInputGrabState> changes;
};

TEST_F(GrabTest, HeldWhileVisibleAndEndedByHiding) {
    vcltest::SetGrabsGranted(true);
    // The request is stored while the form is hidden, and the state stays igsNone until a window
    // exists to take the hold.
    form->SetInputGrab(true);
    EXPECT_TRUE(form->InputGrab());
    EXPECT_EQ(form->InputGrabState(), igsNone) << "hidden: asked for at the next show";
    ShowForm();
    ASSERT_TRUE(vcltest::WaitUntil([this] { return Holds(); }));
    EXPECT_EQ(changes, std::vector<TInputGrabState>{igsHeld}) << "asking for it is not told";

    form->Hide();
    EXPECT_FALSE(form->InputGrab()) << "hiding ends the hold";
    EXPECT_EQ(form->InputGrabState(), igsNone);
    EXPECT_EQ(changes, (std::vector<TInputGrabState>{igsHeld, igsNone})) << "the end is told";
    ShowForm();
    // Gives a hold taken up again by mistake the time to appear before the state is checked.
    vcltest::ProcessEvents(50);
    EXPECT_EQ(form->InputGrabState(), igsNone) << "not taken up again by itself";

    form->SetInputGrab(true);
    ASSERT_TRUE(vcltest::WaitUntil([this] { return Holds(); }));
    form->SetInputGrab(false);
    EXPECT_EQ(form->InputGrabState(), igsNone);
    EXPECT_TRUE(vcltest::IsShowing(form)) << "released on request, still visible";
    EXPECT_EQ(changes, (std::vector<TInputGrabState>{igsHeld, igsNone, igsHeld, igsNone}));
}

TEST_F(GrabTest, RefusedForASecondThenFailedAndStillTried) {
    vcltest::SetGrabsGranted(false);
    ShowForm();
    form->SetInputGrab(true);
    // Waits for the end of trying rather than for igsFailed itself, so a wrong outcome shows at
    // once. The limit of 5000 leaves ample room for the second that passes before failure.
    ASSERT_TRUE(vcltest::WaitUntil([this] { return form->InputGrabState() != igsTrying; }, 5000));
    EXPECT_EQ(form->InputGrabState(), igsFailed);
    EXPECT_EQ(changes, std::vector<TInputGrabState>{igsFailed});
    // The request is not repeated: it is still on after the failure, so the next try succeeds by
    // itself and the state goes straight from igsFailed to igsHeld.
    vcltest::SetGrabsGranted(true);
    ASSERT_TRUE(vcltest::WaitUntil([this] { return Holds(); }, 5000));
    EXPECT_EQ(changes, (std::vector<TInputGrabState>{igsFailed, igsHeld}));
}

TEST_F(GrabTest, TheOffscreenPlatformCannotGrab) {
    ShowForm();
    form->SetInputGrab(true);
    EXPECT_TRUE(vcltest::WaitUntil([this] { return form->InputGrabState() == igsFailed; }, 5000))
        << "a grab that the window system refuses is never reported as held";
}

TEST_F(GrabTest, EqualValuesCostNothing) {
    ShowForm();
    TForm* f = form;
    ExpectNoEffect({{"InputGrab off", [f] { f->SetInputGrab(f->InputGrab()); }}});
    vcltest::SetGrabsGranted(true);
    form->SetInputGrab(true);
    // Off and on are checked apart, because writing true again must not ask for the hold a second
    // time.
    ExpectNoEffect({{"InputGrab on", [f] { f->SetInputGrab(f->InputGrab()); }}});
}

// A rule is followed where a handler left things, whatever the handler changed.
TEST_F(GrabTest, TheHoldRuleIsFollowedOnceAHandlerHasRun) {
    vcltest::SetGrabsGranted(true);
    bool locked = false;
    form->HoldInputWhile([&] { return locked && form->Visible(); });
    auto* button = Make<TButton>(form, "Button1");
    button->SetBounds(10, 10, 80, 25);
    // The handler flips a plain variable that the form knows nothing about, so only running the
    // rule again after the handler can notice it. Two clicks take it from false to true and back.
    button->OnClick = [&](TObject*) { locked = !locked; };
    ShowForm();
    EXPECT_FALSE(form->InputGrab());
    vcltest::Click(button);
    EXPECT_TRUE(form->InputGrab());
    EXPECT_TRUE(vcltest::WaitUntil([this] { return Holds(); }));
    vcltest::Click(button);
    EXPECT_FALSE(form->InputGrab());
    EXPECT_EQ(form->InputGrabState(), igsNone);
}

// Before every map, with the form counted as visible and its window not yet on screen: a hold
// the rule decides there is asked for by that very show.
TEST_F(GrabTest, TheHoldRuleIsFollowedBeforeEachMap) {
    struct Seen {
        bool visible, showing;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    vcltest::SetGrabsGranted(true);
    form->HoldInputWhile([&] {
        // The rule may also run while the form is hidden; those runs are left out, so the first
        // entry is the first run with the form counted as visible.
        if (form->Visible())
            seen.push_back({true, vcltest::IsShowing(form)});
        return form->Visible();
    });
    ShowForm();
    ASSERT_FALSE(seen.empty());
    // Visible but not yet showing: the rule ran between the two. An entry of true, true would mean
    // that the window came up before the hold was decided.
    EXPECT_EQ(seen.front(), (Seen{true, false}));
    EXPECT_TRUE(form->InputGrab());
    EXPECT_TRUE(vcltest::WaitUntil([this] { return Holds(); }));
    form->Hide();
    // Emptied so that the first entry belongs to the second show; the rule has to run before each
    // map, not just the first.
    seen.clear();
    form->Show();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), (Seen{true, false}));
    EXPECT_TRUE(vcltest::WaitUntil([this] { return Holds(); }));
}

// Shown or hidden outside any handler (the first show, the close box): each form's rule is
// followed at the next turn of the event loop.
TEST_F(GrabTest, EachFormFollowsItsRuleAfterChangesOutsideHandlers) {
    auto* other = new TForm(nullptr);
    // The two rules exclude each other, so showing the other form takes the hold from this one
    // although nothing on this one changed.
    form->HoldInputWhile([&] { return form->Visible() && !other->Visible(); });
    other->HoldInputWhile([&] { return other->Visible(); });
    ShowForm();
    EXPECT_TRUE(form->InputGrab());
    EXPECT_FALSE(other->InputGrab());
    other->Show();
    // No handler runs here whose end could trigger the rules, so the event loop has to turn before
    // the result can be read.
    vcltest::ProcessEvents();
    EXPECT_FALSE(form->InputGrab());
    EXPECT_TRUE(other->InputGrab());
    other->Hide();
    vcltest::ProcessEvents();
    EXPECT_TRUE(form->InputGrab());
    EXPECT_FALSE(other->InputGrab());
    delete other;
}

TEST_F(GrabTest, ARuleThatThrowsIsReportedAndLeavesTheHoldAsItWas) {
    ShowForm();
    form->SetInputGrab(true);
    // The rule runs as soon as it is given, so the error is there without any event processing.
    // Its result never arrives, and the hold asked for above stays on.
    form->HoldInputWhile([]() -> bool { throw Exception("規則の誤り"); });
    EXPECT_EQ(errors, std::vector<std::string>{"規則の誤り"});
    EXPECT_TRUE(form->InputGrab());
}

TEST_F(GrabTest, WindowStateFollowsTheWindowManager) {
    form->SetBorderStyle(bsSizeable);
    ShowForm();
    // The change comes from outside, and WindowState has to take it over. If it stayed at
    // wsNormal, setting wsNormal below would count as an equal value and leave the window
    // minimized.
    vcltest::WindowManagerSetsState(form, wsMinimized);
    EXPECT_EQ(form->WindowState(), wsMinimized);
    EXPECT_TRUE(vcltest::IsMinimized(form));
    form->SetWindowState(wsNormal); // not an equal value now: the window comes back
    vcltest::ProcessEvents();
    EXPECT_FALSE(vcltest::IsMinimized(form));

    vcltest::WindowManagerSetsState(form, wsMaximized);
    EXPECT_EQ(form->WindowState(), wsMaximized);
    EXPECT_TRUE(vcltest::IsMaximized(form));
    form->SetWindowState(wsNormal);
    vcltest::ProcessEvents();
    EXPECT_FALSE(vcltest::IsMaximized(form));
    vcltest::WindowManagerSetsState(form, wsNormal);
    EXPECT_EQ(form->WindowState(), wsNormal);
}

} // namespace

// One form hands over to another inside a handler: the program's hold goes on without a
// break, with the screens covered, and ends only when no rule asks for it any more.
TEST_F(GrabTest, AHandOverInsideAHandlerKeepsTheHoldAndTheCovers) {
    vcltest::SetGrabsGranted(true);
    auto other = std::make_unique<TForm>(nullptr);
    other->SetBounds(60, 50, 200, 100);
    std::vector<bool> holdingAtOthersMap;
    form->HoldInputWhile([this] { return form->Visible(); });
    other->HoldInputWhile([&] {
        // Records whether the hold is on just in the gap where the other form counts as visible
        // but its window is not up yet; runs at other times are ignored.
        if (other->Visible() && !vcltest::IsShowing(other.get()))
            holdingAtOthersMap.push_back(vcltest::HoldPeriod());
        return other->Visible();
    });
    auto* button = Make<TButton>(form, "Button1");
    button->SetBounds(10, 10, 80, 25);
    button->OnClick = [&](TObject*) {
        // Between these two calls neither form is visible, so no rule would ask for the hold.
        // Rules are followed once the handler has run, when the other form already asks for it,
        // and the gap is never seen.
        form->Hide();
        other->Show();
    };
    ShowForm();
    ASSERT_TRUE(vcltest::WaitUntil([this] { return Holds(); }));
    EXPECT_TRUE(vcltest::HoldPeriod());
    EXPECT_EQ(vcltest::CoverCount(), 1) << "the offscreen platform's one screen";

    vcltest::Click(button);
    EXPECT_EQ(holdingAtOthersMap, std::vector<bool>{true}) << "held when the other maps";
    EXPECT_TRUE(vcltest::HoldPeriod());
    // Read directly after the click, without waiting: the other form takes over the hold in place
    // instead of asking for a new one.
    EXPECT_EQ(other->InputGrabState(), igsHeld) << "the other finds the hold in place";
    EXPECT_EQ(vcltest::CoverCount(), 1);

    other->Hide();
    // Hidden outside a handler, so the end of the hold comes with a later turn of the event loop
    // and has to be waited for.
    ASSERT_TRUE(vcltest::WaitUntil([] { return !vcltest::HoldPeriod(); }));
    EXPECT_EQ(vcltest::CoverCount(), 0) << "the covers go with the hold";
    // Destroyed here because its rule refers to the list above, which was declared after the form
    // and would otherwise go before it.
    other.reset();
}
