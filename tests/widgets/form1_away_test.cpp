// The away display: the first tick's look, the drift of the memo and the cursor count.

#include "form1_fixture.h"

#include <functional>
#include <set>

namespace {

class Form1Away : public BoardFixture {
public:
    // A destination click whose ticks the test makes itself, one by one.
    void ClickWithoutRealTicks(int slot) {
        Form1->SlotButton(slot)->Click();
        Form1->Timer1->SetEnabled(false);
    }

    struct Path {
        std::vector<int> left, top;
        int rightTurn = 0, bottomTurn = 0; // tick at which MoveX, MoveY first became -1
    };
    static Path Ticks(int n) {
        Path p;
        for (int t = 1; t <= n; ++t) {
            Form1->Timer1Timer(nullptr);
            p.left.push_back(Form1->Memo1->Left());
            p.top.push_back(Form1->Memo1->Top());
            if (!p.rightTurn && MoveX == -1)
                p.rightTurn = t;
            if (!p.bottomTurn && MoveY == -1)
                p.bottomTurn = t;
        }
        return p;
    }
};

TEST_F(Form1Away, FirstTickShowsTheHiddenWindowAsTheAwayDisplay) {
    StoreBeforeStart({{"Data6-A", "会議室"}, {"Data6-B", "14時まで"}});
    Start();
    ClickWithoutRealTicks(6);
    EXPECT_FALSE(vcltest::IsShowing(Form1)) << "hidden until the first tick";

    Form1->Timer1Timer(nullptr);
    vcltest::ProcessEvents();
    EXPECT_TRUE(vcltest::IsShowing(Form1));
    EXPECT_TRUE(vcltest::IsMaximized(Form1));
    EXPECT_TRUE(vcltest::IsFrameless(Form1));
    EXPECT_TRUE(vcltest::IsStayOnTop(Form1));
    EXPECT_EQ(Form1->Panel1->Color(), clBlack);
    EXPECT_EQ(Form1->ActiveControl(), Form1->Panel1);
    EXPECT_TRUE(Form1->Memo1->ReadOnly());
    EXPECT_EQ(Form1->Memo1->Width(), 620);
    EXPECT_EQ(Form1->Memo1->Height(), 135);
    EXPECT_EQ(Form1->Memo1->Font()->Height(), 64);
    EXPECT_TRUE(vcltest::IsShowing(Form1->Memo1));
    EXPECT_EQ(MemoLines(), (std::vector<String>{"会議室", "14時まで"}));
    for (TControl* c :
         std::initializer_list<TControl*>{Form1->Panel2, Form1->Label1, Form1->BitBtn12})
        EXPECT_FALSE(vcltest::IsShowing(c)) << c->Name();
    for (int n = 1; n <= 10; ++n)
        EXPECT_FALSE(vcltest::IsShowing(Form1->SlotButton(n)));
    // An aqua box on a black screen.
    EXPECT_EQ(vcltest::PixelAt(Form1->Panel1, 760, 560), 0x000000u);
    EXPECT_EQ(vcltest::PixelAt(Form1->Memo1, 4, 4), 0x00FFFFu);
}

TEST_F(Form1Away, LaterTicksOnlyMoveTheMemo) {
    Start();
    ClickWithoutRealTicks(3);
    Ticks(2);
    vcltest::ProcessEvents(); // what the first ticks left to the event loop
    const long events = vcltest::EventCount();
    for (int t = 0; t < 5; ++t) {
        vcltest::QtWatch qt;
        Form1->Timer1Timer(nullptr);
        EXPECT_EQ(qt.Changes(false), (std::vector<String>{"Memo1 Move", "Memo1 Move"}))
            << "two moves of the memo, nothing else";
    }
    EXPECT_EQ(vcltest::EventCount(), events);
}

TEST_F(Form1Away, DriftCoversTheRangeWithItsPeriods) {
    Start();
    ClickWithoutRealTicks(1);
    const Path p = Ticks(3 * 924);
    EXPECT_EQ(p.left[0], 25);
    EXPECT_EQ(p.top[0], 33);
    EXPECT_EQ(p.rightTurn, 157);
    EXPECT_EQ(p.left[156], 181);
    EXPECT_EQ(p.bottomTurn, 439);
    EXPECT_EQ(p.top[438], 471);

    std::set<int> lefts(p.left.begin(), p.left.end());
    std::set<int> tops(p.top.begin(), p.top.end());
    EXPECT_EQ(*lefts.begin(), 9);
    EXPECT_EQ(*lefts.rbegin(), 181);
    EXPECT_EQ(lefts.size(), 173u) << "every value from 9 to 181";
    EXPECT_EQ(*tops.begin(), 9);
    EXPECT_EQ(*tops.rbegin(), 471);
    EXPECT_EQ(tops.size(), 463u) << "every value from 9 to 471";

    for (size_t t = 200; t + 344 < p.left.size(); ++t)
        ASSERT_EQ(p.left[t + 344], p.left[t]) << "tick " << t;
    for (size_t t = 500; t + 924 < p.top.size(); ++t)
        ASSERT_EQ(p.top[t + 924], p.top[t]) << "tick " << t;
    for (size_t t = 1; t < p.left.size(); ++t) {
        ASSERT_EQ(std::abs(p.left[t] - p.left[t - 1]), 1);
        ASSERT_EQ(std::abs(p.top[t] - p.top[t - 1]), 1);
    }
}

TEST_F(Form1Away, SecondAwayDisplayStartsFrom24By15InTheOldDirections) {
    Start();
    ClickWithoutRealTicks(2);
    Ticks(200); // past the right limit, before the bottom one
    ASSERT_EQ(MoveX, -1);
    ASSERT_EQ(MoveY, 1);
    ClickBlack();
    EXPECT_EQ(Form1->Memo1->Left(), 24);
    EXPECT_EQ(Form1->Memo1->Top(), 15);
    EXPECT_EQ(MoveX, -1) << "the return keeps the directions";

    ClickWithoutRealTicks(2);
    const Path p = Ticks(20);
    EXPECT_EQ(p.left[0], 23);
    EXPECT_EQ(p.top[0], 16);
    EXPECT_EQ(p.left[14], 9);
    EXPECT_EQ(MoveX, 1) << "turned at the left limit";
}

TEST_F(Form1Away, CursorCountAfterTicksAndAfterOneReturn) {
    Start();
    ClickWithoutRealTicks(4);
    for (int n = 1; n <= 50; ++n) {
        Form1->Timer1Timer(nullptr);
        ASSERT_EQ(vcltest::CursorDisplayCount(), -n);
    }
    ClickBlack();
    EXPECT_EQ(vcltest::CursorDisplayCount(), 1) << "one click shows the cursor again";
    ClickBackground();
    EXPECT_EQ(vcltest::CursorDisplayCount(), 2) << "the normal window raises it by one";
    ClickWithoutRealTicks(4);
    Form1->Timer1Timer(nullptr);
    EXPECT_EQ(vcltest::CursorDisplayCount(), -1) << "the first tick hides it from any count";
}

TEST_F(Form1Away, ClickOnTheMemoDoesNotReturnAndTypingChangesNothing) {
    Start();
    ClickWithoutRealTicks(5);
    Form1->Timer1Timer(nullptr);
    vcltest::ProcessEvents();
    vcltest::Click(Form1->Memo1);
    EXPECT_EQ(Form1->Panel1->Color(), clBlack);
    vcltest::TypeText(Form1->Memo1, "x");
    EXPECT_EQ(MemoLines()[0], "技術部") << "read-only on the away display";
    Form1->Timer1Timer(nullptr);
    EXPECT_EQ(Form1->ActiveControl(), Form1->Panel1);
    EXPECT_EQ(Form1->Panel1->Color(), clBlack);
}

// Wherever the user left the caret while editing, the away display and the edit box show the
// clicked slot's destination and note: a line typed below them, or the rest of a first line too
// wide for the memo, never takes their place or runs on into them.
TEST_F(Form1Away, AwayDisplayAndEditBoxShowTheSlotsTwoLines) {
    StoreBeforeStart({});
    for (int n = 1; n <= 10; ++n)
        Write(kMainSection, DestinationKey(n), kDefaultDestinations[n - 1]);
    Write({{"Data5-A", "行5"}, {"Data5-B", "注5"}});
    Start();
    const auto shows = [](const String& destination, const String& note) {
        EXPECT_EQ(vcltest::FirstLineInView(Form1->Memo1), 0);
        EXPECT_EQ(Form1->Memo1->Lines()->Strings(0), destination);
        EXPECT_EQ(Form1->Memo1->Lines()->Strings(1), note);
    };
    const auto away = [&](int slot, const String& destination, const String& note) {
        SCOPED_TRACE("the away display of slot " + std::to_string(slot));
        ClickWithoutRealTicks(slot);
        Form1->Timer1Timer(nullptr);
        vcltest::ProcessEvents();
        shows(destination, note);
        ClickBlack();
    };

    // 会議室, Down, 内線5, Enter, 登録: the caret rests on a third line.
    Edit(6);
    vcltest::PressKey(Form1->Memo1, vcltest::KeyDown);
    vcltest::TypeText(Form1->Memo1, "内線5\r");
    vcltest::Click(Form1->BitBtn6);
    away(3, "経理部", "");
    away(6, "会議室", "内線5");
    {
        SCOPED_TRACE("the edit box");
        Edit(2);
        shows("総務部", "");
    }

    // A first line wider than the memo, and a note below it.
    Form1->Memo1->Lines()->SetText("");
    vcltest::TypeText(Form1->Memo1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ\rnote2");
    vcltest::Click(Form1->BitBtn2);
    const String caption = Form1->BitBtn2->Caption();
    ASSERT_EQ(String("ABCDEFGHIJKLMNOPQRSTUVWXYZ").rfind(caption, 0), 0u);
    ASSERT_LT(caption.size(), 26u);
    ClickWithoutRealTicks(2);
    Form1->Timer1Timer(nullptr);
    vcltest::ProcessEvents();
    EXPECT_EQ(vcltest::FirstLineInView(Form1->Memo1), 0) << "from the first line";
    EXPECT_EQ(Form1->Memo1->Lines()->Strings(0).rfind("ABC", 0), 0u);
    ClickBlack();
    away(5, "行5", "注5");
}

// A destination that wraps in the edit box, saved and then chosen: the away box shows its
// first two displayed lines, as the same two lines stored by hand do, wherever the editing
// left the caret and whatever of the wide line stays in the memo below them.
TEST_F(Form1Away, WrappedDestinationShowsFromItsFirstLine) {
    const String wide = "本館三階の大きい方の第一会議室で打ち合わせ中です";
    const String first = "本館三階の大きい方", second = "の第一会議室で打ち";
    const auto awayBox = [this] {
        ClickWithoutRealTicks(6);
        Form1->Timer1Timer(nullptr);
        vcltest::ProcessEvents();
        EXPECT_EQ(vcltest::FirstLineInView(Form1->Memo1), 0);
        return vcltest::DarkPixels(Form1->Memo1);
    };
    StoreBeforeStart({{"Data6-A", first}, {"Data6-B", second}});
    Start();
    const int byHand = awayBox();
    ASSERT_GT(byHand, 0);

    using vcltest::KeyDown;
    using vcltest::KeyHome;
    using vcltest::KeyUp;
    const auto pasteBefore = [&] {
        vcltest::PressKey(Form1->Memo1, KeyUp);
        vcltest::PressKey(Form1->Memo1, KeyHome);
        vcltest::Paste(Form1->Memo1, wide, vcltest::PasteCtrlV);
    };
    const struct {
        const char* name;
        std::function<void()> edit;
    } cases[] = {
        {"pasted before the destination", pasteBefore},
        {"typed before the destination",
         [&] {
             vcltest::PressKey(Form1->Memo1, KeyUp);
             vcltest::PressKey(Form1->Memo1, KeyHome);
             vcltest::TypeText(Form1->Memo1, wide);
         }},
        {"pasted over the whole text",
         [&] {
             vcltest::SelectAll(Form1->Memo1);
             vcltest::Paste(Form1->Memo1, wide, vcltest::PasteCtrlV);
         }},
        {"pasted, the caret then on the last line",
         [&] {
             pasteBefore();
             for (int i = 0; i < 3; ++i)
                 vcltest::PressKey(Form1->Memo1, KeyDown);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Start();
        Edit(6);
        c.edit();
        vcltest::Click(Form1->BitBtn6); // 登録
        ASSERT_EQ(ReadMain("Data6-A"), first);
        ASSERT_EQ(ReadMain("Data6-B"), second);
        EXPECT_EQ(awayBox(), byHand);
        ClickBlack();
        EXPECT_EQ(awayBox(), byHand) << "the second time";
    }

    // A note edited by hand into the file, wider than the away box: the first away display
    // after the start, whose box has never shown, begins with the destination too.
    TearDown();
    SetUp();
    StoreBeforeStart({{"Data6-A", first}, {"Data6-B", wide + wide}});
    Start();
    awayBox();
    EXPECT_EQ(Form1->Memo1->Lines()->Strings(0), first);
}

// A right click on the drifting box opens no menu over the black screen, and a selection
// dragged across it does not stay drawn once the focus is back on the panel.
TEST_F(Form1Away, BoxOffersNoMenuAndKeepsNoSelectionDrawn) {
    Start();
    ClickWithoutRealTicks(6);
    Form1->Timer1Timer(nullptr);
    vcltest::ProcessEvents();
    EXPECT_EQ(vcltest::ContextMenu(Form1->Memo1), std::vector<String>{});
    Form1->Memo1->SetFocus();
    vcltest::SelectAll(Form1->Memo1);
    ASSERT_TRUE(vcltest::ShowsSelection(Form1->Memo1));
    Form1->Timer1Timer(nullptr);
    vcltest::ProcessEvents();
    EXPECT_FALSE(vcltest::ShowsSelection(Form1->Memo1));
}

} // namespace
