// The edit step and the destination click of the ten slots, as one table of cases.

#include "form1_fixture.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// One action of a case as plain data, carried out later by the switch in the test body. Fields a
// kind does not use are filled with 0 or an empty text by the helper functions below.
struct Step {
    enum Kind { Edit, Click, Memo, FailWrites, RestoreWrites, Return, External };
    Kind kind;
    int slot;
    String text; // Memo: the memo's whole text as the user left it; External: the value
    String key;  // External: the key another program writes
};
Step EditOf(int n) {
    return {Step::Edit, n, "", ""};
}
Step ClickOn(int n) {
    return {Step::Click, n, "", ""};
}
Step MemoText(String text) {
    return {Step::Memo, 0, std::move(text), ""};
}
Step Fail() {
    return {Step::FailWrites, 0, "", ""};
}
Step Restore() {
    return {Step::RestoreWrites, 0, "", ""};
}
Step Return() {
    return {Step::Return, 0, "", ""};
}
// The parameters come as key, value, but Step declares text before key, so the two swap places in
// the initialiser.
Step External(String key, String value) {
    return {Step::External, 0, std::move(value), key};
}

// What the board shows after the steps.
enum class Face {
    Prompt, // Panel2 shown, memo hidden, main window shown, timer off
    Edit,   // memo shown with the focus, Panel2 hidden, main window shown, timer off
    Away,   // timer on: the away display starts (or has started) with the memo's lines
};

// Designated initialisers have to follow the order of these fields. Omitted containers check
// nothing, but face and errors are checked in each case, so a row without them expects Prompt and
// no write error.
struct Case {
    String name;
    std::map<String, String> notes{}; // stored before start (the ten defaults always are)
    std::vector<Step> steps{};
    Face face = Face::Prompt;
    std::map<int, String> captions{};
    std::map<int, TColor> colours{};
    std::map<String, String> stored{};   // keys read back afterwards
    // Reading a missing key gives an empty text as well, so stored cannot prove that an empty
    // value was written; this list looks for the line in the file.
    std::vector<String> keysInFile{};    // keys whose line the file holds (maybe empty)
    std::vector<String> keysNotInFile{}; // keys never written
    // An unset value skips the comparison, whereas an empty vector would demand a memo without
    // lines.
    std::optional<std::vector<String>> memo{};
    int errors = 0; // write errors shown
    std::function<void()> more{};
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.name;
}

// Too long for one line of the memo, so it wraps into several displayed lines without a typed line
// break.
const String kWide = "東京本社第一会議室（十二階東側エレベーター前）";

std::vector<Case> Cases() {
    // The three failed-save rows belong together. The write fails, so the file keeps 経理部 while the
    // button already shows 新. The next click then combines the caption 新 with the stored note 内線3,
    // but slot 1 takes its destination from the file and shows 社長室. In
    // EditOnAnEditingSlotSavesTheWordAndKeepsSaving the second edit step loads the caption 登録 into
    // the memo; saving leaves that caption in place, so the last click is expected to save again
    // instead of starting the away display.
    std::vector<Case> cases = {
        {.name = "NormalClickLoadsTheSlotAndStartsTheAwayDisplay",
         .notes = {{"Data3-B", "内線3"}},
         .steps = {ClickOn(3)},
         .face = Face::Away,
         .captions = {{3, "経理部"}},
         .colours = {{3, clBlack}},
         .stored = {{"Data3-A", "経理部"}, {"Data3-B", "内線3"}},
         .keysNotInFile = {"Data1-B", "Data4-B"},
         .memo = {{"経理部", "内線3"}}},
        {.name = "EditStepLoadsCaptionAndNote",
         .notes = {{"Data3-B", "内線3"}},
         .steps = {EditOf(3)},
         .face = Face::Edit,
         .captions = {{3, "登録"}, {4, "営業部"}},
         .colours = {{3, clRed}, {4, clBlack}},
         .stored = {{"Data3-A", "経理部"}},
         .memo = {{"経理部", "内線3"}}},
        {.name = "SaveStoresLinesZeroAndOne",
         .steps = {EditOf(4), MemoText("第二会議室\r\n午後三時まで"), ClickOn(4)},
         .face = Face::Prompt,
         .captions = {{4, "第二会議室"}},
         .colours = {{4, clBlack}},
         .stored = {{"Data4-A", "第二会議室"}, {"Data4-B", "午後三時まで"}},
         .memo = {{"第二会議室", "午後三時まで"}}},
        {.name = "SeveralSlotsEditingTheSaveGoesToTheClickedOne",
         .steps = {EditOf(2), EditOf(5), MemoText("別館\r\n二階"), ClickOn(2)},
         .face = Face::Prompt,
         .captions = {{2, "別館"}, {5, "登録"}},
         .colours = {{2, clBlack}, {5, clRed}},
         .stored = {{"Data2-A", "別館"}, {"Data2-B", "二階"}, {"Data5-A", "技術部"}},
         .keysNotInFile = {"Data5-B"},
         .memo = {{"別館", "二階"}}},
        {.name = "EditingSlotStoresWhatAnotherSlotLoaded",
         .steps = {EditOf(2), ClickOn(6), Return(), ClickOn(2)},
         .face = Face::Prompt,
         .captions = {{2, "会議室"}, {6, "会議室"}},
         .colours = {{2, clBlack}},
         .stored = {{"Data2-A", "会議室"}, {"Data2-B", ""}},
         .keysInFile = {"Data2-B"},
         .keysNotInFile = {"Data6-B"},
         .memo = {{"会議室", ""}}},
        {.name = "EditOnAnEditingSlotSavesTheWordAndKeepsSaving",
         .steps = {EditOf(6), EditOf(6), ClickOn(6), ClickOn(6)},
         .face = Face::Prompt,
         .captions = {{6, "登録"}},
         .colours = {{6, clBlack}},
         .stored = {{"Data6-A", "登録"}, {"Data6-B", ""}},
         .memo = {{"登録", ""}}},
        {.name = "EmptyLineZeroGivesAnEmptyDestination",
         .steps = {EditOf(7), MemoText("\r\nメモ"), ClickOn(7), ClickOn(7)},
         .face = Face::Away,
         .captions = {{7, ""}},
         .colours = {{7, clBlack}},
         .stored = {{"Data7-A", ""}, {"Data7-B", "メモ"}},
         .keysInFile = {"Data7-A"},
         .memo = {{"", "メモ"}}},
        {.name = "OneLineMemoStoresAnEmptyNoteAndShowsNoneAfter",
         .notes = {{"Data8-B", "昼休み"}},
         .steps = {EditOf(8), MemoText("食事中です"), ClickOn(8), EditOf(8)},
         .face = Face::Edit,
         .captions = {{8, "登録"}},
         .colours = {{8, clRed}},
         .stored = {{"Data8-A", "食事中です"}, {"Data8-B", ""}},
         .keysInFile = {"Data8-B"},
         .memo = {{"食事中です"}}},
        {.name = "ThreeLinesStoreTwoAndKeepTheThird",
         .steps = {EditOf(9), MemoText("A棟\r\n内線9\r\n三行目"), ClickOn(9), ClickOn(9)},
         .face = Face::Away,
         .captions = {{9, "A棟"}},
         .stored = {{"Data9-A", "A棟"}, {"Data9-B", "内線9"}},
         .memo = {{"A棟", "内線9", "三行目"}}},
        {.name = "WrappedFirstLineStoresItsDisplayedLines",
         .steps = {EditOf(10), MemoText(kWide + "\r\n下の行"), ClickOn(10)},
         .face = Face::Prompt,
         .colours = {{10, clBlack}},
         .more =
             [] {
                 // Where the text wraps depends on the font, so the checks compare the pieces with
                 // each other and with kWide instead of with fixed strings.
                 const String caption = Form1->BitBtn10->Caption();
                 const String note = BoardFixture::ReadMain("Data10-B");
                 EXPECT_FALSE(caption.empty());
                 EXPECT_FALSE(note.empty());
                 EXPECT_EQ(BoardFixture::ReadMain("Data10-A"), caption);
                 // rfind(x, 0) looks only at position 0, so the result 0 means that kWide starts
                 // with the text. Empty pieces would pass too, which is why both are checked for
                 // content first.
                 EXPECT_EQ(kWide.rfind(caption + note, 0), 0u)
                     << "the first and second displayed line";
                 const auto lines = BoardFixture::MemoLines();
                 // Two wrapped lines and the typed one are the minimum; the ASSERT also protects
                 // the indexing below and leaves only this lambda when it fails.
                 ASSERT_GE(lines.size(), 3u);
                 EXPECT_EQ(lines[0], caption);
                 EXPECT_EQ(lines[1], note);
                 EXPECT_EQ(lines.back(), "下の行") << "the typed note stays in the memo";
             }},
        {.name = "FailedSaveWriteEndsTheClick",
         .notes = {{"Data3-B", "内線3"}},
         .steps = {EditOf(3), MemoText("新\r\n新メモ"), Fail(), ClickOn(3), Restore()},
         .face = Face::Prompt,
         .captions = {{3, "新"}},
         .colours = {{3, clBlack}},
         .stored = {{"Data3-A", "経理部"}, {"Data3-B", "内線3"}},
         .memo = {{"新", "新メモ"}},
         .errors = 1},
        {.name = "NextClickAfterAFailedSaveStartsTheAwayDisplay",
         .notes = {{"Data3-B", "内線3"}},
         .steps = {EditOf(3), MemoText("新\r\n新メモ"), Fail(), ClickOn(3), Restore(), ClickOn(3)},
         .face = Face::Away,
         .captions = {{3, "新"}},
         .stored = {{"Data3-A", "経理部"}},
         .memo = {{"新", "内線3"}},
         .errors = 1},
        {.name = "AfterAFailedSaveSlotOneShowsTheStoredDestination",
         .steps = {EditOf(1), MemoText("新\r\n"), Fail(), ClickOn(1), Restore(), ClickOn(1)},
         .face = Face::Away,
         .captions = {{1, "新"}},
         .stored = {{"Data1-A", "社長室"}},
         .memo = {{"社長室", ""}},
         .errors = 1},
    };
    // Slot 1 against slots 2 to 10: another program changes the stored destination while the
    // program runs; slot 1 shows the file's value, the others their caption.
    for (int n = 1; n <= 10; ++n) {
        const String caption = kDefaultDestinations[n - 1];
        // The file and the caption differ by the time of the click: for n = 1 the memo is expected
        // to show 外部, for n = 3 still 経理部, the caption loaded at start.
        cases.push_back({.name = "ChangedElsewhereSlot" + std::to_string(n),
                         .steps = {External(DestinationKey(n), "外部"), ClickOn(n)},
                         .face = Face::Away,
                         .captions = {{n, caption}},
                         .memo = {{n == 1 ? "外部" : caption, ""}}});
    }
    return cases;
}

class Form1Slots : public BoardFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(Form1Slots, Table) {
    const Case& c = GetParam();
    StoreBeforeStart({});
    Write(c.notes);
    // Written after the notes, so a DataN-A entry in notes would be overwritten with the default.
    for (int n = 1; n <= 10; ++n)
        Write(kMainSection, DestinationKey(n), kDefaultDestinations[n - 1]);
    Start();
    // Taken after the start, so that anything the start itself writes does not count as a change
    // by the click.
    const String before = FileBytes();

    for (const Step& s : c.steps) {
        switch (s.kind) {
        case Step::Edit:
            Edit(s.slot);
            break;
        case Step::Click:
            ASSERT_TRUE(vcltest::IsShowing(Form1)) << "a destination click needs the board";
            vcltest::Click(Form1->SlotButton(s.slot));
            break;
        case Step::Memo:
            Form1->Memo1->Lines()->SetText(s.text);
            break;
        case Step::FailWrites:
            FailWrites();
            break;
        case Step::RestoreWrites:
            RestoreWrites();
            break;
        case Step::Return:
            // The first tick turns the board black, and ClickBlack needs that display; a return
            // therefore only makes sense after a click that started it.
            Form1->Timer1Timer(nullptr);
            ClickBlack();
            break;
        case Step::External:
            // Changes the file behind the program's back; the captions were loaded at start and
            // stay as they are.
            Write(kMainSection, s.key, s.text);
            break;
        }
    }

    // Counts any click step, even one that only saved, because what matters is whether the board
    // may have been hidden and shown again. OneLineMemoStoresAnEmptyNoteAndShowsNoneAfter
    // therefore skips the focus check, and EditStepLoadsCaptionAndNote makes it.
    const bool reshown = std::any_of(c.steps.begin(), c.steps.end(),
                                     [](const Step& s) { return s.kind == Step::Click; });
    EXPECT_EQ(SaveFlag, 0.0) << "the flag outlives no click";
    EXPECT_EQ(static_cast<int>(errors_.size()), c.errors);
    for (const String& e : errors_)
        EXPECT_EQ(e, kWriteError);
    switch (c.face) {
    case Face::Prompt:
    case Face::Edit: {
        const bool edit = c.face == Face::Edit;
        EXPECT_FALSE(Form1->Timer1->Enabled());
        EXPECT_TRUE(Form1->Visible());
        EXPECT_EQ(Form1->Memo1->Visible(), edit);
        EXPECT_EQ(Form1->Panel2->Visible(), !edit);
        if (edit) {
            EXPECT_EQ(Form1->ActiveControl(), Form1->Memo1);
            // The offscreen platform does not activate a window shown again, so the focus
            // itself can be seen only while the board has stayed up since start.
            if (!reshown) {
                EXPECT_TRUE(vcltest::WaitUntil([] { return vcltest::HasFocus(Form1->Memo1); }));
            }
        }
        break;
    }
    case Face::Away:
        EXPECT_TRUE(Form1->Timer1->Enabled());
        // Hidden until the first tick makes it the away display.
        EXPECT_EQ(Form1->Visible(), Form1->Panel1->Color() == clBlack);
        break;
    }
    for (const auto& [n, caption] : c.captions)
        EXPECT_EQ(Form1->SlotButton(n)->Caption(), caption) << "slot " << n;
    for (const auto& [n, colour] : c.colours)
        EXPECT_EQ(Form1->SlotButton(n)->Font()->Color(), colour) << "slot " << n;
    for (const auto& [key, value] : c.stored)
        EXPECT_EQ(ReadMain(key), value) << key;
    for (const String& key : c.keysInFile)
        EXPECT_TRUE(FileHasKey(key)) << key;
    for (const String& key : c.keysNotInFile)
        EXPECT_FALSE(FileHasKey(key)) << key;
    if (c.memo) {
        EXPECT_EQ(MemoLines(), *c.memo);
    }
    if (c.more) {
        c.more();
    }
    // Only for a case of one single click. The ChangedElsewhere cases write to the file themselves
    // after the snapshot, so their bytes differ from it whatever the click does.
    if (c.face == Face::Away && c.steps.size() == 1 && c.steps[0].kind == Step::Click) {
        EXPECT_EQ(FileBytes(), before) << "a click on the normal path writes nothing";
    }
}

// The case names become test names and have to be unique, which is why the loop in Cases() appends
// the slot number.
INSTANTIATE_TEST_SUITE_P(Cases, Form1Slots, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

} // namespace
