// A window the user minimised through the window manager comes back when the program shows it
// again.

#include "vcl_fixture.h"

namespace {

// StayOnTop and StyleChangedToStayOnTop end in the same SetFormStyle call and differ only in the
// start: for the first the form already has that style, so an equal value is set again; for the
// second it is a real change.
enum class Again { Show, StayOnTop, HideAndShow, StyleChangedToStayOnTop };

struct RestoreCase {
    const char* name;
    TWindowState before;
    Again again;
};

// GoogleTest prints a failing case's parameter through this operator; without it the message would
// show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const RestoreCase& c) {
    return os << c.name;
}

class MinimizedByTheUser : public LayerTest, public ::testing::WithParamInterface<RestoreCase> {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        edit = Make<TEdit>(form, "Edit1");
        edit->SetBounds(10, 10, 150, 24);
        other = Make<TForm>(nullptr, "Other");
    }
    void TearDown() override {
        delete other;
        LayerTest::TearDown();
    }
    TEdit* edit = nullptr;
    TForm* other = nullptr;
};

TEST_P(MinimizedByTheUser, ComesBackInFrontAsItWas) {
    const RestoreCase& c = GetParam();
    if (c.again != Again::StyleChangedToStayOnTop)
        form->SetFormStyle(fsStayOnTop);
    form->SetWindowState(c.before);
    ShowForm();
    other->SetBounds(60, 60, 200, 150);
    // Minimised from outside, not through SetWindowState. The last test sets wsMinimized itself,
    // and there the same setters must leave the window minimised.
    vcltest::WindowManagerSetsState(form, wsMinimized);
    other->Show(); // the user works in another window meanwhile
    vcltest::ProcessEvents();
    // Without this, the later check that the window is no longer minimised could pass with nothing
    // having been restored.
    ASSERT_TRUE(vcltest::IsMinimized(form));
    EXPECT_EQ(form->WindowState(), wsMinimized) << "the component follows the window system";

    switch (c.again) {
    case Again::Show:
        form->SetVisible(true);
        break;
    case Again::StayOnTop:
        form->SetFormStyle(fsStayOnTop);
        break;
    case Again::HideAndShow:
        form->Hide();
        form->Show();
        break;
    case Again::StyleChangedToStayOnTop:
        form->SetFormStyle(fsStayOnTop);
        break;
    }
    vcltest::ProcessEvents();
    EXPECT_FALSE(vcltest::IsMinimized(form));
    EXPECT_TRUE(vcltest::IsShowing(form));
    // The earlier state has to survive the minimising: VisibleSetAgainMaximized goes from
    // wsMaximized to wsMinimized and back to wsMaximized, not to wsNormal.
    EXPECT_EQ(form->WindowState(), c.before);
    EXPECT_EQ(vcltest::IsMaximized(form), c.before == wsMaximized);
    // The other form was shown in between, and focus may return only some time after the show,
    // hence the wait.
    EXPECT_TRUE(vcltest::WaitUntil([&] { return vcltest::HasFocus(edit); }))
        << "the window is active again, its control focused";
}

const RestoreCase kRestores[] = {
    {"VisibleSetAgain", wsNormal, Again::Show},
    {"VisibleSetAgainMaximized", wsMaximized, Again::Show},
    {"StayOnTopSetAgain", wsNormal, Again::StayOnTop},
    {"HiddenAndShown", wsNormal, Again::HideAndShow},
    {"HiddenAndShownMaximized", wsMaximized, Again::HideAndShow},
    {"StyleChangedToStayOnTop", wsNormal, Again::StyleChangedToStayOnTop},
};

INSTANTIATE_TEST_SUITE_P(Openings, MinimizedByTheUser, ::testing::ValuesIn(kRestores),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayerTest, AWindowTheProgramMinimisedStaysSoAndAShowingOneCostsNothing) {
    form->SetFormStyle(fsStayOnTop);
    ShowForm();
    // The form is showing and already has both values, so setting them again must change nothing.
    ExpectNoEffect({{"Visible", [this] { form->SetVisible(true); }},
                    {"FormStyle", [this] { form->SetFormStyle(fsStayOnTop); }}});

    form->SetWindowState(wsMinimized);
    vcltest::ProcessEvents();
    ASSERT_TRUE(vcltest::IsMinimized(form));
    form->SetVisible(true);
    form->SetFormStyle(fsStayOnTop);
    vcltest::ProcessEvents();
    EXPECT_TRUE(vcltest::IsMinimized(form)) << "the program's own choice";
    EXPECT_EQ(form->WindowState(), wsMinimized);
}

} // namespace
