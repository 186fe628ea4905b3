// The memo's lines are the lines as displayed (word wrap included), and font sizes in points
// convert at 96 dpi.

#include "vcl/Internal.h"
#include "vcl/MemoLines.h"
#include "vcl/core/FaceFile.h"
#include "vcl_fixture.h"

#include <QTextLayout>

namespace {

class MemoTest : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        memo = Make<TMemo>(form, "Memo1");
        // The main window's message memo.
        memo->SetBounds(24, 32, 260, 60);
        memo->SetColor(clAqua);
        memo->Font()->SetHeight(27);
        memo->Font()->SetStyle(fsBold);
        memo->Font()->SetColor(clBlack);
        memo->SetAlignment(taCenter);
        memo->Lines()->SetText("\r\n");
    }
    std::vector<String> Lines() const {
        std::vector<String> lines;
        for (int i = 0; i < memo->Lines()->Count(); ++i)
            lines.push_back(memo->Lines()->Strings(i));
        return lines;
    }
    TMemo* memo = nullptr;
};

// Fifteen characters of about 25 pixels do not fit into 260 pixels.
const String kWide = "あいうえおかきくけこさしすせそ";

TEST_F(MemoTest, LinesAreTheDisplayedLines) {
    struct Case {
        const char* name;
        String text;
        int count;
    };
    const Case cases[] = {
        {"one empty line ended by a line break", "\r\n", 2},
        {"nothing", "", 1},
        {"destination and note", "会議室\r\n14時まで", 2},
        {"a wide destination wraps", kWide + "\r\n14時まで", 3},
        {"one paragraph of three lines", kWide + kWide, 3},
        {"wrapped and hard lines", kWide + "\r\n" + kWide, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memo->Lines()->SetText(c.text);
        EXPECT_EQ(memo->Lines()->Count(), c.count);
        EXPECT_EQ(memo->Lines()->Text(), c.text) << "soft wraps are no line breaks";
        EXPECT_EQ(memo->Lines()->Strings(c.count), "") << "a missing line reads empty";
        EXPECT_EQ(memo->Lines()->Strings(-1), "");
    }
    memo->Lines()->SetText(kWide + "\r\n14時まで");
    const std::vector<String> lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_FALSE(lines[0].empty());
    EXPECT_FALSE(lines[1].empty());
    EXPECT_EQ(lines[0] + lines[1], kWide) << "the wrapped parts make the paragraph";
    EXPECT_EQ(lines[2], "14時まで");
}

TEST_F(MemoTest, ReplacingALineKeepsWhatEndsIt) {
    struct Case {
        const char* name;
        String text;
        int index;
        String replacement;
        String result;
    };
    const Case cases[] = {
        {"line 0 of the initial text", "\r\n", 0, "社長室", "社長室\r\n"},
        {"line 1 of the initial text", "\r\n", 1, "内線12", "\r\n内線12"},
        {"a middle line", "a\r\nb\r\nc", 1, "ｂｂ", "a\r\nｂｂ\r\nc"},
        {"a missing line does nothing", "a\r\nb", 2, "x", "a\r\nb"},
        {"a negative index does nothing", "a\r\nb", -1, "x", "a\r\nb"},
        {"a character CP932 cannot hold is held as ?", "a\r\nb", 0, "x😀", "x?\r\nb"},
        {"an empty replacement", "会議室\r\n14時", 0, "", "\r\n14時"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memo->Lines()->SetText(c.text);
        const int count = memo->Lines()->Count();
        memo->Lines()->SetStrings(c.index, c.replacement);
        EXPECT_EQ(memo->Lines()->Text(), c.result);
        if (c.text == c.result) {
            EXPECT_EQ(memo->Lines()->Count(), count) << "nothing is added";
        }
    }

    // A wrapped line is replaced with the rest of its paragraph, which never runs on behind
    // the new text; replacing it with what it shows changes nothing.
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "with its editor" : "before its editor is made");
        if (shown)
            ShowForm();
        memo->Lines()->SetText(kWide + "\r\n14時まで");
        const String first = memo->Lines()->Strings(0);
        memo->Lines()->SetStrings(0, first);
        EXPECT_EQ(memo->Lines()->Text(), kWide + "\r\n14時まで");
        memo->Lines()->SetStrings(0, "お手洗い");
        EXPECT_EQ(memo->Lines()->Text(), "お手洗い\r\n14時まで");
        EXPECT_EQ(memo->Lines()->Strings(1), "14時まで");
    }
}

// As on the platform, a replaced line takes the caret and the view follows it: a handler that
// sets lines 0 and 1 has both in view, wherever the user left the caret, also when the memo
// was hidden meanwhile and comes back at another size.
TEST_F(MemoTest, ReplacedLineTakesTheCaretAndTheViewFollows) {
    auto* other = Make<TEdit>(form, "Edit1");
    other->SetBounds(0, 250, 100, 21);
    form->SetBounds(0, 0, 700, 300);
    ShowForm();
    memo->Lines()->SetText("会議室\r\n");
    memo->SetFocus();
    vcltest::PressKey(memo, vcltest::KeyDown);
    vcltest::TypeText(memo, "内線5\r");
    EXPECT_EQ(vcltest::FirstLineInView(memo), 1) << "the caret on the third line";
    other->SetFocus();

    memo->Lines()->SetStrings(0, "経理部");
    memo->Lines()->SetStrings(1, "");
    EXPECT_EQ(vcltest::FirstLineInView(memo), 0);
    const int shown = vcltest::DarkPixels(memo);
    memo->Lines()->SetText("経理部\r\n\r\n");
    EXPECT_EQ(vcltest::DarkPixels(memo), shown) << "line 0 in view";

    // Typed again to the third line, then hidden, replaced and shown at the away size.
    memo->SetFocus();
    vcltest::PressKey(memo, vcltest::KeyDown);
    vcltest::PressKey(memo, vcltest::KeyDown);
    ASSERT_EQ(vcltest::FirstLineInView(memo), 1);
    memo->SetVisible(false);
    memo->Lines()->SetStrings(0, "会議室");
    memo->Lines()->SetStrings(1, "内線5");
    memo->SetBounds(10, 10, 620, 135);
    memo->Font()->SetSize(48);
    memo->SetVisible(true);
    other->SetFocus();
    vcltest::ProcessEvents();
    EXPECT_EQ(vcltest::FirstLineInView(memo), 0);

    // Replacing a line with its own text moves the caret too.
    memo->SetBounds(10, 10, 260, 60);
    memo->Font()->SetHeight(27);
    memo->SetFocus();
    vcltest::PressKey(memo, vcltest::KeyDown);
    vcltest::PressKey(memo, vcltest::KeyDown);
    ASSERT_EQ(vcltest::FirstLineInView(memo), 1);
    memo->Lines()->SetStrings(0, memo->Lines()->Strings(0));
    EXPECT_EQ(vcltest::FirstLineInView(memo), 0);
}

// The selection shows only while the memo has the focus, as on the platform; it is kept.
TEST_F(MemoTest, SelectionShowsOnlyWithTheFocus) {
    auto* other = Make<TEdit>(form, "Edit1");
    other->SetBounds(0, 250, 100, 21);
    memo->Lines()->SetText("会議室\r\n内線5");
    ShowForm();
    memo->SetFocus();
    vcltest::SelectAll(memo);
    EXPECT_TRUE(vcltest::ShowsSelection(memo));
    other->SetFocus();
    vcltest::ProcessEvents();
    EXPECT_FALSE(vcltest::ShowsSelection(memo));
    memo->SetReadOnly(true);
    memo->SetColor(clYellow);
    vcltest::ProcessEvents();
    EXPECT_FALSE(vcltest::ShowsSelection(memo)) << "read-only, in another colour";
    memo->SetFocus();
    vcltest::ProcessEvents();
    EXPECT_TRUE(vcltest::ShowsSelection(memo));
}

// An editable memo offers the toolkit's menu in Japanese; a read-only one offers none.
TEST_F(MemoTest, OnlyAnEditableMemoOffersAMenu) {
    ShowForm();
    const std::vector<String> items = vcltest::ContextMenu(memo);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0].rfind("元に戻す", 0), 0u) << items[0];
    memo->SetReadOnly(true);
    EXPECT_EQ(vcltest::ContextMenu(memo), std::vector<String>{});
}

TEST_F(MemoTest, WrapFollowsWidthAndFontAlsoWhileHidden) {
    memo->SetVisible(false);
    memo->Lines()->SetText(kWide);
    EXPECT_EQ(memo->Lines()->Count(), 2) << "hidden, before the window ever showed";
    memo->SetWidth(620);
    EXPECT_EQ(memo->Lines()->Count(), 1);
    memo->Font()->SetSize(48);
    EXPECT_EQ(memo->Lines()->Count(), 2) << "64-pixel text wraps again";
    memo->SetWordWrap(false);
    EXPECT_EQ(memo->Lines()->Count(), 1);
    memo->SetWordWrap(true);
    ShowForm();
    memo->SetVisible(true);
    EXPECT_EQ(memo->Lines()->Count(), 2) << "the same lines once shown";
}

// A memo never shown lays its lines out without an editor; the editor, once made, shows the
// same lines.
TEST_F(MemoTest, LinesBeforeTheEditorIsMadeAreTheEditorsLines) {
    struct Case {
        const char* name;
        int width, height, points;
        TAlignment alignment;
        String text;
        String firstLine = ""; // set as line 0 before the editor is made, when not empty
        bool wordWrap = true;
    };
    std::vector<Case> cases = {
        {"the board", 260, 60, 20, taCenter, kWide + "\r\n14時まで戻ります 内線1234"},
        {"the away display", 620, 135, 48, taCenter,
         "営業部 第二会議室にて打ち合わせ中\r\n" + kWide},
        {"words wrap at blanks", 260, 60, 20, taCenter, "Meeting the customer in room B\r\n"},
        {"empty lines and a word too long", 200, 60, 20, taLeftJustify,
         "\r\nSupercalifragilisticexpialidocious\r\n\r\nend"},
        {"a line set first", 260, 60, 20, taCenter, "会議室\r\n14時", kWide + " 内線1234"},
        {"no word wrap", 260, 60, 20, taLeftJustify, kWide + "\r\n\r\nend", "", false},
        {"no word wrap, a line set first", 200, 60, 20, taCenter, "会議室\r\n14時", kWide, false},
        {"the ten defaults", 260, 60, 20, taCenter,
         "社長室\r\n総務部\r\n経理部\r\n営業部\r\n技術部\r\n会議室\r\n応接室\r\n食事中\r\n"
         "ティータイム\r\nお手洗い"},
        {"eight and nine full-width characters", 260, 60, 20, taCenter,
         "あいうえおかきく\r\nあいうえおかきくけ\r\nＷＷＷＷＷＷＷＷＷＷ"},
        {"a tab, and a character the face lacks", 260, 60, 20, taLeftJustify,
         "会\t議\t室\t\t\t\t\t\t\t\t\t\t\t\t\tx\r\n\u2468\u2468"},
    };
    // Every wrap width breaks where the editor breaks, to the pixel.
    for (int width = 120; width <= 300; width += 9)
        cases.push_back({"width sweep", width, 60, 20, taLeftJustify,
                         "Room B で 14時まで打ち合わせ, back at 15:30 内線1234"});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.width));
        auto* window = new TForm(nullptr);
        window->SetBounds(40, 30, 700, 300);
        auto* m = new TMemo(window);
        m->SetParent(window);
        m->SetVisible(false);
        m->SetWordWrap(c.wordWrap);
        m->SetBounds(24, 32, c.width, c.height);
        m->Font()->Set(kDefaultFontName, 27, fsBold, clBlack);
        m->Font()->SetSize(c.points);
        m->SetAlignment(c.alignment);
        m->Lines()->SetText(c.text);
        String expectedText = c.text;
        if (!c.firstLine.empty()) {
            const String old = m->Lines()->Strings(0);
            m->Lines()->SetStrings(0, c.firstLine);
            expectedText = c.firstLine + c.text.substr(old.size());
        }
        auto lines = [m] {
            std::vector<String> all;
            for (int i = 0; i < m->Lines()->Count(); ++i)
                all.push_back(m->Lines()->Strings(i));
            return all;
        };
        const std::vector<String> before = lines();
        EXPECT_GT(before.size(), 1u);
        TStrings* held = m->Lines(); // a handler may keep it while the editor is made
        window->Show();
        m->SetVisible(true);
        vcltest::ProcessEvents();
        EXPECT_TRUE(vcltest::IsShowing(m));
        EXPECT_EQ(lines(), before);
        EXPECT_EQ(held->Text(), expectedText);
        delete window;
    }
}

// A text set while the memo cannot be seen is laid out only when it shows or is read.
TEST_F(MemoTest, TextSetWhileHiddenShowsWithTheWindow) {
    memo->Lines()->SetText("会議室\r\n14時");
    EXPECT_EQ(memo->Lines()->Text(), "会議室\r\n14時") << "read back before the window showed";
    ShowForm();
    const int withText = vcltest::DarkPixels(form);
    memo->Lines()->SetText("");
    vcltest::ProcessEvents();
    const int without = vcltest::DarkPixels(form);
    EXPECT_GT(withText, without + 50) << "the text shows with the window";
    form->Hide();
    memo->Lines()->SetText("会議室\r\n14時");
    ShowForm();
    EXPECT_EQ(vcltest::DarkPixels(form), withText) << "and again after the window was hidden";
    form->Hide();
    memo->Lines()->SetText("社長室");
    EXPECT_EQ(memo->Lines()->Strings(0), "社長室") << "lines read while hidden";
    EXPECT_EQ(memo->Lines()->Count(), 1);
}

TEST_F(MemoTest, EqualValuesCostNothing) {
    memo->Lines()->SetText("会議室\r\n14時まで");
    ShowForm();
    TMemo* m = memo;
    TStrings* lines = memo->Lines();
    lines->SetStrings(0, lines->Strings(0)); // the caret where a replacement of line 0 puts it
    ExpectNoEffect(
        Join(WinSetters(m), {
                                {"ReadOnly", [m] { m->SetReadOnly(m->ReadOnly()); }},
                                {"WordWrap", [m] { m->SetWordWrap(m->WordWrap()); }},
                                {"Alignment", [m] { m->SetAlignment(m->Alignment()); }},
                                {"ScrollBars", [m] { m->SetScrollBars(m->ScrollBars()); }},
                                {"WantReturns", [m] { m->SetWantReturns(m->WantReturns()); }},
                                {"Ctl3D", [m] { m->SetCtl3D(m->Ctl3D()); }},
                                {"Lines.Text", [lines] { lines->SetText(lines->Text()); }},
                                {"Lines[0]", [lines] { lines->SetStrings(0, lines->Strings(0)); }},
                            }));
}

// What CP932 cannot hold becomes "?" as it is typed or pasted, one per character.
TEST_F(MemoTest, TypingHoldsWhatCodePage932Holds) {
    memo->Lines()->SetText("");
    ShowForm();
    vcltest::TypeText(memo, "行き😀先");
    EXPECT_EQ(memo->Lines()->Text(), "行き?先");
    vcltest::PressKey(memo, vcltest::KeyEnter);
    vcltest::TypeText(memo, "ﾒﾓ");
    EXPECT_EQ(memo->Lines()->Text(), "行き?先\r\nﾒﾓ") << "Enter makes a new line";
    vcltest::TypeText(memo, "\n1");
    EXPECT_EQ(memo->Lines()->Text(), "行き?先\r\nﾒﾓ\r\n1") << "so does a line feed";
    memo->Lines()->SetText("");
    vcltest::Paste(memo, "Café", vcltest::PasteCtrlV);
    vcltest::Paste(memo, "€", vcltest::PasteFromMenu);
    EXPECT_EQ(memo->Lines()->Text(), "Caf??");

    memo->SetReadOnly(true);
    vcltest::TypeText(memo, "x\n");
    vcltest::PressKey(memo, vcltest::KeyEnter);
    EXPECT_EQ(memo->Lines()->Text(), "Caf??");
}

TEST_F(MemoTest, PaintsItsColourWithoutScrollBars) {
    memo->Lines()->SetText(kWide + kWide + kWide + "\r\n\r\n\r\n");
    ShowForm();
    EXPECT_EQ(vcltest::PixelAt(memo, 4, 4), 0x00FFFFu) << "aqua inside the border";
    EXPECT_EQ(vcltest::PixelAt(memo, 255, 30), 0x00FFFFu) << "no scroll bar at the right";
    EXPECT_EQ(vcltest::PixelAt(memo, 0, 0), 0x808080u) << "sunken border: shadow outside";
    EXPECT_EQ(vcltest::PixelAt(memo, 1, 1), 0x000000u) << "and dark shadow inside";
    EXPECT_EQ(vcltest::PixelAt(memo, 259, 59), 0xFFFFFFu) << "highlight at the bottom right";
    memo->SetCtl3D(false);
    EXPECT_EQ(vcltest::PixelAt(memo, 0, 0), 0x000000u) << "flat border";
    EXPECT_EQ(vcltest::PixelAt(memo, 1, 1), 0x00FFFFu);
}

TEST_F(MemoTest, BoldStaysBoldAt48Points) {
    memo->SetBounds(10, 10, 620, 135);
    memo->Font()->SetSize(48);
    memo->Lines()->SetText("社長室\r\n");
    ShowForm();
    const int bold = vcltest::DarkPixels(memo);
    memo->Font()->SetStyle(0);
    const int regular = vcltest::DarkPixels(memo);
    EXPECT_GT(bold, regular * 11 / 10) << "the strokes are wider";
    memo->Font()->SetStyle(fsBold);
    memo->Lines()->SetStrings(1, "内線");
    memo->Font()->SetSize(20);
    memo->Font()->SetSize(48);
    EXPECT_GT(vcltest::DarkPixels(memo), bold) << "replaced lines are bold too";
}

// A line is as high as the font's characters and the first starts at the top of the client
// area, as on the platform, so two lines fit unscrolled and uncut: the same text shows as many
// dark pixels on the first line as on the second. What lies below the last whole line does
// not show. An entry field holds the focus, so that no caret is drawn.
TEST_F(MemoTest, LinesAreAsHighAsTheCharactersFromTheTop) {
    form->SetBounds(0, 0, 700, 300);
    auto* other = Make<TEdit>(form, "Edit1");
    other->SetBounds(0, 250, 100, 21);
    ShowForm();
    other->SetFocus();
    struct Case {
        const char* name;
        int width, height, pixels;
        bool ctl3D;
    };
    const Case cases[] = {
        {"the main window's memo", 260, 60, 27, true},
        {"the away display's memo", 620, 135, 64, true},
        {"the password dialog's note", 217, 41, 16, false},
    };
    const String text = "第2会議室";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memo->SetBounds(10, 10, c.width, c.height);
        memo->Font()->SetHeight(c.pixels);
        memo->SetCtl3D(c.ctl3D);
        memo->Lines()->SetText("");
        const int empty = vcltest::DarkPixels(memo);
        memo->Lines()->SetText(text + "\r\n");
        const int first = vcltest::DarkPixels(memo);
        EXPECT_GT(first - empty, c.pixels * 5) << "the text shows";
        memo->Lines()->SetText("\r\n" + text);
        EXPECT_EQ(vcltest::DarkPixels(memo), first) << "the second line shows the same";
        memo->Lines()->SetText("\r\n\r\n" + text);
        EXPECT_EQ(vcltest::DarkPixels(memo), empty) << "no part of a third line shows";
        EXPECT_EQ(memo->Lines()->Count(), 3);
    }
}

// The view stays at the top while the caret's line is visible and scrolls by whole lines when
// the caret leaves it.
TEST_F(MemoTest, ScrollsByWholeLinesOnlyForTheCaret) {
    auto* other = Make<TEdit>(form, "Edit1");
    other->SetBounds(0, 250, 100, 21);
    ShowForm();
    other->SetFocus();
    const String lines[] = {"第2会議室", "内線1234", "社長室"};
    memo->Lines()->SetText(lines[0] + "\r\n" + lines[1]);
    const int firstTwo = vcltest::DarkPixels(memo);
    memo->Lines()->SetText(lines[1] + "\r\n" + lines[2]);
    const int lastTwo = vcltest::DarkPixels(memo);
    ASSERT_NE(firstTwo, lastTwo);

    memo->Lines()->SetText(lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2]);
    const struct {
        const char* step;
        vcltest::Key key;
        int shows;
    } steps[] = {
        {"down to the second line", vcltest::KeyDown, firstTwo},
        {"down to the third line", vcltest::KeyDown, lastTwo},
        {"up to the second line", vcltest::KeyUp, lastTwo},
        {"up to the first line", vcltest::KeyUp, firstTwo},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        memo->SetFocus();
        vcltest::PressKey(memo, s.key);
        other->SetFocus();
        vcltest::ProcessEvents();
        EXPECT_EQ(vcltest::DarkPixels(memo), s.shows);
    }
}

// Typed lines, also one begun on an empty line, keep the line height of set text.
TEST_F(MemoTest, TypedLinesKeepTheLineHeight) {
    auto* other = Make<TEdit>(form, "Edit1");
    other->SetBounds(0, 250, 100, 21);
    ShowForm();
    other->SetFocus();
    memo->Lines()->SetText("\r\n内線1234");
    const int set = vcltest::DarkPixels(memo);
    memo->Lines()->SetText("");
    memo->SetFocus();
    vcltest::PressKey(memo, vcltest::KeyEnter);
    vcltest::TypeText(memo, "内線1234");
    other->SetFocus();
    vcltest::ProcessEvents();
    EXPECT_EQ(memo->Lines()->Text(), "\r\n内線1234");
    EXPECT_EQ(vcltest::DarkPixels(memo), set);
}

// The bound that spares a hidden memo its text layout holds for every character of the face:
// as many of one character as the bound lets on a line do fit on it, at the program's fonts.
TEST(OneLineBound, HoldsForEveryCharacterOfTheFace) {
    auto face = vcl::ReadFaceAdvances(std::string(vcl::kSubstituteFaceFile), vcl::kSubstituteFace);
    ASSERT_TRUE(face);
    struct Case {
        int pixels;
        TFontStyles style;
        int lineWidth;
        int atLeast; // full-width characters the bound lets on the line
    };
    const Case cases[] = {
        {27, fsBold, 252, 8}, {64, fsBold, 612, 8}, {16, fsBold, 116, 6}, {12, 0, 250, 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixels);
        TFont font;
        font.Set(kDefaultFontName, c.pixels, c.style, clBlack);
        const QFont qfont = vcl::ToQFont(font);
        int count = 0;
        while (vcl::CertainlyOneLine(QString(count + 1, QChar(u'あ')), qfont, c.lineWidth))
            ++count;
        EXPECT_GE(count, c.atLeast);
        EXPECT_FALSE(vcl::CertainlyOneLine(QStringLiteral("あ\tい"), qfont, c.lineWidth));
        int checked = 0;
        for (const auto& [first, last] : face->mapped) {
            for (char32_t ch = first; ch <= last && ch <= 0xFFFF; ++ch) {
                const QString text(count, QChar(char16_t(ch)));
                if (!vcl::CertainlyOneLine(text, qfont, c.lineWidth))
                    continue; // a control or separator
                QTextLayout layout(text, qfont);
                layout.beginLayout();
                QTextLine line = layout.createLine();
                line.setLineWidth(c.lineWidth);
                const bool second = layout.createLine().isValid();
                layout.endLayout();
                ASSERT_FALSE(second) << std::hex << unsigned(ch);
                ASSERT_LE(line.naturalTextWidth(), c.lineWidth) << std::hex << unsigned(ch);
                ++checked;
            }
        }
        EXPECT_GT(checked, 10000);
    }
}

TEST(Points, ConvertAt96DotsPerInch) {
    struct Case {
        int points, pixels;
    };
    const Case cases[] = {{48, 64}, {20, 27}, {12, 16}, {10, 13}, {9, 12}, {8, 11}, {11, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        EXPECT_EQ(PointsToPixels(c.points), c.pixels);
        TFont font;
        font.SetSize(c.points);
        EXPECT_EQ(font.Height(), c.pixels);
        EXPECT_EQ(font.Size(), c.points) << "and back";
    }
    TFont font;
    int changes = 0;
    font.OnChange = [&] { ++changes; };
    font.SetHeight(-27); // the platform's negative height is the same character height
    EXPECT_EQ(font.Height(), 27);
    font.SetSize(20);
    EXPECT_EQ(changes, 1) << "20 points is 27 pixels already";
}

TEST(Colors, NamedAndSystemColoursResolve) {
    struct Case {
        TColor color;
        unsigned rgb;
    };
    const Case cases[] = {
        {clBlack, 0x000000},   {clRed, 0xFF0000},    {clBlue, 0x0000FF},       {clYellow, 0xFFFF00},
        {clAqua, 0x00FFFF},    {clSilver, 0xC0C0C0}, {clWhite, 0xFFFFFF},      {clMaroon, 0x800000},
        {clBtnFace, 0xC0C0C0}, {clWindow, 0xFFFFFF}, {clWindowText, 0x000000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColorToRGB(c.color), c.rgb) << std::hex << c.color;
    }
}

} // namespace
