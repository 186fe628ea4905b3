// Forms and the application object: outer measures, window styles and states, closing,
// the error display, Enter and Escape, and the cursor count and bell.

#include "vcl_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>

#include <memory>

namespace {

// The frame is 4 pixels at the left, right and bottom and 23 at the top. An outer size of 305 by
// 300 leaves 305 - 8 = 297 by 300 - 27 = 273, and the client area starts at 200 + 4 = 204 and 100
// + 23 = 123. Without a border the outer and client measures are the same.
TEST_F(LayerTest, OuterMeasuresMapToTheClientAreaWithFixedFrameMetrics) {
    struct Case {
        TFormBorderStyle border;
        int clientWidth, clientHeight, clientLeft, clientTop;
    };
    const Case cases[] = {
        {bsSingle, 297, 273, 204, 123},
        {bsSizeable, 297, 273, 204, 123},
        {bsDialog, 297, 273, 204, 123},
        {bsNone, 305, 300, 200, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.border);
        // Each case starts from a hidden form, so the client size is checked first from the
        // properties alone and then again on the window that ShowForm puts up.
        form->Hide();
        form->SetBorderStyle(c.border);
        form->SetBounds(200, 100, 305, 300);
        EXPECT_EQ(form->ClientWidth(), c.clientWidth);
        EXPECT_EQ(form->ClientHeight(), c.clientHeight);
        ShowForm();
        const vcltest::Rect client = vcltest::ClientGeometry(form);
        EXPECT_EQ(client.left, c.clientLeft);
        EXPECT_EQ(client.top, c.clientTop);
        EXPECT_EQ(client.width, c.clientWidth);
        EXPECT_EQ(client.height, c.clientHeight);
        // The outer corner stays at 200, 100 for every border; the frame moves the client area
        // inwards, not the window.
        EXPECT_EQ(vcltest::ScreenLeft(form), 200);
        EXPECT_EQ(vcltest::ScreenTop(form), 100);
    }
    form->SetBorderStyle(bsSingle);
    // The reverse direction: setting the client size grows the outer one by the same frame, 233 +
    // 8 = 241 and 126 + 27 = 153.
    form->SetClientWidth(233);
    form->SetClientHeight(126);
    EXPECT_EQ(form->Width(), 241);
    EXPECT_EQ(form->Height(), 153);
    EXPECT_EQ(vcltest::ClientGeometry(form).width, 233);
    EXPECT_EQ(vcltest::ClientGeometry(form).height, 126);
}

TEST_F(LayerTest, EqualValuesCostNothing) {
    form->SetCaption("モリバン");
    form->SetBorderStyle(bsSingle);
    auto* edit = Make<TEdit>(form, "Edit1");
    // With an active control set, the ActiveControl entry below writes back a real control and not
    // just null.
    form->SetActiveControl(edit);
    ShowForm();
    TForm* f = form;
    // The form must be on screen by now: the Show entry stands for showing a window that already
    // shows, which has to be as free of effects as an equal property.
    ExpectNoEffect(
        Join(WinSetters(f), {
                                {"Caption", [f] { f->SetCaption(f->Caption()); }},
                                {"FormStyle", [f] { f->SetFormStyle(f->FormStyle()); }},
                                {"WindowState", [f] { f->SetWindowState(f->WindowState()); }},
                                {"BorderStyle", [f] { f->SetBorderStyle(f->BorderStyle()); }},
                                {"BorderIcons", [f] { f->SetBorderIcons(f->BorderIcons()); }},
                                {"ActiveControl", [f] { f->SetActiveControl(f->ActiveControl()); }},
                                {"ClientWidth", [f] { f->SetClientWidth(f->ClientWidth()); }},
                                {"ClientHeight", [f] { f->SetClientHeight(f->ClientHeight()); }},
                                {"AutoScroll", [f] { f->SetAutoScroll(f->AutoScroll()); }},
                                {"Show", [f] { f->Show(); }},
                            }));
}

TEST_F(LayerTest, StylesSetWhileHiddenAreTakenAtTheNextShow) {
    form->SetBorderStyle(bsSingle);
    ShowForm();
    form->Hide();
    {
        // The watch lives only in this block, so it covers the state change alone and not the
        // style changes after it.
        vcltest::QtWatch qt;
        form->SetWindowState(wsMaximized);
        EXPECT_EQ(qt.Changes(), std::vector<String>{}) << "only recorded while hidden";
    }
    form->SetFormStyle(fsStayOnTop);
    form->SetBorderStyle(bsNone);
    EXPECT_FALSE(vcltest::IsShowing(form));
    ShowForm();
    EXPECT_TRUE(vcltest::IsMaximized(form));
    EXPECT_TRUE(vcltest::IsFrameless(form));
    EXPECT_TRUE(vcltest::IsStayOnTop(form));
    // No frame and the maximized state together make the client area equal to the screen, with no
    // inset of 4 and 23.
    const vcltest::Rect screen = vcltest::ScreenGeometry();
    const vcltest::Rect client = vcltest::ClientGeometry(form);
    EXPECT_EQ(client.left, screen.left) << "borderless and maximized covers the whole screen";
    EXPECT_EQ(client.top, screen.top);
    EXPECT_EQ(client.width, screen.width);
    EXPECT_EQ(client.height, screen.height);

    // Back to the normal window at its place, as the return from the away display does.
    form->Hide();
    // The normal place is given while the form is still borderless and maximized. After the next
    // show the frame counts again: left 200 + 4 = 204, width 305 - 8 = 297.
    form->SetBounds(200, 100, 305, 300);
    form->SetBorderStyle(bsSingle);
    form->SetWindowState(wsNormal);
    ShowForm();
    EXPECT_FALSE(vcltest::IsMaximized(form));
    EXPECT_FALSE(vcltest::IsFrameless(form));
    EXPECT_TRUE(vcltest::IsStayOnTop(form)) << "the style stays";
    EXPECT_EQ(vcltest::ClientGeometry(form).left, 204);
    EXPECT_EQ(vcltest::ClientGeometry(form).width, 297);
}

// Changing window flags makes Qt hide a top-level widget, so a visible form has to be shown again
// after each such change. The checks follow each step, since a later show could hide an earlier
// loss.
TEST_F(LayerTest, AVisibleWindowShowsAgainAfterItsFlagsChange) {
    ShowForm();
    form->SetFormStyle(fsStayOnTop);
    EXPECT_TRUE(vcltest::IsShowing(form));
    EXPECT_TRUE(vcltest::IsStayOnTop(form));
    form->SetBorderStyle(bsNone);
    EXPECT_TRUE(vcltest::IsShowing(form));
    EXPECT_TRUE(vcltest::IsFrameless(form));
    form->SetBorderIcons(biSystemMenu);
    form->SetWindowState(wsMaximized);
    EXPECT_TRUE(vcltest::IsShowing(form));
    EXPECT_TRUE(vcltest::IsMaximized(form));
    EXPECT_TRUE(form->Visible());
}

TEST_F(LayerTest, ScrollBarsOnlyForASizeableBorder) {
    auto* memo = Make<TMemo>(form, "Memo1");
    // The form is 400 by 300, so this memo overflows it both ways. Scroll bars then depend on the
    // border and AutoScroll alone, until the memo is made small at the end.
    memo->SetBounds(0, 0, 801, 833); // larger than the window
    form->SetBorderStyle(bsSizeable);
    ShowForm();
    EXPECT_TRUE(vcltest::ShowsScrollBars(form));
    form->SetAutoScroll(false);
    EXPECT_FALSE(vcltest::ShowsScrollBars(form));
    // AutoScroll goes back on before the border changes, so the missing scroll bars that follow
    // come from the single border and not from the property.
    form->SetAutoScroll(true);
    form->SetBorderStyle(bsSingle);
    EXPECT_FALSE(vcltest::ShowsScrollBars(form))
        << "automatic scrolling is off for a single border";
    form->SetBorderStyle(bsSizeable);
    memo->SetBounds(0, 0, 100, 100);
    EXPECT_FALSE(vcltest::ShowsScrollBars(form)) << "everything fits";
}

// The tab chain follows TabOrder also once the client area has gone into its scroll area,
// and after the window shows again.
TEST_F(LayerTest, TabChainFollowsTabOrderOnceTheFormScrolls) {
    // The single border keeps the form from scrolling at first; the change to a sizeable one later
    // moves the controls into the scroll area while the tab chain already exists.
    form->SetBorderStyle(bsSingle);
    auto* a = Make<TEdit>(form, "Edit1");
    auto* b = Make<TEdit>(form, "Edit2");
    auto* c = Make<TEdit>(form, "Edit3");
    a->SetTop(0);
    b->SetTop(30);
    c->SetTop(60);
    c->SetTabOrder(0);
    a->SetTabOrder(1);
    b->SetTabOrder(2);
    ShowForm();
    // Starts from the control with TabOrder 0 each time, so one run does not depend on where the
    // last left the focus. The expected walk is Edit3, Edit1, Edit2, for orders 0, 1, 2.
    const auto expectChain = [&](const char* when) {
        c->SetFocus();
        vcltest::PressKey(c, vcltest::KeyTab);
        EXPECT_EQ(vcltest::FocusedControl(), a) << when;
        vcltest::PressKey(a, vcltest::KeyTab);
        EXPECT_EQ(vcltest::FocusedControl(), b) << when;
    };
    expectChain("shown");
    form->SetBorderStyle(bsSizeable);
    // The bottom edge lies at 900 + 21 = 921, far below a form 300 high. Edit3 keeps TabOrder 0
    // although it is now the lowest control, so position must not decide the chain.
    c->SetBounds(0, 900, 120, 21); // beyond the window: the client area scrolls
    vcltest::ProcessEvents();
    ASSERT_TRUE(vcltest::ShowsScrollBars(form));
    expectChain("scrolling");
    form->Hide();
    ShowForm();
    expectChain("shown again");
}

TEST_F(LayerTest, ActiveControlTakesTheFocusWhenTheWindowShows) {
    auto* first = Make<TEdit>(form, "Edit1");
    auto* second = Make<TEdit>(form, "Edit2");
    second->SetTop(40);
    // The second field is chosen because the first would get the focus by default; the test could
    // not tell the two apart otherwise.
    form->SetActiveControl(second);
    ShowForm();
    EXPECT_TRUE(vcltest::WaitUntil([&] { return vcltest::HasFocus(second); }));
    vcltest::Click(first);
    EXPECT_EQ(form->ActiveControl(), first) << "follows the user's focus";
    form->SetActiveControl(second);
    EXPECT_TRUE(vcltest::HasFocus(second));
    second->Hide();
    EXPECT_EQ(form->ActiveControl(), nullptr) << "a hidden control is no longer active";
    form->Hide();
    // The field is visible again before the form shows, yet it does not become active again:
    // hiding it cleared ActiveControl, and nothing remembers the earlier choice.
    second->Show();
    ShowForm();
    EXPECT_EQ(form->ActiveControl(), first) << "shown without one, the first tab stop";
    EXPECT_TRUE(vcltest::WaitUntil([&] { return vcltest::HasFocus(first); }));
}

// A window never shown costs no widgets: what is set on its controls waits in them, and all
// of them get their widgets, in order, once the window shows or one of them is needed.
TEST_F(LayerTest, ControlsOfAWindowNotYetShownGetTheirWidgetsWhenFirstNeeded) {
    form->SetAutoScroll(false);
    // Starts before the first control is made, so creation is watched as well as the setters. The
    // pointer lets the watch be replaced and ended at chosen points.
    auto qt = std::make_unique<vcltest::QtWatch>();
    auto* panel = Make<TPanel>(form, "Panel1");
    panel->SetBounds(0, 0, 300, 200);
    panel->SetColor(clYellow);
    auto* label = Make<TLabel>(panel, "Label1");
    // Width and height are 0 here, so the sizes checked below come from measuring the caption: a
    // font height of 20 gives a height of 20, and four wide characters must take more than 3 * 15
    // = 45 pixels.
    label->SetBounds(10, 10, 0, 0);
    label->Font()->SetHeight(20);
    label->SetCaption("■■■■");
    auto* second = Make<TEdit>(panel, "Edit2");
    second->SetBounds(10, 80, 120, 21);
    second->SetText("二つ目");
    second->SetPasswordChar('*');
    // Edit2 is made first but has TabOrder 1, and Edit1 made after it has 0, so a chain built in
    // creation order fails the Tab check at the end.
    second->SetTabOrder(1);
    auto* first = Make<TEdit>(panel, "Edit1");
    first->SetBounds(10, 50, 120, 21);
    first->SetTabOrder(0);
    auto* button = Make<TButton>(panel, "Button1");
    button->SetBounds(150, 50, 75, 25);
    button->SetCaption("登録");
    int clicks = 0;
    button->OnClick = [&clicks](TObject*) { ++clicks; };
    auto* memo = Make<TMemo>(form, "Memo1");
    memo->SetBounds(10, 110, 200, 60);
    memo->Lines()->SetText("一行目\r\n二行目");
    EXPECT_EQ(label->Height(), 20) << "measured without a widget";
    EXPECT_GT(label->Width(), 3 * 15);
    EXPECT_EQ(second->Text(), "二つ目");
    EXPECT_EQ(memo->Lines()->Strings(1), "二行目") << "lines are broken without an editor";
    EXPECT_EQ(qt->Changes(), std::vector<String>{}) << "nothing reaches Qt before it is needed";

    // A new watch, so what it sees can only come from the request below. Asking for the label
    // alone is enough to start the making of widgets.
    qt = std::make_unique<vcltest::QtWatch>();
    label->Widget();
    EXPECT_NE(qt->Changes(), std::vector<String>{}) << "asked for, the widgets are made";
    qt.reset();
    ShowForm();
    // The password character recorded before there was a widget arrives with it: three characters
    // of text show as three stars, while Text gave the real characters above.
    EXPECT_EQ(vcltest::DisplayedText(second), "***");
    EXPECT_GT(vcltest::DarkPixels(label), 20 * 20) << "drawn on the panel";
    // The point 280, 180 lies inside the 300 by 200 panel and clear of its controls and of the
    // memo, which ends at x 210, so the pixel is the panel's own yellow.
    EXPECT_EQ(vcltest::PixelAt(panel, 280, 180), 0xFFFF00u);
    vcltest::Click(button);
    EXPECT_EQ(clicks, 1);
    first->SetFocus();
    vcltest::PressKey(first, vcltest::KeyTab);
    EXPECT_EQ(vcltest::FocusedControl(), second) << "the tab chain follows TabOrder";
}

TEST_F(LayerTest, CloseBoxHidesAWindowThatIsNotTheMainWindow) {
    bool allow = false;
    int asked = 0;
    // The handler reads allow by reference, so one handler first refuses and then permits. The
    // count shows that the refusal came from a query that really ran.
    form->OnCloseQuery = [&](TObject*, bool& canClose) {
        ++asked;
        canClose = allow;
    };
    ShowForm();
    vcltest::RequestClose(form);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(form->Visible()) << "the close query refused";
    EXPECT_TRUE(vcltest::IsShowing(form));
    allow = true;
    vcltest::RequestClose(form);
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(vcltest::IsShowing(form));
    // Closing this form must not end the program: it was made with new and not through CreateForm,
    // so it is not the main form.
    EXPECT_FALSE(Application->Terminated());
    ShowForm();
    EXPECT_TRUE(vcltest::IsShowing(form)) << "and shows again when told";
}

// A form whose OnCreate can be made to fail. The switch is static because CreateForm builds the
// object itself, and a test has no instance to set it on before OnCreate runs. The created flag is
// set ahead of the throw, so a failed run still shows that the handler was entered.
class MainForm : public TForm {
public:
    explicit MainForm(TComponent* owner) : TForm(owner) {
        SetName("MainForm");
        OnCreate = [this](TObject*) {
            created = true;
            if (failOnCreate)
                throw Exception("MORIVAN.ini に書き込めません");
        };
    }
    bool created = false;
    static inline bool failOnCreate = false;
};

// CreateForm takes this by reference and stores the new form in it.
MainForm* mainForm = nullptr;

TEST_F(LayerTest, ClosingTheMainWindowEndsTheProgram) {
    Application->CreateForm(mainForm);
    ASSERT_EQ(Application->MainForm(), mainForm);
    EXPECT_TRUE(mainForm->created);
    mainForm->Show();
    // The fixture's form is on screen too, so the test shows that closing the main window ends the
    // program even while another window is visible.
    ShowForm();
    vcltest::RequestClose(mainForm);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(mainForm->Visible());
    // Destroying the forms also clears the terminated mark. The Application is shared, so a mark
    // left set would carry over into the tests that follow.
    Application->DestroyForms();
    EXPECT_EQ(Application->MainForm(), nullptr);
    EXPECT_FALSE(Application->Terminated());
}

TEST_F(LayerTest, AnExceptionFromAHandlerReachesOnExceptionAndTheProgramGoesOn) {
    auto* button = Make<TButton>(form, "Button1");
    int clicks = 0;
    button->OnClick = [&](TObject*) {
        ++clicks;
        throw Exception("MORIVAN.ini に書き込めません");
    };
    ShowForm();
    // Two clicks, because the second proves that the first exception neither ended event handling
    // nor disabled the button. Each one leaves its own entry in errors.
    vcltest::Click(button);
    vcltest::Click(button);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(errors, (std::vector<String>{"MORIVAN.ini に書き込めません",
                                           "MORIVAN.ini に書き込めません"}));

    // OnCreate runs the same way, after the reference is stored.
    errors.clear();
    MainForm::failOnCreate = true;
    Application->CreateForm(mainForm);
    // Cleared right after the call, since a static switch left on would make every later MainForm
    // fail.
    MainForm::failOnCreate = false;
    EXPECT_NE(mainForm, nullptr);
    EXPECT_TRUE(mainForm->created);
    EXPECT_EQ(errors, (std::vector<String>{"MORIVAN.ini に書き込めません"}));
}

TEST_F(LayerTest, EnterAndEscapeClickTheirButtonsOnlyWhileThoseCanBeClicked) {
    auto* edit = Make<TEdit>(form, "Edit1");
    auto* ok = Make<TButton>(form, "OKBtn");
    auto* cancel = Make<TButton>(form, "CancelBtn");
    auto* memo = Make<TMemo>(form, "Memo1");
    ok->SetBounds(10, 40, 75, 25);
    cancel->SetBounds(100, 40, 75, 25);
    memo->SetBounds(10, 80, 200, 60);
    ok->SetDefault(true);
    cancel->SetCancel(true);
    int oks = 0, cancels = 0;
    ok->OnClick = [&](TObject*) { ++oks; };
    cancel->OnClick = [&](TObject*) { ++cancels; };
    ShowForm();

    // The keys go to the edit and not to the buttons, so a click can only come from the form
    // passing Enter to the default button and Escape to the cancel button.
    vcltest::PressKey(edit, vcltest::KeyEnter);
    vcltest::PressKey(edit, vcltest::KeyEscape);
    EXPECT_EQ(oks, 1);
    EXPECT_EQ(cancels, 1);

    // One button is hidden and the other disabled, so both ways of being unclickable are covered.
    // The counts must stay at 1.
    ok->Hide();
    cancel->SetEnabled(false);
    vcltest::PressKey(edit, vcltest::KeyEnter);
    vcltest::PressKey(edit, vcltest::KeyEscape);
    EXPECT_EQ(oks, 1) << "hidden";
    EXPECT_EQ(cancels, 1) << "disabled";

    ok->Show();
    // Emptied first to make the line count exact: one Enter in an empty memo gives 2 lines. The
    // same key with WantReturns off then goes on to the default button.
    memo->Lines()->SetText("");
    vcltest::PressKey(memo, vcltest::KeyEnter);
    EXPECT_EQ(oks, 1) << "the memo takes Enter as a new line";
    EXPECT_EQ(memo->Lines()->Count(), 2);
    memo->SetWantReturns(false);
    vcltest::PressKey(memo, vcltest::KeyEnter);
    EXPECT_EQ(oks, 2);
}

TEST(Cursor, HiddenWhileTheCountIsBelowZero) {
    // The count belongs to the whole program and not to a form, so the test sets it to 0 at the
    // start and again at the end.
    vcltest::ResetCursorDisplayCount();
    // ShowCursor returns the count after the change. Two hides need two shows: 0, -1, -2, -1, 0,
    // and the pointer is back at 0, not already at -1. The count may also rise above 0.
    EXPECT_EQ(ShowCursor(false), -1);
    EXPECT_TRUE(vcltest::PointerHidden());
    EXPECT_EQ(ShowCursor(false), -2);
    EXPECT_EQ(ShowCursor(true), -1);
    EXPECT_TRUE(vcltest::PointerHidden());
    EXPECT_EQ(ShowCursor(true), 0);
    EXPECT_FALSE(vcltest::PointerHidden());
    EXPECT_EQ(ShowCursor(true), 1);
    EXPECT_FALSE(vcltest::PointerHidden());
    vcltest::ResetCursorDisplayCount();
    EXPECT_EQ(vcltest::CursorDisplayCount(), 0);

    // Compared with the count read here, so beeps made earlier do not matter.
    const int beeps = vcltest::BeepCount();
    EXPECT_TRUE(MessageBeep(0));
    EXPECT_EQ(vcltest::BeepCount(), beeps + 1);
}

// --- Changes inside a handler ---

// Inside a handler a setter records; Qt sees the final state once, where the outermost
// handler ends, and a getter (or a read of the widget) has the new value meanwhile.
TEST_F(LayerTest, ChangesInsideAHandlerReachQtWhereTheOutermostHandlerEnds) {
    auto* panel = Make<TPanel>(form, "Panel1");
    panel->SetBounds(10, 10, 100, 50);
    auto* button = Make<TButton>(form, "Button1");
    button->SetBounds(10, 80, 80, 25);
    auto* label = Make<TLabel>(form, "Label1");
    label->SetBounds(10, 120, 80, 20);
    auto* memo = Make<TMemo>(form, "Memo1");
    memo->SetBounds(150, 10, 100, 60);
    ShowForm();
    // Live gives the widget as it stands, without applying what waits, so the handler can look at
    // Qt's old state through it. Widget would bring the changes forward and spoil those checks.
    auto* editor = static_cast<QTextEdit*>(memo->Live());
    ASSERT_NE(editor, nullptr);
    QWidget* p = panel->Live();
    QWidget* b = button->Live();
    const QColor before = p->palette().color(QPalette::Window);
    const TNotifyEvent inner = [&](TObject*) { panel->SetColor(clBlack); };
    // Set inside the handler and asserted after the click; without it, a handler that never ran
    // would skip its checks unnoticed.
    bool innerSeen = false;
    button->OnClick = [&](TObject*) {
        panel->SetBounds(20, 30, 120, 60);
        panel->SetVisible(false);
        button->SetVisible(false);
        button->SetVisible(true); // a show after a hide: the widget stays as it was
        label->SetCaption("新しい");
        button->SetCaption("押す");
        memo->SetReadOnly(true);
        form->SetCaption("窓");
        DispatchEvent(inner, panel); // a nested handler applies at the outermost end
        innerSeen = true;
        // From here Qt must still have the old state, place 10, 10 and size 100 by 50, while the
        // getters further down already give the new one.
        EXPECT_EQ(p->geometry(), QRect(10, 10, 100, 50));
        EXPECT_TRUE(p->isVisible());
        EXPECT_EQ(p->palette().color(QPalette::Window), before);
        EXPECT_EQ(static_cast<QLabel*>(label->Live())->text(), QString());
        EXPECT_EQ(static_cast<QPushButton*>(b)->text(), QString());
        EXPECT_FALSE(editor->isReadOnly());
        EXPECT_EQ(form->Live()->windowTitle(), QString());
        EXPECT_EQ(panel->Left(), 20);
        EXPECT_EQ(panel->Width(), 120);
        EXPECT_FALSE(panel->Visible());
        EXPECT_EQ(panel->Color(), clBlack);
        EXPECT_EQ(label->Caption(), "新しい");
    };
    vcltest::QtWatch qt;
    vcltest::Click(button);
    ASSERT_TRUE(innerSeen);
    // The click has returned, so the outermost handler is over and every recorded change has
    // arrived, including the colour set by the nested one.
    EXPECT_EQ(p->geometry(), QRect(20, 30, 120, 60));
    EXPECT_FALSE(p->isVisible());
    EXPECT_EQ(p->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(static_cast<QLabel*>(label->Live())->text(), QStringLiteral("新しい"));
    EXPECT_EQ(static_cast<QPushButton*>(b)->text(), QStringLiteral("押す"));
    EXPECT_TRUE(editor->isReadOnly());
    EXPECT_EQ(form->Live()->windowTitle(), QStringLiteral("窓"));
    // Hiding and showing the button within one handler cancel out, so no visible change of it may
    // be reported.
    for (const String& change : qt.Changes(false))
        EXPECT_EQ(change.find("Button1"), String::npos) << change;

    // A read of the widget inside a handler catches up first.
    button->OnClick = [&](TObject*) {
        // Widget is read while the handler still runs, and the move recorded just before must
        // already be in it.
        panel->SetLeft(5);
        EXPECT_EQ(panel->Widget()->x(), 5);
    };
    vcltest::Click(button);
    EXPECT_EQ(p->x(), 5);
    // Outside a handler a setter acts at once.
    panel->SetTop(7);
    EXPECT_EQ(p->y(), 7);
    panel->SetVisible(true);
    EXPECT_TRUE(p->isVisible());
}

// A read of a container's widget brings what waits inside it, wherever the waiting control
// lies: the containers count what waits inside them, and the count moves with the control.
TEST_F(LayerTest, ReadingAContainersWidgetBringsWhatWaitsInsideIt) {
    auto* outer = Make<TPanel>(form, "Panel1");
    outer->SetBounds(0, 0, 300, 200);
    auto* inner = Make<TPanel>(outer, "Panel2");
    inner->SetBounds(10, 10, 250, 100);
    auto* other = Make<TPanel>(form, "Panel3");
    other->SetBounds(0, 200, 300, 80);
    auto* label = Make<TLabel>(inner, "Label1");
    label->SetCaption("短い");
    ShowForm();
    QWidget* shown = label->Widget();
    const int before = shown->width();
    // A hidden label puts off measuring its new caption, which gives the test a change that waits
    // although no handler is running.
    label->Hide();
    label->SetCaption("ずっと長い見出しの文字列"); // measured once it is needed
    EXPECT_EQ(shown->width(), before);
    other->Widget();
    EXPECT_EQ(shown->width(), before) << "nothing waits in another container";
    // The label is inside Panel2 and that inside Panel1, so the read has to reach down two levels
    // to find it.
    outer->Widget();
    const int measured = shown->width();
    EXPECT_GT(measured, 2 * before) << "the size that waited two levels down";

    label->SetCaption("短い");
    // Moved while its new size still waits. Panel1 must then count nothing and Panel3 one more:
    // reading Panel1 leaves the long width, and reading Panel3 brings back the width of the short
    // caption.
    label->SetParent(other);
    outer->Widget();
    EXPECT_EQ(shown->width(), measured) << "the waiting control went with its count";
    other->Widget();
    EXPECT_EQ(shown->width(), before);
}

// A memo that waits for its show gets its editor in a handler's pass; the editor takes its
// place in the tab chain, not the end of it.
TEST_F(LayerTest, MemoShownInAHandlerTakesItsPlaceInTheTabChain) {
    auto* first = Make<TEdit>(form, "Edit1");
    first->SetBounds(10, 10, 120, 21);
    auto* memo = Make<TMemo>(form, "Memo1");
    memo->SetBounds(10, 40, 200, 60);
    // Hidden before the first show, so the editor is made late, after the fields on both sides of
    // it are already in the chain.
    memo->SetVisible(false);
    auto* last = Make<TEdit>(form, "Edit2");
    last->SetBounds(10, 110, 120, 21);
    auto* button = Make<TButton>(form, "Button1");
    button->SetBounds(10, 140, 80, 25);
    // Taken out of the tab stops, so the walk is just Edit1, Memo1, Edit2. An editor added at the
    // end of the chain would come after Edit2 and fail the first Tab.
    button->SetTabStop(false);
    ShowForm();
    ASSERT_FALSE(memo->HasWidget()) << "a hidden word-wrapping memo has no editor";
    button->OnClick = [&](TObject*) { memo->Show(); };
    vcltest::Click(button);
    ASSERT_TRUE(memo->HasWidget());
    first->SetFocus();
    vcltest::PressKey(first, vcltest::KeyTab);
    EXPECT_EQ(vcltest::FocusedControl(), memo);
    vcltest::PressKey(memo, vcltest::KeyTab);
    EXPECT_EQ(vcltest::FocusedControl(), last);
}

// A handler that fails still leaves Qt with what it recorded before the failure, as it does
// with the windows: the error is shown, then the changes apply.
TEST_F(LayerTest, WhatAFailingHandlerRecordedStillApplies) {
    auto* panel = Make<TPanel>(form, "Panel1");
    panel->SetBounds(10, 10, 100, 50);
    auto* button = Make<TButton>(form, "Button1");
    button->SetBounds(10, 80, 80, 25);
    ShowForm();
    button->OnClick = [&](TObject*) {
        // Both changes come before the throw, so they are on record when the handler fails. The
        // panel must end up red and 70 wide instead of 100, with the error reported once.
        panel->SetColor(clRed);
        panel->SetWidth(70);
        throw Exception("MORIVAN.ini に書き込めません");
    };
    vcltest::Click(button);
    EXPECT_EQ(errors, (std::vector<String>{"MORIVAN.ini に書き込めません"}));
    EXPECT_EQ(panel->Live()->palette().color(QPalette::Window), QColor(Qt::red));
    EXPECT_EQ(panel->Live()->width(), 70);
}

// A control destroyed after its record is left out of the pass; the others still apply.
TEST_F(LayerTest, AControlDestroyedInTheHandlerAfterItsRecordIsLeftOut) {
    auto* panel = Make<TPanel>(form, "Panel1");
    auto* gone = Make<TPanel>(form, "Panel2");
    auto* button = Make<TButton>(form, "Button1");
    ShowForm();
    button->OnClick = [&](TObject*) {
        // The doomed panel records its change first, so the pass has to get past a control that no
        // longer exists before it reaches the one that does.
        gone->SetColor(clRed);
        panel->SetColor(clRed);
        delete gone;
    };
    vcltest::Click(button);
    EXPECT_EQ(panel->Live()->palette().color(QPalette::Window), QColor(Qt::red));
}

} // namespace
