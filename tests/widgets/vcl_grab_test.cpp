// The layer's hold on the keyboard and the pointer, its visibility notice, and window states
// that follow the window manager.

#include "vcl_fixture.h"

namespace {

class GrabTest : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        form->OnInputGrabChange = [this](TObject*) { changes.push_back(form->InputGrabState()); };
    }
    void TearDown() override {
        vcltest::UsePlatformGrabs();
        Application->OnFormVisibilityChange = nullptr;
        Application->OnFormMapping = nullptr;
        LayerTest::TearDown();
    }
    bool Holds() const { return form->InputGrabState() == igsHeld; }

    std::vector<TInputGrabState> changes;
};

TEST_F(GrabTest, HeldWhileVisibleAndEndedByHiding) {
    vcltest::SetGrabsGranted(true);
    form->SetInputGrab(true);
    EXPECT_TRUE(form->InputGrab());
    EXPECT_EQ(form->InputGrabState(), igsNone) << "hidden: asked for at the next show";
    ShowForm();
    ASSERT_TRUE(vcltest::WaitUntil([this] { return Holds(); }));
    EXPECT_EQ(changes, std::vector<TInputGrabState>{igsHeld});

    form->Hide();
    EXPECT_FALSE(form->InputGrab()) << "hiding ends the hold";
    EXPECT_EQ(form->InputGrabState(), igsNone);
    ShowForm();
    vcltest::ProcessEvents(50);
    EXPECT_EQ(form->InputGrabState(), igsNone) << "not taken up again by itself";

    form->SetInputGrab(true);
    ASSERT_TRUE(vcltest::WaitUntil([this] { return Holds(); }));
    form->SetInputGrab(false);
    EXPECT_EQ(form->InputGrabState(), igsNone);
    EXPECT_TRUE(vcltest::IsShowing(form)) << "released on request, still visible";
    EXPECT_EQ(changes, (std::vector<TInputGrabState>{igsHeld, igsHeld}))
        << "no event for what code set";
}

TEST_F(GrabTest, RefusedForASecondThenFailedAndStillTried) {
    vcltest::SetGrabsGranted(false);
    ShowForm();
    form->SetInputGrab(true);
    ASSERT_TRUE(vcltest::WaitUntil([this] { return form->InputGrabState() != igsTrying; }, 5000));
    EXPECT_EQ(form->InputGrabState(), igsFailed);
    EXPECT_EQ(changes, std::vector<TInputGrabState>{igsFailed});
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
    ExpectNoEffect({{"InputGrab on", [f] { f->SetInputGrab(f->InputGrab()); }}});
}

// Once per handler, after it has run: the steps in between are not seen.
TEST_F(GrabTest, VisibilityChangesAreToldOnceTheHandlerHasRun) {
    auto* other = new TForm(nullptr);
    std::vector<std::pair<bool, bool>> seen;
    Application->OnFormVisibilityChange = [&](TObject*) {
        seen.push_back({form->Visible(), other->Visible()});
    };
    auto* button = Make<TButton>(form, "Button1");
    button->SetBounds(10, 10, 80, 25);
    button->OnClick = [&](TObject*) {
        other->Show();
        form->Hide();
        other->Hide();
        form->Show();
        other->Show();
    };
    ShowForm(); // outside a handler: told at the next turn of the event loop
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{true, false}}));
    vcltest::Click(button);
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{true, false}, {true, true}}));
    vcltest::ProcessEvents();
    EXPECT_EQ(seen.size(), 2u);
    vcltest::Click(button); // shows and hides again, ends where it was: told all the same
    EXPECT_EQ(seen.size(), 3u);
    delete other;
}

// Before every map, with the form counted as visible and its window not yet on screen: a hold
// decided there is asked for by that very show.
TEST_F(GrabTest, MappingIsToldBeforeEachMap) {
    struct Seen {
        TObject* sender;
        bool visible, showing;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    vcltest::SetGrabsGranted(true);
    Application->OnFormMapping = [&](TObject* sender) {
        seen.push_back({sender, form->Visible(), vcltest::IsShowing(form)});
        form->SetInputGrab(true);
    };
    ShowForm();
    ASSERT_EQ(seen, (std::vector<Seen>{{form, true, false}}));
    EXPECT_TRUE(vcltest::WaitUntil([this] { return Holds(); }));
    form->Show();
    EXPECT_EQ(seen.size(), 1u) << "a window on screen does not map";
    form->SetBorderStyle(bsNone); // Qt hides the window to change its flags, and maps it again
    EXPECT_EQ(seen.size(), 2u);
    form->Hide();
    form->Show();
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen.back(), (Seen{form, true, false}));
}

TEST_F(GrabTest, WindowStateFollowsTheWindowManager) {
    form->SetBorderStyle(bsSizeable);
    ShowForm();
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
