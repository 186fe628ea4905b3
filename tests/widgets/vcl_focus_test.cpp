// Where the keyboard focus goes: clicks that leave it alone, and the Tab order; the caret at rest.

#include "vcl_fixture.h"

#include <QCoreApplication>
#include <QImage>
#include <QWidget>

namespace {

class PlacedTest : public LayerTest {
protected:
    template <class T>
    T* Place(TWinControl* parent, const char* name, int left, int top, int width, int height) {
        T* control = Make<T>(parent, name);
        control->SetBounds(left, top, width, height);
        return control;
    }
};

// Edit1 and a button on the form; a panel with a label on it; a label on the form.
class FocusTest : public PlacedTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        edit = Place<TEdit>(form, "Edit1", 10, 10, 150, 24);
        button = Place<TButton>(form, "Button1", 10, 40, 80, 25);
        panel = Place<TPanel>(form, "Panel1", 10, 80, 200, 80);
        panelLabel = Place<TLabel>(panel, "Label2", 10, 10, 60, 16);
        panelLabel->SetCaption("パネルの上");
        label = Place<TLabel>(form, "Label1", 10, 180, 60, 16);
        label->SetCaption("プロンプト");
        form->SetActiveControl(edit);
        ShowForm();
        ASSERT_TRUE(vcltest::WaitUntil([&] { return vcltest::HasFocus(edit); }));
    }

public:
    TControl* Window() const { return form; }
    TEdit* edit = nullptr;
    TButton* button = nullptr;
    TPanel* panel = nullptr;
    TLabel* panelLabel = nullptr;
    TLabel* label = nullptr;
};

struct ClickCase {
    const char* name;
    TControl* (*target)(const FocusTest&);
    int x, y; // on the target
};

std::ostream& operator<<(std::ostream& os, const ClickCase& c) {
    return os << c.name;
}

class ClickLeavesFocus : public FocusTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickLeavesFocus, TypingGoesOnIntoTheField) {
    vcltest::TypeText(nullptr, "ab");
    const ClickCase& c = GetParam();
    TControl* target = c.target(*this);
    vcltest::ClickAt(target, c.x, c.y);
    vcltest::ClickAt(target, c.x, c.y); // the second click of a double click
    TControl* focused = vcltest::FocusedControl();
    EXPECT_TRUE(vcltest::HasFocus(edit)) << "focus on " << (focused ? focused->Name() : "none");
    EXPECT_EQ(form->ActiveControl(), edit);
    vcltest::TypeText(nullptr, "c");
    EXPECT_EQ(edit->Text(), "abc");
}

const ClickCase kClicks[] = {
    {"FormBackground", [](const FocusTest& t) -> TControl* { return t.Window(); }, 300, 250},
    {"LabelOnTheForm", [](const FocusTest& t) -> TControl* { return t.label; }, 5, 5},
    {"Panel", [](const FocusTest& t) -> TControl* { return t.panel; }, 150, 60},
    {"LabelOnAPanel", [](const FocusTest& t) -> TControl* { return t.panelLabel; }, 5, 5},
};

INSTANTIATE_TEST_SUITE_P(Targets, ClickLeavesFocus, ::testing::ValuesIn(kClicks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FocusTest, AClickOnAControlThatTakesTheFocusStillTakesIt) {
    vcltest::Click(button);
    EXPECT_TRUE(vcltest::HasFocus(button));
    EXPECT_EQ(form->ActiveControl(), button);
}

// Tab walks the stops in TabOrder, parents' order first, through the panels (which are no
// stops themselves) and past what is hidden or disabled, and wraps round; the form is no stop.
TEST_F(PlacedTest, TabWalksTheStopsSkippingPanelsHiddenAndDisabledControls) {
    auto* first = Place<TButton>(form, "First", 10, 10, 80, 25);
    auto* outer = Place<TPanel>(form, "Outer", 10, 40, 360, 200);
    auto* last = Place<TButton>(form, "Last", 10, 250, 80, 25);
    auto* hidden = Place<TEdit>(outer, "Hidden", 10, 10, 100, 24);
    hidden->SetVisible(false);
    auto* inner = Place<TPanel>(outer, "Inner", 10, 40, 300, 100);
    auto* a = Place<TButton>(inner, "A", 10, 10, 60, 25);
    auto* disabled = Place<TButton>(inner, "Disabled", 80, 10, 60, 25);
    disabled->SetEnabled(false);
    auto* b = Place<TButton>(inner, "B", 150, 10, 60, 25);
    auto* c = Place<TEdit>(outer, "C", 10, 150, 100, 24);
    // The order of the tab chain, not of creation: the last button made comes first.
    auto* zero = Place<TButton>(form, "Zero", 200, 10, 60, 25);
    zero->SetTabOrder(0);
    first->SetTabOrder(1);
    outer->SetTabOrder(2);
    last->SetTabOrder(3);
    ShowForm();
    ASSERT_TRUE(vcltest::WaitUntil([&] { return vcltest::HasFocus(zero); }))
        << "the first stop has the focus when the window shows";

    const std::vector<TWinControl*> forward = {zero, first, a, b, c, last, zero};
    for (size_t i = 1; i < forward.size(); ++i) {
        vcltest::PressKey(nullptr, vcltest::KeyTab);
        EXPECT_EQ(vcltest::FocusedControl(), forward[i]) << "Tab " << i;
    }
    vcltest::PressKey(nullptr, vcltest::KeyTab, true);
    EXPECT_EQ(vcltest::FocusedControl(), last) << "Shift+Tab goes back";

    disabled->SetEnabled(true);
    hidden->SetVisible(true);
    a->SetFocus();
    vcltest::PressKey(nullptr, vcltest::KeyTab);
    EXPECT_EQ(vcltest::FocusedControl(), disabled) << "enabled again, a stop again";
    first->SetFocus();
    vcltest::PressKey(nullptr, vcltest::KeyTab);
    EXPECT_EQ(vcltest::FocusedControl(), hidden) << "shown again, a stop again";
}

} // namespace

namespace {

// The blinks of a field's caret: the timer of Qt's line control inside the field.
class BlinkCounter : public QObject {
public:
    explicit BlinkCounter(QWidget* field) : field_(field) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~BlinkCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Timer && object->parent() == field_)
            ++count;
        return false;
    }
    int count = 0;

private:
    QWidget* field_;
};

// The caret of an empty field is a dark line at its left, inside the frame.
bool CaretDrawn(TEdit* edit) {
    const QImage image = edit->Widget()->grab().toImage();
    for (int x = 3; x < 16; ++x)
        for (int y = 6; y < image.height() - 6; ++y)
            if (qGray(image.pixel(x, y)) < 96)
                return true;
    return false;
}

class CaretTest : public FocusTest {
protected:
    void TearDown() override {
        vcltest::SetCaretRestAfter(10000);
        FocusTest::TearDown();
    }
};

} // namespace

// A field left alone stops blinking, its caret shown; a key brings the blinking back.
TEST_F(CaretTest, RestsShownWhenNothingHappensAndBlinksAgainAtAKey) {
    BlinkCounter blinks(edit->Widget());
    vcltest::ProcessEvents(1200);
    EXPECT_GE(blinks.count, 1) << "the caret blinks at first";
    vcltest::SetCaretRestAfter(200);
    vcltest::ProcessEvents(400);
    blinks.count = 0;
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(CaretDrawn(edit)) << "grab " << i;
        vcltest::ProcessEvents(300);
    }
    EXPECT_EQ(blinks.count, 0);
    vcltest::SetCaretRestAfter(5000);
    vcltest::PressKey(nullptr, vcltest::KeyEnd);
    vcltest::ProcessEvents(1200);
    EXPECT_GE(blinks.count, 1) << "blinking again after the key";
}
