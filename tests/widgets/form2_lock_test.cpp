// The lock window: its look, the entries it accepts and refuses, and CANCEL.

#include "form1_fixture.h"

namespace {

// What is written to the settings file after the start and before the lock window appears. Same
// writes nothing, Changed stores the form of another password, and Cleared stores an empty one.
enum class Now { Same, Changed, Cleared };

// One row of the table: the stored password's form, a change to it while the program runs, the
// text typed, and the expected outcome. opens and form1Visible are separate because the board can
// be visible although the entry was refused, as in ClearedSinceStartEmptyRefused.
struct Entry {
    const char* name;
    bool clearTextAtStart; // "LOCK" edited by hand, the password in clear text
    Now now;               // what the file holds when the entry is made
    const char* typed;
    bool opens;
    bool form1Visible; // after OK
};

// GoogleTest prints a failing row through this, so the message gives the case name instead of the
// struct's raw bytes.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << e.name;
}

// The password stored at the start decides each row, whatever the file holds later: after Changed,
// "Atarashii" is refused and "Himitsu1" still opens.
const Entry kEntries[] = {
    {"Right", false, Now::Same, "Himitsu1", true, true},
    {"Wrong", false, Now::Same, "Himitsu2", false, false},
    {"Empty", false, Now::Same, "", false, false},
    {"WrongCase", false, Now::Same, "himitsu1", false, false},
    {"ChangedSinceStartNewOneRefused", false, Now::Changed, "Atarashii", false, false},
    {"ChangedSinceStartOldOneOpens", false, Now::Changed, "Himitsu1", true, true},
    // Cleared since start: the return leaves the board up next to the lock window.
    {"ClearedSinceStartEmptyRefused", false, Now::Cleared, "", false, true},
    {"ClearedSinceStartOldOneOpens", false, Now::Cleared, "Himitsu1", true, true},
    {"ClearTextRight", true, Now::Same, "Himitsu1", true, true},
    {"ClearTextWrongCase", true, Now::Same, "HIMITSU1", false, false},
};

class Form2Lock : public BoardFixture {
public:
    // The password must be in the file before Start(), because Form2 takes its copy when it is
    // created. With clearText the file gets "Himitsu1" itself instead of the PasswordStoredForm
    // result.
    void StartLocked(bool clearText = false) {
        StoreBeforeStart({{"Data2-A", "総務部"}},
                         clearText ? String("Himitsu1") : PasswordStoredForm("Himitsu1"));
        Start();
    }
    // Needs an empty field, since the masks of the whole field are compared: "wrong" must show
    // exactly five. size() equals the number of masks only for short entries whose characters take
    // one unit each, such as ASCII.
    static void Enter(const String& typed) {
        vcltest::TypeText(Form2->Edit1, typed);
        EXPECT_EQ(vcltest::DisplayedText(Form2->Edit1), String(typed.size(), '*'));
        vcltest::Click(Form2->BitBtn1);
    }
};

// Each row runs on a new fixture with its own settings folder and windows, so a password changed
// in one row cannot reach the next.
class Form2Entries : public Form2Lock, public ::testing::WithParamInterface<Entry> {};

TEST_P(Form2Entries, Ok) {
    const Entry& e = GetParam();
    StartLocked(e.clearTextAtStart);
    if (e.now == Now::Changed)
        Write(kPasswordSection, kPasswordKey, PasswordStoredForm("Atarashii"));
    if (e.now == Now::Cleared)
        Write(kPasswordSection, kPasswordKey, "");
    // The file has to be changed before this return, because its outcome depends on the file: with
    // Cleared, Form1 stays visible beside Form2.
    AwayAndBack(2);
    ASSERT_TRUE(vcltest::IsShowing(Form2));
    ASSERT_EQ(Form1->Visible(), e.now == Now::Cleared);
    // The beep counter keeps running, so the count is taken just before the entry and only the
    // entry's own beeps are compared.
    const int beeps = vcltest::BeepCount();

    Enter(e.typed);

    // The field is emptied and stays the active control whether the entry opens the lock or not.
    EXPECT_EQ(Form2->Edit1->Text(), "");
    EXPECT_EQ(Form2->ActiveControl(), Form2->Edit1);
    EXPECT_EQ(Form1->Visible(), e.form1Visible);
    EXPECT_EQ(Form2->FormStyle(), fsStayOnTop);
    if (e.opens) {
        EXPECT_FALSE(Form2->Visible());
        EXPECT_EQ(vcltest::BeepCount(), beeps);
        EXPECT_EQ(Form1->FormStyle(), fsStayOnTop);
        EXPECT_TRUE(vcltest::IsShowing(Form1));
        EXPECT_FALSE(vcltest::IsMaximized(Form1));
        EXPECT_FALSE(Form1->Timer1->Enabled());
        EXPECT_GT(vcltest::CursorDisplayCount(), 0);
        EXPECT_EQ(Form2->Label1->Caption(), "画面パスワードをどうぞ");
    } else {
        EXPECT_TRUE(vcltest::IsShowing(Form2));
        EXPECT_EQ(vcltest::BeepCount(), beeps + 1);
        EXPECT_EQ(Form2->Label1->Caption(), "パスワードが不正です");
        if (!e.form1Visible) { // the lock window alone is up: typing goes into its entry
            EXPECT_TRUE(vcltest::WaitUntil([] { return vcltest::HasFocus(Form2->Edit1); }));
        }
    }
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, Form2Entries, ::testing::ValuesIn(kEntries),
                         [](const auto& info) { return String(info.param.name); });

TEST_F(Form2Lock, CancelBringsTheAwayDisplayBackOverTheLock) {
    StartLocked();
    AwayAndBack(2);
    Enter("wrong");
    ASSERT_EQ(Form2->Label1->Caption(), "パスワードが不正です");
    // The refused entry already emptied the field. This leftover text is what shows that CANCEL
    // empties it too.
    vcltest::TypeText(Form2->Edit1, "abc");

    vcltest::Click(Form2->BitBtn2);
    EXPECT_TRUE(Form1->Timer1->Enabled());
    EXPECT_EQ(Form2->Label1->Caption(), "画面パスワードをどうぞ");
    EXPECT_EQ(Form2->Edit1->Text(), "");
    EXPECT_EQ(Form2->ActiveControl(), Form2->Edit1);
    // The timer's next tick shows the away display again; the lock window stays up under it.
    EXPECT_TRUE(vcltest::WaitUntil(
        [] { return vcltest::IsShowing(Form1) && Form1->Panel1->Color() == clBlack; }));
    EXPECT_TRUE(vcltest::IsMaximized(Form1));
    EXPECT_LT(vcltest::CursorDisplayCount(), 0);
    EXPECT_TRUE(vcltest::IsShowing(Form2));
    // Holds for equal steps down and sideways in either direction, however many ticks the running
    // timer has made: Top 17 fits Left 26 as well as Left 22.
    EXPECT_EQ(Form1->Memo1->Top() - 15, std::abs(Form1->Memo1->Left() - 24))
        << "the drift goes on from 24, 15";

    ClickBlack();
    EXPECT_TRUE(vcltest::IsShowing(Form2));
    EXPECT_FALSE(Form1->Visible());
    EXPECT_EQ(Form2->Label1->Caption(), "画面パスワードをどうぞ");
    Enter("Himitsu1");
    EXPECT_TRUE(vcltest::IsShowing(Form1));
    EXPECT_FALSE(Form2->Visible());
}

TEST_F(Form2Lock, LayoutAndTheCopyReadOnceAtCreation) {
    StartLocked();
    const String atStart = Form2->StoredPassword;
    EXPECT_TRUE(PasswordCheck("Himitsu1", atStart));
    // Clearing the file makes a second read visible: StoredPassword would then no longer equal
    // atStart.
    Write(kPasswordSection, kPasswordKey, "");
    AwayAndBack(2);
    EXPECT_EQ(Form2->StoredPassword, atStart) << "never read again";

    EXPECT_EQ(Form2->BorderStyle(), bsNone);
    EXPECT_EQ(Form2->BorderIcons(), 0u);
    EXPECT_EQ(Form2->Color(), clBlack);
    EXPECT_EQ(Form2->Edit1->PasswordChar(), '*');
    // In the VCL, Default ties a button to Enter and Cancel ties it to Escape. Neither button may
    // have either.
    EXPECT_FALSE(Form2->BitBtn1->Default() || Form2->BitBtn1->Cancel());
    EXPECT_FALSE(Form2->BitBtn2->Default() || Form2->BitBtn2->Cancel());
    EXPECT_LT(Form2->BitBtn2->Left(), Form2->BitBtn1->Left()) << "CANCEL left of OK";
    EXPECT_EQ(Form2->BitBtn1->Caption(), "OK");
    EXPECT_EQ(Form2->BitBtn2->Caption(), "CANCEL");
    EXPECT_TRUE(vcltest::IsFrameless(Form2));
    EXPECT_TRUE(vcltest::IsStayOnTop(Form2));
    EXPECT_EQ(vcltest::PixelAt(Form2, 20, 20), 0x000000u);
    // PixelAt gives red in the high byte, so this is yellow; a TColor has red in the low byte.
    EXPECT_EQ(vcltest::PixelAt(Form2->Edit1, 3, 3), 0xFFFF00u);
}

TEST_F(Form2Lock, DesignedPlaceBeforeItIsMaximized) {
    StartLocked();
    EXPECT_FALSE(Form2->Visible());
    EXPECT_EQ(Form2->Left(), 305);
    EXPECT_EQ(Form2->Top(), 116);
    EXPECT_EQ(Form2->ClientWidth(), 475);
    EXPECT_EQ(Form2->ClientHeight(), 323);
    EXPECT_EQ(Form2->FormStyle(), fsStayOnTop);
    EXPECT_EQ(Form2->ActiveControl(), Form2->Edit1);
    // The designed prompt differs from the one that is set once the lock has been opened or
    // cancelled.
    EXPECT_EQ(Form2->Label1->Caption(), "パスワードをどうぞ");
    EXPECT_EQ(Form2->Edit1->Text(), "");
}

// A burst of typing is taken whole, however long, and before the click that follows it.
TEST_F(Form2Lock, BurstOfTypingIsTakenWholeBeforeTheClick) {
    StartLocked();
    AwayAndBack(2);
    ASSERT_TRUE(vcltest::IsShowing(Form2));
    // Longer than 32767, the default limit of a Qt line edit, so a limit left at that value would
    // cut the entry.
    const String longEntry(40000, 'a');
    vcltest::TypeText(Form2->Edit1, longEntry);
    const String text = Form2->Edit1->Text();
    EXPECT_EQ(text.size(), longEntry.size()) << "no length limit";
    EXPECT_TRUE(text == longEntry);
    // Every character shows as "*"; Qt holds only the masks that can show, not 40000.
    const String shown = vcltest::DisplayedText(Form2->Edit1);
    // The number of masks is not fixed, so the text is compared with stars of its own length and
    // the bounds below limit that length.
    EXPECT_EQ(shown, String(shown.size(), '*'));
    EXPECT_GE(shown.size(), 16u);
    EXPECT_LE(shown.size(), 200u);
    // OK was not clicked, so the long entry is still there and would otherwise stand in front of
    // the password.
    Form2->Edit1->SetText("");

    const int beeps = vcltest::BeepCount();
    // Nothing is awaited between the keys and the click. A beep would mean that OK judged
    // something other than the full password.
    vcltest::SendKeys(Form2->Edit1, "Himitsu1");
    vcltest::Click(Form2->BitBtn1);
    EXPECT_EQ(vcltest::BeepCount(), beeps) << "the whole password was checked";
    EXPECT_FALSE(Form2->Visible());
    EXPECT_TRUE(Form1->Visible());
}

// However long the entry grows, OK checks it whole and empties the field, Qt holds no more
// than the masks that can show, and the right password opens the lock afterwards.
TEST_F(Form2Lock, EntriesOfAnyLengthAreCheckedWhole) {
    StartLocked();
    AwayAndBack(2);
    for (const size_t keys : {size_t(100000), size_t(300000)}) {
        SCOPED_TRACE(keys);
        const String chunk(1000, 'a');
        // Types whole chunks, so keys must be a multiple of 1000: 100000 takes 100 rounds, while
        // 1500 would type 2000 characters.
        for (size_t typed = 0; typed < keys; typed += chunk.size())
            vcltest::TypeText(Form2->Edit1, chunk);
        EXPECT_EQ(Form2->Edit1->Text().size(), keys);
        EXPECT_LE(vcltest::DisplayedText(Form2->Edit1).size(), 200u);
        const int beeps = vcltest::BeepCount();
        vcltest::Click(Form2->BitBtn1);
        EXPECT_EQ(vcltest::BeepCount(), beeps + 1);
        EXPECT_EQ(Form2->Label1->Caption(), "パスワードが不正です");
        EXPECT_EQ(Form2->Edit1->Text(), "");
        EXPECT_EQ(vcltest::DisplayedText(Form2->Edit1), "");
    }
    // Opens only if the long entries left nothing behind, since any remaining character would make
    // this one wrong.
    vcltest::TypeText(Form2->Edit1, "Himitsu1");
    vcltest::Click(Form2->BitBtn1);
    EXPECT_FALSE(Form2->Visible());
    EXPECT_TRUE(Form1->Visible());
}

// The lock's entry takes typed text only: a password left on the clipboard does not open it.
TEST_F(Form2Lock, EntryTakesNoPaste) {
    StartLocked();
    AwayAndBack(2);
    EXPECT_TRUE(Form2->Edit1->TypedOnly());
    for (const auto way :
         {vcltest::PasteCtrlV, vcltest::PasteShiftInsert, vcltest::PasteFromMenu}) {
        // The right password is pasted, so a paste that got through would open the lock at the
        // click below.
        vcltest::Paste(Form2->Edit1, "Himitsu1", way);
        EXPECT_EQ(Form2->Edit1->Text(), "") << way;
    }
    vcltest::Click(Form2->BitBtn1);
    EXPECT_TRUE(Form2->Visible()) << "still locked";
}

} // namespace
