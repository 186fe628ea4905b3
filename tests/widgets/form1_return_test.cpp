// The return from the away display, and a click on the normal window's background, as one
// table of outcomes.

#include "form1_fixture.h"

namespace {

// The screen password stored now, against the one stored at start; the last ones are a
// settings file that has lost the key (a sync tool or a clean-up script).
enum class Now {
    None,
    SetSinceStart,
    Same,
    Changed,
    Cleared,
    // KeyLost compares with this value, so the order of the enumerators matters: everything from
    // here down is a lost key, and a new state that leaves the key in place belongs above.
    FileDeleted,
    FileEmptied,
    SectionRemoved,
    KeyRemoved,
    FileIsAFolder,
    FileIsALinkLoop,
};

bool KeyLost(Now now) {
    return now >= Now::FileDeleted;
}

struct Outcome {
    const char* name;
    bool lockOn;       // a password stored at start
    Now now;           // what the file holds at the click
    bool fromAway;     // the click on the black away display, or on the normal background
    bool bothUpBefore; // the click comes while the lock window and the board are both up
    bool form2Visible;
    bool form1Visible;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << o.name;
}

// The columns follow the fields of Outcome, and the bools are positional, so two swapped values
// still compile. Read AwayLockedPasswordClearedSinceStart as: lock on at start, empty key at the
// click, click on the away display, both windows up afterwards.
const Outcome kOutcomes[] = {
    {"AwayNoPassword", false, Now::None, true, false, false, true},
    {"AwayPasswordSetSinceStart", false, Now::SetSinceStart, true, false, false, true},
    {"AwayLockedWithTheStartPassword", true, Now::Same, true, false, true, false},
    {"AwayLockedPasswordChangedSinceStart", true, Now::Changed, true, false, true, false},
    {"AwayLockedPasswordClearedSinceStart", true, Now::Cleared, true, false, true, true},
    {"NormalNoPassword", false, Now::None, false, false, false, true},
    {"NormalPasswordSetSinceStart", false, Now::SetSinceStart, false, false, false, true},
    {"NormalLockOnPasswordStored", true, Now::Same, false, false, false, true},
    {"NormalLockOnPasswordCleared", true, Now::Cleared, false, false, false, true},
    {"NormalLockOnClearedWhileBothAreUp", true, Now::Cleared, false, true, true, true},
    // Only a present, empty key counts as cleared: a lost one keeps the lock alone.
    {"AwayLockedFileDeleted", true, Now::FileDeleted, true, false, true, false},
    {"AwayLockedFileEmptied", true, Now::FileEmptied, true, false, true, false},
    {"AwayLockedSectionRemoved", true, Now::SectionRemoved, true, false, true, false},
    {"AwayLockedKeyRemoved", true, Now::KeyRemoved, true, false, true, false},
    {"AwayLockedFileIsAFolder", true, Now::FileIsAFolder, true, false, true, false},
    {"AwayLockedFileIsALinkLoop", true, Now::FileIsALinkLoop, true, false, true, false},
    {"AwayFileDeletedWithoutLock", false, Now::FileDeleted, true, false, false, true},
    {"AwayFileIsAFolderWithoutLock", false, Now::FileIsAFolder, true, false, false, true},
    {"NormalLockOnFileDeleted", true, Now::FileDeleted, false, false, false, true},
};

class Form1Return : public BoardFixture, public ::testing::WithParamInterface<Outcome> {
public:
    // Brings the settings file into one of the lost-key states. A failed ASSERT or FAIL leaves
    // only this function, not the test, so the caller has to wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    void Lose(Now now) const {
        const std::filesystem::path path = home_->SettingsPath();
        // Read before the switch, because opening the file with trunc below empties it; the two
        // cutting cases write back a prefix of this copy.
        const String bytes = FileBytes();
        switch (now) {
        case Now::FileDeleted:
            std::filesystem::remove(path);
            break;
        case Now::FileEmptied:
            std::ofstream(path, std::ios::binary | std::ios::trunc);
            break;
        case Now::SectionRemoved:
            // Without a match, substr(0, npos) would write the whole file back and the key would
            // survive unnoticed. The cut drops everything from the section header to the end of
            // the file.
            ASSERT_NE(bytes.find("[PW]"), String::npos);
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                << bytes.substr(0, bytes.find("[PW]"));
            break;
        case Now::KeyRemoved:
            ASSERT_NE(bytes.find("\nLOCK="), String::npos);
            // The + 1 keeps the line break before the key: of "[PW]\r\nLOCK=x" the first six
            // characters stay, so the section header is still there as a complete line with
            // nothing under it.
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                << bytes.substr(0, bytes.find("\nLOCK=") + 1);
            break;
        case Now::FileIsAFolder:
            std::filesystem::remove(path);
            std::filesystem::create_directory(path);
            break;
        case Now::FileIsALinkLoop:
            std::filesystem::remove(path);
            // The link's target is its own file name, which resolves in the link's folder to the
            // link itself, so opening the path never reaches a file.
            std::filesystem::create_symlink(path.filename(), path);
            break;
        default:
            FAIL() << "not a lost key";
        }
    }
};

TEST_P(Form1Return, Outcome) {
    const Outcome& o = GetParam();
    const String startPassword = o.lockOn ? PasswordStoredForm("Himitsu1") : "";
    StoreBeforeStart({{"Data3-A", "経理部"}}, startPassword);
    Start();
    switch (o.now) {
    case Now::None:
    case Now::Same:
        break;
    case Now::SetSinceStart:
    case Now::Changed:
        Write(kPasswordSection, kPasswordKey, PasswordStoredForm("Atarashii"));
        break;
    case Now::Cleared:
        Write(kPasswordSection, kPasswordKey, "");
        break;
    default:
        ASSERT_NO_FATAL_FAILURE(Lose(o.now));
        // A lost key reads back as the same empty text as a cleared one, so the value alone does
        // not tell the two apart.
        ASSERT_EQ(Read(kPasswordSection, kPasswordKey), "");
    }
    if (o.bothUpBefore) {
        AwayAndBack(3);
        ASSERT_TRUE(Form2->Visible());
        ASSERT_TRUE(Form1->Visible());
    }
    // A user who moved the board and started an edit.
    Form1->SetLeft(400);
    Edit(3);
    ASSERT_EQ(Form1->BitBtn3->Font()->Color(), clRed);
    // Leaves a stale error text on the lock window, so that the check of Label1 below proves a
    // reset.
    Form2->Label1->SetCaption("パスワードが不正です");

    if (o.fromAway) {
        // Slot 3 is the one being edited, so a click on slot 1 starts the away display instead of
        // saving. The ticks are called by hand to turn the board black before ClickBlack needs it.
        vcltest::Click(Form1->BitBtn1);
        Form1->Timer1Timer(nullptr);
        Form1->Timer1Timer(nullptr);
        vcltest::ProcessEvents();
        ClickBlack();
    } else {
        ClickBackground();
    }
    vcltest::ProcessEvents();

    EXPECT_EQ(Form2->Visible(), o.form2Visible);
    EXPECT_EQ(Form1->Visible(), o.form1Visible);
    // A readable key, even an empty one, replaces the password in memory; a lost one leaves the
    // start value. This holds without the lock too: in the SetSinceStart rows StoredPassword takes
    // the new value though Form2 stays hidden.
    EXPECT_EQ(Form1->StoredPassword,
              KeyLost(o.now) ? startPassword : Read(kPasswordSection, kPasswordKey));
    if (o.lockOn) {
        EXPECT_EQ(Form2->WindowState(), wsMaximized);
        EXPECT_EQ(Form2->FormStyle(), fsStayOnTop);
    }
    if (o.form2Visible) {
        EXPECT_TRUE(vcltest::IsMaximized(Form2));
        EXPECT_TRUE(vcltest::IsStayOnTop(Form2));
        EXPECT_EQ(Form2->Edit1->Text(), "");
    }
    EXPECT_EQ(Form2->Label1->Caption(), "画面パスワードをどうぞ");

    // The same in every case.
    EXPECT_FALSE(Form1->Timer1->Enabled());
    EXPECT_EQ(Form1->Panel1->Color(), clSilver);
    EXPECT_GT(vcltest::CursorDisplayCount(), 0);
    EXPECT_FALSE(Form1->Memo1->Visible());
    EXPECT_EQ(Form1->Memo1->Left(), 24);
    EXPECT_EQ(Form1->Memo1->Top(), 15);
    EXPECT_EQ(Form1->Memo1->Width(), 260);
    EXPECT_EQ(Form1->Memo1->Height(), 60);
    EXPECT_EQ(Form1->Memo1->Font()->Height(), 27);
    EXPECT_FALSE(Form1->Memo1->ReadOnly());
    EXPECT_TRUE(Form1->Panel2->Visible());
    EXPECT_TRUE(Form1->Label1->Visible());
    EXPECT_TRUE(Form1->BitBtn12->Visible());
    for (int n = 1; n <= 10; ++n) {
        EXPECT_TRUE(Form1->SlotButton(n)->Visible());
        EXPECT_EQ(Form1->SlotButton(n)->Font()->Color(), clBlack);
    }
    EXPECT_EQ(Form1->BitBtn3->Caption(), "登録") << "an edit keeps its caption";
    EXPECT_EQ(Form1->WindowState(), wsNormal);
    EXPECT_EQ(Form1->BorderStyle(), bsSingle);
    // The board starts at 235, 139 and was moved to 400 above; both kinds of click put it at 200,
    // 100.
    EXPECT_EQ(Form1->Left(), 200);
    EXPECT_EQ(Form1->Top(), 100);
    EXPECT_EQ(Form1->Width(), 305);
    EXPECT_EQ(Form1->Height(), 300);
    EXPECT_EQ(Form1->ClientWidth(), 297);
    EXPECT_EQ(Form1->ClientHeight(), 273);
    if (o.form1Visible) {
        EXPECT_TRUE(vcltest::IsShowing(Form1));
        EXPECT_FALSE(vcltest::IsMaximized(Form1));
        EXPECT_FALSE(vcltest::IsFrameless(Form1));
        EXPECT_EQ(vcltest::ScreenLeft(Form1), 200);
        EXPECT_EQ(vcltest::ScreenTop(Form1), 100);
    }
    // The || binds before the ?:, so either flag selects fsStayOnTop. The bothUpBefore row clicks
    // the normal background, but its AwayAndBack has already passed through the away display.
    EXPECT_EQ(Form1->FormStyle(), o.fromAway || o.bothUpBefore ? fsStayOnTop : fsNormal)
        << "the return leaves the style as the away display set it";
}

INSTANTIATE_TEST_SUITE_P(Table, Form1Return, ::testing::ValuesIn(kOutcomes),
                         [](const auto& info) { return String(info.param.name); });

} // namespace
