// The component layer's contract, one fixture per class: an equal value costs nothing, a
// user action fires its event once, a disabled control fires nothing, a right click opens
// the popup menu, and what is set before the window shows still holds after.

#include "vcl_fixture.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <variant>

namespace {

// --- TPanel ---

class PanelTest : public LayerTest {
protected:
    // The base SetUp runs first because the controls are parented to its form. The window is left
    // unshown here, so a test can still set properties beforehand and call ShowForm when it is
    // ready.
    void SetUp() override {
        LayerTest::SetUp();
        panel = Make<TPanel>(form, "Panel1");
        panel->SetBounds(10, 10, 200, 100);
        panel->SetColor(clYellow);
        panel->SetCaption("行き先");
        panel->OnClick = [this](TObject* sender) {
            EXPECT_EQ(sender, panel);
            ++clicks;
        };
    }
    TPanel* panel = nullptr;
    // GoogleTest builds a new fixture object for each test, so the count starts at zero without a
    // reset.
    int clicks = 0;
};

TEST_F(PanelTest, EqualValuesCostNothing) {
    ShowForm();
    // A lambda cannot capture a data member by name, so the pointer is copied to a local and
    // captured by value.
    TPanel* p = panel;
    // The entries read a property and write the same value straight back, on top of the common
    // ones from WinSetters. The form is already showing, so a setter that skips its equality check
    // would have a live window to disturb.
    ExpectNoEffect(
        Join(WinSetters(p), {
                                {"Caption", [p] { p->SetCaption(p->Caption()); }},
                                {"Alignment", [p] { p->SetAlignment(p->Alignment()); }},
                                {"BevelOuter", [p] { p->SetBevelOuter(p->BevelOuter()); }},
                                {"BevelInner", [p] { p->SetBevelInner(p->BevelInner()); }},
                                {"BevelWidth", [p] { p->SetBevelWidth(p->BevelWidth()); }},
                            }));
    EXPECT_EQ(clicks, 0);
}

TEST_F(PanelTest, UserClickFiresOnceDisabledFiresNothing) {
    ShowForm();
    // The point 5, 5 lies inside the panel but outside the inner panel made below, which starts at
    // 20, 20. The same point can therefore be used again at the end to hit the outer panel.
    vcltest::ClickAt(panel, 5, 5);
    EXPECT_EQ(clicks, 1);

    // A disabled control takes the click itself: neither it nor its parent fires.
    TPanel* inner = Make<TPanel>(panel, "Inner");
    inner->SetBounds(20, 20, 50, 50);
    int innerClicks = 0;
    inner->OnClick = [&](TObject*) { ++innerClicks; };
    vcltest::Click(inner);
    EXPECT_EQ(innerClicks, 1);
    inner->SetEnabled(false);
    vcltest::Click(inner);
    EXPECT_EQ(innerClicks, 1);
    // The inner panel has been clicked twice by now, once enabled and once disabled. The outer
    // count is still the 1 from the first click, so neither click was passed up to the parent.
    EXPECT_EQ(clicks, 1);
    panel->SetEnabled(false);
    vcltest::ClickAt(panel, 5, 5);
    EXPECT_EQ(clicks, 1);
}

TEST_F(PanelTest, LookSetBeforeShowHolds) {
    panel->SetBevelOuter(bvLowered);
    panel->SetBevelWidth(2);
    TPanel* hidden = Make<TPanel>(form, "Hidden");
    // Hidden before the form shows: showing the form must not bring up a child that was made
    // invisible.
    hidden->SetVisible(false);
    ShowForm();
    EXPECT_EQ(vcltest::PixelAt(panel, 0, 0), 0x808080u) << "lowered: shadow at the top left";
    EXPECT_EQ(vcltest::PixelAt(panel, 1, 1), 0x808080u) << "two pixels wide";
    // The panel is 200 by 100, so 199, 99 is its last pixel. A lowered bevel is dark at the top
    // left and light at the bottom right; raising it below swaps the two.
    EXPECT_EQ(vcltest::PixelAt(panel, 199, 99), 0xFFFFFFu) << "highlight at the bottom right";
    EXPECT_EQ(vcltest::PixelAt(panel, 5, 5), 0xFFFF00u) << "yellow";
    EXPECT_TRUE(vcltest::IsShowing(panel));
    EXPECT_FALSE(vcltest::IsShowing(hidden));

    panel->SetBevelOuter(bvRaised);
    panel->SetBevelWidth(1);
    EXPECT_EQ(vcltest::PixelAt(panel, 0, 0), 0xFFFFFFu);
    // With the width down from 2 to 1, pixel 1, 1 is fill again instead of bevel. This also shows
    // that a change made while the window is visible gets repainted.
    EXPECT_EQ(vcltest::PixelAt(panel, 1, 1), 0xFFFF00u);
    EXPECT_EQ(vcltest::PixelAt(panel, 199, 99), 0x808080u);
}

TEST_F(PanelTest, ChildrenSitRelativeToTheirParentAtAnyPosition) {
    panel->SetBounds(-5, -8, 1030, 785); // larger than the window, beyond its corner
    TButton* button = Make<TButton>(panel, "Button1");
    // Relative to the panel. With the panel at -5, -8, the button lands at 24 - 5 = 19 and 100 - 8
    // = 92 in the client area.
    button->SetBounds(24, 100, 120, 25);
    ShowForm();
    const vcltest::Rect client = vcltest::ClientGeometry(form);
    // The panel is 1030 wide, yet the client area keeps its own width: an oversized child must not
    // stretch the form.
    EXPECT_EQ(client.width, 392);
    // The button's top-left pixel shows at 19, 92 of the client area: the panel's colour is
    // elsewhere, the button's face there.
    EXPECT_NE(vcltest::PixelAt(panel, 24 + 60, 100 + 12), 0xFFFF00u);
    // Panel point 10, 10 is client point 5, 2, which is still on screen although the panel's
    // corner is not.
    EXPECT_EQ(vcltest::PixelAt(panel, 10, 10), 0xFFFF00u);
}

// --- TLabel ---

class LabelTest : public LayerTest {
protected:
    // The label sits on an aqua panel and is red itself, so a pixel tells which of the two
    // backgrounds was painted. The caption is left empty for the tests that measure it.
    void SetUp() override {
        LayerTest::SetUp();
        panel = Make<TPanel>(form, "Panel1");
        panel->SetBounds(0, 0, 300, 200);
        panel->SetColor(clAqua);
        label = Make<TLabel>(panel, "Label1");
        label->SetLeft(25);
        label->SetTop(12);
        label->Font()->SetHeight(16);
        label->Font()->SetStyle(fsBold);
        label->SetColor(clRed);
    }
    TPanel* panel = nullptr;
    TLabel* label = nullptr;
};

TEST_F(LabelTest, EqualValuesCostNothing) {
    ShowForm();
    TLabel* l = label;
    ExpectNoEffect(
        Join(CommonSetters(l), {
                                   {"Caption", [l] { l->SetCaption(l->Caption()); }},
                                   {"AutoSize", [l] { l->SetAutoSize(l->AutoSize()); }},
                                   {"Transparent", [l] { l->SetTransparent(l->Transparent()); }},
                                   {"WordWrap", [l] { l->SetWordWrap(l->WordWrap()); }},
                                   {"Alignment", [l] { l->SetAlignment(l->Alignment()); }},
                               }));
}

TEST_F(LabelTest, SizesItselfToItsCaption) {
    // Measured before ShowForm: AutoSize has to work without a visible window.
    const int emptyWidth = label->Width();
    EXPECT_GT(emptyWidth, 0) << "an empty caption measures as one blank";
    EXPECT_EQ(label->Height(), 16);
    label->SetCaption("画面パスワードが設定されています");
    // Sixteen characters at 16 pixels would be about 256; the bound of 210 leaves room for fonts
    // with narrower glyphs.
    EXPECT_GT(label->Width(), 15 * 14) << "sixteen characters of about 16 pixels";
    EXPECT_EQ(label->Height(), 16);
    label->SetCaption("");
    // The label has to shrink as well as grow, back to exactly the width it had at the start.
    EXPECT_EQ(label->Width(), emptyWidth);
    label->SetAutoSize(false);
    label->SetCaption("長い長い長い長い見出し");
    EXPECT_EQ(label->Width(), emptyWidth) << "without AutoSize the size stays";
}

// Font and size set while the window is hidden reach the screen when it shows, each time.
TEST_F(LabelTest, FontSetWhileHiddenShowsWithTheWindow) {
    label->SetCaption("■■■");
    label->Font()->SetHeight(40);
    const int wide = label->Width();
    // Three full-width squares at height 40 come to about 120 pixels; 90 is a loose lower bound.
    EXPECT_GT(wide, 3 * 30) << "measured while hidden";
    EXPECT_EQ(label->Height(), 40);
    ShowForm();
    EXPECT_EQ(label->Width(), wide);
    const int large = vcltest::DarkPixels(form);
    EXPECT_GT(large, 3 * 25 * 25);
    form->Hide();
    label->Font()->SetHeight(12);
    label->Font()->SetStyle(0);
    ShowForm();
    // Going from height 40 to 12 scales the width to about 0.3, well under half. The inked area
    // falls with the square, to about 0.09, hence the quarter used for the dark pixels below.
    EXPECT_LT(label->Width(), wide / 2);
    EXPECT_EQ(label->Height(), 12);
    const int small = vcltest::DarkPixels(form);
    EXPECT_LT(small, large / 4) << "the 12-pixel font shows after the window was hidden";
}

TEST_F(LabelTest, TransparentShowsTheParentsBackground) {
    // AutoSize goes off first so that the size given next is not replaced by one measured from the
    // caption.
    label->SetAutoSize(false);
    label->SetBounds(10, 10, 50, 20);
    ShowForm();
    EXPECT_EQ(vcltest::PixelAt(label, 2, 2), 0xFF0000u) << "own colour: red";
    label->SetTransparent(true);
    EXPECT_EQ(vcltest::PixelAt(label, 2, 2), 0x00FFFFu) << "the panel's aqua";
    // Nothing is set on the label here. Its pixels must change because the parent's colour did.
    panel->SetColor(clBlack);
    EXPECT_EQ(vcltest::PixelAt(label, 2, 2), 0x000000u) << "follows the parent";
}

TEST_F(LabelTest, ClickReachesTheLabelNotThePanel) {
    label->SetCaption("ラベル");
    int labelClicks = 0, panelClicks = 0;
    label->OnClick = [&](TObject*) { ++labelClicks; };
    panel->OnClick = [&](TObject*) { ++panelClicks; };
    ShowForm();
    vcltest::Click(label);
    EXPECT_EQ(labelClicks, 1);
    EXPECT_EQ(panelClicks, 0);
}

// --- TEdit ---

class EditTest : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        edit = Make<TEdit>(form, "Edit1");
        edit->SetBounds(10, 10, 200, 24);
    }
    TEdit* edit = nullptr;
};

TEST_F(EditTest, EqualValuesCostNothing) {
    // Text and password character are given values other than the defaults, so that writing them
    // back is tested on a field that holds something.
    edit->SetText("abc");
    edit->SetPasswordChar('*');
    ShowForm();
    TEdit* e = edit;
    ExpectNoEffect(
        Join(WinSetters(e), {
                                {"Text", [e] { e->SetText(e->Text()); }},
                                {"PasswordChar", [e] { e->SetPasswordChar(e->PasswordChar()); }},
                                {"ReadOnly", [e] { e->SetReadOnly(e->ReadOnly()); }},
                            }));
}

TEST_F(EditTest, PasswordCharShowsForEveryTypedCharacter) {
    edit->SetPasswordChar('*');
    ShowForm();
    vcltest::TypeText(edit, "secret1");
    EXPECT_EQ(edit->Text(), "secret1");
    // Seven typed characters, seven marks. Text keeps the real characters, so changing or removing
    // the mark later alters the display without losing them.
    EXPECT_EQ(vcltest::DisplayedText(edit), "*******");
    edit->SetPasswordChar(0);
    EXPECT_EQ(vcltest::DisplayedText(edit), "secret1");
    edit->SetPasswordChar('#');
    EXPECT_EQ(vcltest::DisplayedText(edit), "#######");
}

// A password field edits a text that Qt never holds: the keys that move the caret, select and
// delete act on the hidden text as on a shown one, also far inside a long entry, and Qt holds
// no more masks than the field can show, whatever the length.
TEST_F(EditTest, PasswordFieldEditsItsHiddenText) {
    using vcltest::Key;
    struct Step {
        std::variant<String, Key> what;
        bool shift = false;
    };
    struct Case {
        const char* name;
        String before; // typed first
        std::vector<Step> steps;
        String after;
    };
    const String longText(5000, 'a');
    const std::vector<Case> cases = {
        {"insert inside", "abc", {{vcltest::KeyLeft}, {vcltest::KeyLeft}, {String("X")}}, "aXbc"},
        {"home and delete", "abc", {{vcltest::KeyHome}, {vcltest::KeyDelete}}, "bc"},
        {"backspace inside", "abc", {{vcltest::KeyLeft}, {vcltest::KeyBackspace}}, "ac"},
        {"selection replaced",
         "abc",
         {{vcltest::KeyLeft, true}, {vcltest::KeyLeft, true}, {String("Z")}},
         "aZ"},
        {"selection to the start deleted",
         "abcd",
         {{vcltest::KeyLeft}, {vcltest::KeyHome, true}, {vcltest::KeyBackspace}},
         "d"},
        {"two-byte characters",
         "秘密pass",
         {{vcltest::KeyHome}, {vcltest::KeyRight}, {vcltest::KeyBackspace}, {String("ひ")}},
         "ひ密pass"},
        {"far inside a long entry",
         longText + "b",
         {{vcltest::KeyHome}, {String("X")}, {vcltest::KeyEnd}, {vcltest::KeyBackspace}},
         "X" + longText},
        {"a long entry selected and replaced",
         longText,
         {{vcltest::KeyEnd}, {vcltest::KeyHome, true}, {String("new")}},
         "new"},
    };
    edit->SetPasswordChar('*');
    ShowForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit->SetText("");
        vcltest::TypeText(edit, c.before);
        for (const Step& step : c.steps) {
            if (const auto* text = std::get_if<String>(&step.what))
                vcltest::TypeText(edit, *text);
            else
                vcltest::PressKey(edit, std::get<Key>(step.what), step.shift);
        }
        EXPECT_TRUE(edit->Text() == c.after) << edit->Text().substr(0, 40);
        const String shown = vcltest::DisplayedText(edit);
        EXPECT_EQ(shown, String(shown.size(), '*'));
        EXPECT_LE(shown.size(), 200u);
        const auto characters = std::count_if(c.after.begin(), c.after.end(),
                                              [](char b) { return (b & 0xC0) != 0x80; });
        if (characters < 20) {
            EXPECT_EQ(shown.size(), size_t(characters));
        }
    }
    // A click puts the caret where the masks are, as in a shown text.
    edit->SetText("");
    vcltest::TypeText(edit, longText);
    vcltest::ClickAt(edit, 2, 12);
    vcltest::TypeText(edit, "X");
    const String text = edit->Text();
    EXPECT_EQ(text.size(), longText.size() + 1);
    EXPECT_NE(text.find('X'), String::npos);
    EXPECT_NE(text.find('X'), text.size() - 1) << "the click moved the caret";
}

// What CP932 cannot hold becomes "?" in a plain field, one per character, however it comes
// in; a password field refuses it with the bell, so that a password never changes unseen.
TEST_F(EditTest, TextCodePage932CannotHold) {
    enum Way { FromCode, Typed, CtrlV, ShiftInsert, Menu };
    struct Case {
        const char* name;
        bool password;
        Way way;
        String input, text;
        // How often the bell must ring for the whole input, not per character: five refused
        // characters in one paste still count 1.
        int beeps;
    };
    // In "a😀ｱ€b" the emoji and the euro sign are outside CP932 while the half-width ｱ is inside,
    // giving "a?ｱ?b". Password fields differ by route: typing "aéb" loses just the é and leaves
    // "ab", whereas pasting "pass€" is refused as a whole and leaves the field empty.
    const Case cases[] = {
        {"set from code", false, FromCode, "😀 smile", "? smile", 0},
        {"typed", false, Typed, "a😀ｱ€b", "a?ｱ?b", 0},
        {"typed, accented", false, Typed, "Café", "Caf?", 0},
        {"pasted with Ctrl+V", false, CtrlV, "ÆØÅ€😀", "?????", 0},
        {"pasted with Shift+Insert", false, ShiftInsert, "Café", "Caf?", 0},
        {"pasted from the menu", false, Menu, "Café", "Caf?", 0},
        {"password typed", true, Typed, "aéb", "ab", 1},
        {"password typed, held", true, Typed, "aｱb", "aｱb", 0},
        {"password pasted", true, CtrlV, "ÆØÅ€😀", "", 1},
        {"password pasted in part", true, ShiftInsert, "pass€", "", 1},
        {"password pasted, held", true, CtrlV, "秘密pass", "秘密pass", 0},
        {"password pasted from the menu", true, Menu, "pass€", "", 1},
    };
    ShowForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one edit, so the mode and the text are set anew before each input.
        edit->SetPasswordChar(c.password ? '*' : 0);
        edit->SetText("");
        // The counter runs on across cases, so the check below compares the difference. It is read
        // after the reset, which keeps anything the reset does out of the result.
        const int beeps = vcltest::BeepCount();
        switch (c.way) {
        case FromCode:
            edit->SetText(c.input);
            break;
        case Typed:
            vcltest::TypeText(edit, c.input);
            break;
        case CtrlV:
            vcltest::Paste(edit, c.input, vcltest::PasteCtrlV);
            break;
        case ShiftInsert:
            vcltest::Paste(edit, c.input, vcltest::PasteShiftInsert);
            break;
        case Menu:
            vcltest::Paste(edit, c.input, vcltest::PasteFromMenu);
            break;
        }
        EXPECT_EQ(edit->Text(), c.text);
        EXPECT_EQ(vcltest::BeepCount() - beeps, c.beeps);
    }
}

// A field that takes typed text only refuses every paste, and its menu offers none.
TEST_F(EditTest, TypedOnlyRefusesPaste) {
    edit->SetPasswordChar('*');
    ShowForm();
    // The paste entry is recognised by its mnemonic "(&P)", so the check does not depend on the
    // rest of the wording.
    const auto hasPaste = [](const std::vector<String>& items) {
        return std::any_of(items.begin(), items.end(),
                           [](const String& item) { return item.find("(&P)") != String::npos; });
    };
    // Checked before SetTypedOnly, so that the entry's absence later is due to that setting and
    // not to the password character.
    EXPECT_TRUE(hasPaste(vcltest::ContextMenu(edit))) << "a password field pastes";
    vcltest::Paste(edit, "secret", vcltest::PasteCtrlV);
    EXPECT_EQ(edit->Text(), "secret");

    edit->SetText("");
    edit->SetTypedOnly(true);
    // The text is not cleared between the three ways; if any one of them got through, the field
    // would not be empty afterwards.
    for (const auto way : {vcltest::PasteCtrlV, vcltest::PasteShiftInsert, vcltest::PasteFromMenu})
        vcltest::Paste(edit, "secret", way);
    EXPECT_EQ(edit->Text(), "");
    EXPECT_FALSE(hasPaste(vcltest::ContextMenu(edit)));
    vcltest::TypeText(edit, "typed");
    EXPECT_EQ(edit->Text(), "typed") << "typing still works";
}

// The toolkit's own texts are Japanese, as the rest of the program.
TEST_F(EditTest, StandardMenuIsJapanese) {
    ShowForm();
    const std::vector<String> items = vcltest::ContextMenu(edit);
    // An assertion that ends the test, because items[0] is read next.
    ASSERT_FALSE(items.empty());
    // A search with rfind from position 0 can match only at the start, so this is a prefix test;
    // the item may carry more text after it.
    EXPECT_EQ(items[0].rfind("元に戻す", 0), 0u) << items[0];
    for (const String& item : items)
        EXPECT_EQ(item.find("Paste"), String::npos) << item;
}

TEST_F(EditTest, ReadOnlyTakesNoTyping) {
    // Set from code and expected unchanged at the end.
    edit->SetText("fixed");
    edit->SetReadOnly(true);
    ShowForm();
    vcltest::TypeText(edit, "x");
    EXPECT_EQ(edit->Text(), "fixed");
}

// A caret's blink repaints a strip of the field, and the style clips the frame's strokes to
// it: every strip, at the field's edges and corners included, shows the pixels that a paint
// of the whole window shows there, for the lock's field and an ordinary one, focused or not.
TEST_F(EditTest, AStripRepaintedShowsWhatTheWholeFieldShows) {
    form->SetColor(clBlack);
    TEdit* big = Make<TEdit>(form, "Edit2");
    big->SetBounds(60, 60, 257, 41);
    big->SetColor(clYellow);
    big->Font()->Set(kDefaultFontName, 32, 0, clBlack);
    big->SetPasswordChar('*');
    ShowForm();
    QWidget* window = form->Widget();
    const auto render = [window](const QRegion& region) {
        QImage image(window->size(), QImage::Format_RGB32);
        image.fill(Qt::magenta); // nothing of the strip is left unpainted
        // The region's top left lands at the offset.
        window->render(&image, (region & window->rect()).boundingRect().topLeft(), region);
        return image;
    };
    for (TEdit* field : {big, edit}) {
        for (bool focused : {true, false}) {
            (focused ? field : field == big ? edit : big)->SetFocus();
            vcltest::ProcessEvents();
            ASSERT_EQ(vcltest::HasFocus(field), focused);
            const QImage whole = render(QRegion(window->rect()));
            const QRect at = field->Widget()->geometry();
            int strips = 0;
            for (int x = -6; x < at.width(); x += 3) {
                for (int y : {-2, 0, 2, 5}) {
                    for (int height : {at.height(), at.height() - 5, 12}) {
                        const QRect strip = QRect(x, y, 10, height).translated(at.topLeft());
                        const QImage part = render(QRegion(strip));
                        const QRect shown = strip & at;
                        for (int py = shown.top(); py <= shown.bottom(); ++py)
                            for (int px = shown.left(); px <= shown.right(); ++px)
                                ASSERT_EQ(part.pixel(px, py), whole.pixel(px, py))
                                    << field->Name() << (focused ? " focused" : "") << ", strip "
                                    << x << "," << y << " " << height << " at " << px - at.x()
                                    << "," << py - at.y();
                        ++strips;
                    }
                }
            }
            EXPECT_GT(strips, 0);
        }
    }
}

// --- TButton and TBitBtn ---

class ButtonTest : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        button = Make<TButton>(form, "Button1");
        button->SetBounds(10, 10, 120, 25);
        button->SetCaption("登録");
        bit = Make<TBitBtn>(form, "BitBtn1");
        bit->SetBounds(10, 50, 120, 25);
        button->OnClick = [this](TObject* sender) {
            EXPECT_EQ(sender, button);
            ++clicks;
        };
        bit->OnClick = [this](TObject*) { ++bitClicks; };
    }
    TButton* button = nullptr;
    TBitBtn* bit = nullptr;
    int clicks = 0, bitClicks = 0;
};

TEST_F(ButtonTest, EqualValuesCostNothing) {
    ShowForm();
    TButton* b = button;
    TBitBtn* bb = bit;
    // One run covers both buttons: the full common set for the plain button, and just caption and
    // layout for the other.
    ExpectNoEffect(
        Join(WinSetters(b), {
                                {"Caption", [b] { b->SetCaption(b->Caption()); }},
                                {"Default", [b] { b->SetDefault(b->Default()); }},
                                {"Cancel", [b] { b->SetCancel(b->Cancel()); }},
                                {"BitBtn.Caption", [bb] { bb->SetCaption(bb->Caption()); }},
                                {"BitBtn.Layout", [bb] { bb->SetLayout(bb->Layout()); }},
                            }));
}

TEST_F(ButtonTest, UserClickFiresOnceDisabledFiresNothing) {
    ShowForm();
    vcltest::Click(button);
    vcltest::Click(bit);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(bitClicks, 1);
    button->SetEnabled(false);
    vcltest::Click(button);
    // Disabling must block both routes, the simulated user click and a direct call to Click. Once
    // enabled again, the direct call fires and brings the count to 2.
    button->Click();
    EXPECT_EQ(clicks, 1);
    button->SetEnabled(true);
    button->Click();
    EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonTest, RightClickOpensThePopupAndTheChosenItemFires) {
    auto* menu = new TPopupMenu(form);
    auto* item = new TMenuItem(form);
    item->SetCaption("編集");
    menu->Add(item);
    int chosen = 0;
    item->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, item);
        ++chosen;
    };
    button->SetPopupMenu(menu);
    ShowForm();

    vcltest::RightClick(button);
    EXPECT_EQ(vcltest::OpenPopup(), menu);
    EXPECT_EQ(clicks, 0) << "a right click is no click";
    vcltest::ChooseItem(item);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(vcltest::OpenPopup(), nullptr) << "the menu closes";

    // The disabled item is tried through the open menu and by a direct Click; chosen must stay at
    // the 1 from before.
    item->SetEnabled(false);
    vcltest::RightClick(button);
    vcltest::ChooseItem(item);
    item->Click();
    EXPECT_EQ(chosen, 1) << "a disabled item fires nothing";

    vcltest::RightClick(bit);
    EXPECT_EQ(vcltest::OpenPopup(), nullptr) << "no menu of its own";
}

// A caption shows as written: "&" is no accelerator mark (a destination typed as R&D室 shows so).
TEST_F(ButtonTest, AmpersandShowsAsWritten) {
    // The two captions differ by the "&" alone, so the extra dark pixels in the second can be put
    // down to it.
    button->SetCaption("RD室");
    ShowForm();
    const int without = vcltest::DarkPixels(button);
    button->SetCaption("R&D室");
    // Pending events are handled first so that the new caption is painted before its pixels are
    // counted.
    vcltest::ProcessEvents();
    EXPECT_GT(vcltest::DarkPixels(button), without + 20) << "the & is drawn";
    // Under accelerator rules "&&" would be drawn as a single "&". Comparing it with a real single
    // one shows that both characters appear.
    bit->SetCaption("&&");
    vcltest::ProcessEvents();
    const int twice = vcltest::DarkPixels(bit);
    bit->SetCaption("&");
    vcltest::ProcessEvents();
    EXPECT_GT(twice, vcltest::DarkPixels(bit) + 10) << "both are drawn";
}

TEST_F(ButtonTest, LookSetBeforeShowHolds) {
    button->Font()->SetColor(clRed);
    button->SetHint("右クリックで編集");
    button->SetShowHint(true);
    // This button gets a hint but no SetShowHint, the counterpart to the one above.
    bit->SetHint("ヒント");
    bit->SetEnabled(false);
    ShowForm();
    EXPECT_EQ(vcltest::ToolTip(button), "右クリックで編集");
    EXPECT_EQ(vcltest::ToolTip(bit), "") << "a hint shows only with ShowHint";
    vcltest::Click(bit);
    EXPECT_EQ(bitClicks, 0);
    EXPECT_EQ(button->Caption(), "登録");
    EXPECT_EQ(button->Font()->Color(), clRed);
}

// --- TBevel and TImage ---

const char* const kTwoByTwo[] = {
    "2 2 2 1", "r c #FF0000", "b c #0000FF", "rb", "br",
};

TEST_F(LayerTest, BevelFrameIsAnEtchedGroove) {
    // Silver differs from both the shadow and the highlight colour, so the pixel inside the frame
    // can be told from the lines.
    form->SetColor(clSilver);
    auto* bevel = Make<TBevel>(form, "Bevel1");
    bevel->SetBounds(10, 10, 100, 50);
    bevel->SetShape(bsFrame);
    TBevel* b = bevel;
    ShowForm();
    ExpectNoEffect(Join(CommonSetters(b), {{"Shape", [b] { b->SetShape(b->Shape()); }},
                                           {"Style", [b] { b->SetStyle(b->Style()); }}}));
    EXPECT_EQ(vcltest::PixelAt(bevel, 0, 0), 0x808080u);
    EXPECT_EQ(vcltest::PixelAt(bevel, 1, 1), 0xFFFFFFu);
    // The groove is two one-pixel frames offset by one. In a 100 by 50 bevel the dark one ends at
    // 98, 48 and the light one at 99, 49.
    EXPECT_EQ(vcltest::PixelAt(bevel, 98, 48), 0x808080u);
    EXPECT_EQ(vcltest::PixelAt(bevel, 99, 49), 0xFFFFFFu);
    EXPECT_EQ(vcltest::PixelAt(bevel, 50, 25), 0xC0C0C0u) << "the form shows inside";
}

TEST_F(LayerTest, ImageDrawsItsPictureAtTheTopLeft) {
    form->SetColor(clSilver);
    auto* image = Make<TImage>(form, "Image1");
    image->SetBounds(10, 10, 32, 32);
    // The picture is 2 by 2 with red and blue on alternate pixels: red, blue in the first row,
    // blue, red in the second.
    image->Picture()->LoadFromXpm(kTwoByTwo);
    ShowForm();
    EXPECT_EQ(vcltest::PixelAt(image, 0, 0), 0xFF0000u);
    EXPECT_EQ(vcltest::PixelAt(image, 1, 0), 0x0000FFu);
    EXPECT_EQ(vcltest::PixelAt(image, 1, 1), 0xFF0000u);
    // Centred, the picture would start at (32 - 2) / 2 = 15 and cover this pixel, and stretched it
    // would cover it too. Silver rules out both.
    EXPECT_EQ(vcltest::PixelAt(image, 16, 16), 0xC0C0C0u) << "neither centred nor stretched";
    TImage* i = image;
    ExpectNoEffect({{"Center", [i] { i->SetCenter(i->Center()); }},
                    {"Stretch", [i] { i->SetStretch(i->Stretch()); }},
                    {"Picture", [i] { i->Picture()->LoadFromXpm(kTwoByTwo); }}});
}

// --- TTimer ---

TEST_F(LayerTest, TimerTicksOnlyWhileEnabled) {
    auto* timer = new TTimer(form);
    int ticks = 0;
    timer->OnTimer = [&](TObject* sender) {
        EXPECT_EQ(sender, timer);
        ++ticks;
    };
    timer->SetInterval(1);
    // The timer is not enabled explicitly, so this also relies on it starting out enabled. Waiting
    // for three ticks shows that it repeats.
    EXPECT_TRUE(vcltest::WaitUntil([&] { return ticks >= 3; }));
    timer->SetEnabled(false);
    const int stopped = ticks;
    // Events go on being handled after the stop, so a timer still running at interval 1 would have
    // the chance to tick.
    vcltest::ProcessEvents(30);
    EXPECT_EQ(ticks, stopped);
    TTimer* t = timer;
    ExpectNoEffect({{"Enabled", [t] { t->SetEnabled(t->Enabled()); }},
                    {"Interval", [t] { t->SetInterval(t->Interval()); }}});
    timer->SetEnabled(true);
    // Compared with the count at the stop: the timer must resume when enabled again, with the
    // interval it had.
    EXPECT_TRUE(vcltest::WaitUntil([&] { return ticks > stopped; }));
}

} // namespace
