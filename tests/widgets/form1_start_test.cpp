// The main window at program start: seeding, the password notice, the captions and the look.

#include "form1_fixture.h"

#include <functional>
#include <ostream>

namespace {

// Index 0 holds slot 1. Comparing the whole list at once shows in one failure message which
// captions ended up on the wrong button.
std::vector<String> Captions() {
    std::vector<String> captions;
    for (int n = 1; n <= 10; ++n)
        captions.push_back(Form1->SlotButton(n)->Caption());
    return captions;
}

const std::vector<String> kDefaults(kDefaultDestinations.begin(), kDefaultDestinations.end());
const std::vector<String> kEmpty(10, "");
constexpr const char* kNotice = "画面パスワードが設定されています";

class Form1Start : public BoardFixture {};

TEST_F(Form1Start, FirstStartSeedsTheTenDefaults) {
    Start();
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(Captions(), kDefaults);
    EXPECT_EQ(Form1->Label1->Caption(), "");
    EXPECT_FALSE(LockOn);
    EXPECT_EQ(MoveX, 1);
    EXPECT_EQ(MoveY, 1);
    EXPECT_EQ(Form1->StoredPassword, "");
    EXPECT_EQ(MemoLines(), (std::vector<String>{"お手洗い", ""}));
    EXPECT_TRUE(FirstStartMarkerPresent());

    String expected = "[MORIVAN]\r\n";
    for (int n = 1; n <= 10; ++n)
        expected += DestinationKey(n) + "=" + kDefaults[n - 1] + "\r\n";
    // Compares the whole file, so an extra section, a note key or another order of the slots would
    // fail as well. The file is in CP932 and the literals are UTF-8, hence the conversion.
    EXPECT_EQ(Cp932ToUtf8(FileBytes()), expected);
}

// Both stored forms: a verifier as the program writes it, clear text as a hand edit. The
// verifier is made in the test: hashing takes a while.
struct StoredForm {
    const char* name;
    std::function<String()> stored;
};

std::ostream& operator<<(std::ostream& os, const StoredForm& f) {
    return os << f.name;
}

const StoredForm kStoredForms[] = {
    {"Verifier", [] { return PasswordStoredForm("Himitsu1"); }},
    {"ClearText", [] { return String("Himitsu1"); }},
};

class Form1StartWithPassword : public BoardFixture,
                               public ::testing::WithParamInterface<StoredForm> {};

TEST_P(Form1StartWithPassword, ShowsTheNotice) {
    const String stored = GetParam().stored();
    StoreBeforeStart({{"Data1-A", "会議室"}}, stored);
    Start();
    EXPECT_TRUE(LockOn);
    // The password is kept as the file holds it: a clear text stays clear text in memory and is
    // not turned into a verifier at start.
    EXPECT_EQ(Form1->StoredPassword, stored);
    EXPECT_EQ(Form1->Label1->Caption(), kNotice);
    EXPECT_TRUE(vcltest::IsShowing(Form1->Label1));
    EXPECT_EQ(Form1->Label1->Font()->Color(), clBlue);
    EXPECT_EQ(Form1->BitBtn1->Caption(), "会議室");
}

INSTANTIATE_TEST_SUITE_P(StoredForms, Form1StartWithPassword, ::testing::ValuesIn(kStoredForms),
                         [](const auto& info) { return info.param.name; });

TEST_F(Form1Start, LaterStartAfterTheFileWasDeletedSeedsNothing) {
    // The marker without a settings file is what tells a deleted file from a first start; with no
    // marker this start would seed the ten defaults.
    RecordFirstStartMarker();
    Start();
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(Captions(), kEmpty);
    EXPECT_FALSE(LockOn);
    EXPECT_EQ(Form1->Label1->Caption(), "");
    EXPECT_FALSE(std::filesystem::exists(home_->SettingsPath())) << "nothing is written at start";
    EXPECT_EQ(MemoLines(), (std::vector<String>{"", ""}));
}

TEST_F(Form1Start, LostMarkerWritesDefaultsOverTheUsersDestinationsOnly) {
    // Seeding touches only the DataN-A keys: 自分の部屋 and 工場 give way to the defaults, while the note
    // Data1-B and the password section survive.
    Write({{"Data1-A", "自分の部屋"}, {"Data1-B", "内線100"}, {"Data7-A", "工場"}});
    Write(kPasswordSection, kPasswordKey, "Himitsu1");
    ASSERT_FALSE(FirstStartMarkerPresent());
    Start();
    EXPECT_EQ(Captions(), kDefaults);
    EXPECT_EQ(ReadMain("Data1-B"), "内線100");
    EXPECT_TRUE(LockOn);
    EXPECT_EQ(Form1->Label1->Caption(), kNotice);
    EXPECT_TRUE(FirstStartMarkerPresent());
}

TEST_F(Form1Start, FailedSeedingWriteIsShownAndTheStartGoesOn) {
    FailWrites();
    Start();
    // One error for the whole seeding, not one for each of the ten defaults. The ASSERT also
    // guards errors_[0] below.
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], kWriteError);
    EXPECT_EQ(Captions(), kEmpty);
    EXPECT_FALSE(LockOn);
    EXPECT_EQ(Form1->Label1->Caption(), "");
    EXPECT_TRUE(FirstStartMarkerPresent()) << "the next start must not seed again";
    // The creation of the windows went on after the error.
    ASSERT_NE(Form2, nullptr);
    ASSERT_NE(Form3, nullptr);
    EXPECT_TRUE(vcltest::IsShowing(Form1));
    EXPECT_EQ(MoveX, 1);
    EXPECT_EQ(MoveY, 1);
}

// A first start that cannot seed, with a password in the file already (kept from another
// machine, say): the error shows, and the stored password locks all the same.
struct SeedingFailure {
    const char* name;
    // Runs after the settings are stored and before the start. A plain function pointer suffices
    // because the lambdas in the table capture nothing.
    void (*block)(const TempHome&); // what stands in the seeding's way
    // Only the beginning of the expected message; the test compares it as a prefix, and the rest
    // may vary.
    const char* error;
};

std::ostream& operator<<(std::ostream& os, const SeedingFailure& f) {
    return os << f.name;
}

const SeedingFailure kSeedingFailures[] = {
    {"ReadOnlySettingsFile",
     [](const TempHome& home) {
         // The permissions are replaced, leaving read access for the owner, so the stored password
         // can still be loaded although seeding cannot write.
         std::filesystem::permissions(home.SettingsPath(), std::filesystem::perms::owner_read);
     },
     kWriteError},
    // Root writes into a read-only folder, so the marker folder is a file instead.
    {"MarkerFolderUnusable",
     [](const TempHome& home) {
         std::filesystem::create_directories(home.StateDir().parent_path());
         std::ofstream(home.StateDir()) << "x";
     },
     "初回起動の記録"},
};

class Form1FailedSeeding : public BoardFixture,
                           public ::testing::WithParamInterface<SeedingFailure> {};

TEST_P(Form1FailedSeeding, ShowsTheErrorAndStillLocks) {
    const SeedingFailure& f = GetParam();
    const String stored = PasswordStoredForm("Himitsu1");
    Write({{"Data1-A", "自分の部屋"}});
    Write(kPasswordSection, kPasswordKey, stored);
    ASSERT_FALSE(FirstStartMarkerPresent());
    // Must follow the two writes: the obstacle may make the file read-only, and setting
    // permissions on a missing file throws.
    f.block(*home_);
    Start();

    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].rfind(f.error, 0), 0u) << errors_[0];
    EXPECT_TRUE(LockOn);
    EXPECT_EQ(Form1->StoredPassword, stored);
    EXPECT_EQ(Form1->Label1->Caption(), kNotice);
    // LostMarkerWritesDefaultsOverTheUsersDestinationsOnly sees the same entry replaced by the
    // default; here its survival, and the blank slot 2, show that no default reached the file.
    EXPECT_EQ(Form1->BitBtn1->Caption(), "自分の部屋") << "the seeding wrote nothing";
    EXPECT_EQ(Form1->BitBtn2->Caption(), "");

    // Goes through a whole trip to the away display and back, since LockOn and the notice alone
    // would not show that the lock window comes up.
    AwayAndBack(1);
    vcltest::ProcessEvents();
    EXPECT_TRUE(Form2->Visible());
    EXPECT_FALSE(Form1->Visible()) << "the board stays behind the lock";
}

INSTANTIATE_TEST_SUITE_P(Table, Form1FailedSeeding, ::testing::ValuesIn(kSeedingFailures),
                         [](const auto& info) { return String(info.param.name); });

TEST_F(Form1Start, WideStoredDestinationStaysOnItsOwnButton) {
    const String wide = "東京本社第一会議室（十二階東側エレベーター前）";
    StoreBeforeStart({{"Data1-A", wide},
                      {"Data2-A", "総務部"},
                      {"Data3-A", "経理部"},
                      {"Data10-A", wide + "その二"}});
    Start();
    const String first = Form1->BitBtn1->Caption();
    EXPECT_FALSE(first.empty());
    // The button gets only what fits on the first displayed line, so it is shorter than the stored
    // value; the lines that follow must not slide on to the buttons of the next slots.
    EXPECT_LT(first.size(), wide.size());
    EXPECT_EQ(wide.rfind(first, 0), 0u) << "the first displayed line of the stored value";
    EXPECT_EQ(Form1->BitBtn2->Caption(), "総務部");
    EXPECT_EQ(Form1->BitBtn3->Caption(), "経理部");
    for (int n = 4; n <= 9; ++n)
        EXPECT_EQ(Form1->SlotButton(n)->Caption(), "") << "slot " << n;
    // The value of slot 10 differs from that of slot 1 only after the point of the wrap, so both
    // break at the same place.
    EXPECT_EQ(Form1->BitBtn10->Caption(), first) << "same start, same first line";
    EXPECT_EQ(MemoLines(), (std::vector<String>{first, ""}));
}

// A hand-edited file may hold bytes that make no CP932 character: the slot shows them as "?",
// on its own button.
TEST_F(Form1Start, BytesThatAreNoCharacterShowOnTheirOwnButton) {
    StoreBeforeStart({{"Data1-A", "one"}}); // makes the settings folder
    {
        // The inner block closes the stream, and so flushes the file, before Start reads it.
        std::ofstream out(home_->SettingsPath(), std::ios::binary | std::ios::trunc);
        // tw\x80o comes out as tw?o, and the two bytes \x85\x40 as a single ?. Neither may shift
        // the slots after it.
        out << "[MORIVAN]\r\nData1-A=one\r\nData2-A=tw\x80o\r\nData3-A=\x85\x40\r\n";
    }
    Start();
    EXPECT_EQ(Captions(), (std::vector<String>{"one", "tw?o", "?", "", "", "", "", "", "", ""}));
}

TEST_F(Form1Start, LayoutAsDesigned) {
    Start();
    EXPECT_EQ(Form1->Caption(), "モリバン");
    EXPECT_EQ(vcltest::ScreenLeft(Form1), 235);
    EXPECT_EQ(vcltest::ScreenTop(Form1), 139);
    EXPECT_EQ(Form1->ClientWidth(), 297);
    EXPECT_EQ(Form1->ClientHeight(), 273);
    EXPECT_EQ(Form1->Width(), 305);
    EXPECT_EQ(Form1->Height(), 300);
    EXPECT_EQ(Form1->BorderIcons(), biSystemMenu | biMinimize);
    EXPECT_FALSE(Form1->Timer1->Enabled());
    EXPECT_EQ(Form1->Timer1->Interval(), 10u);
    EXPECT_EQ(Form1->Memo1->Lines()->Count(), 2);

    // What the screen shows, in client coordinates of Form1 (Panel1 starts at -5, -8).
    struct Probe {
        const char* what;
        TControl* control;
        int x, y;
        unsigned rgb;
    };
    // The third probe measures through Panel1's coordinates and still expects Panel2's colour,
    // which shows that Panel2 covers the memo.
    const Probe probes[] = {
        {"Panel1 background", Form1->Panel1, 10, 260, 0xC0C0C0},
        {"Panel2 in the memo's place", Form1->Panel2, 5, 5, 0xFFFF00},
        {"Memo1 is hidden under Panel2", Form1->Panel1, 24 + 5, 32 + 5, 0xFFFF00},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(vcltest::PixelAt(p.control, p.x, p.y), p.rgb) << p.what;
    EXPECT_FALSE(vcltest::IsShowing(Form1->Memo1));
    EXPECT_TRUE(vcltest::IsShowing(Form1->Panel2));
    EXPECT_TRUE(vcltest::IsShowing(Form1->BitBtn12));
    // The empty notice label sizes itself to one blank, one line high.
    EXPECT_EQ(Form1->Label1->Left(), 25);
    EXPECT_EQ(Form1->Label1->Top(), 12);
    EXPECT_EQ(Form1->Label1->Height(), 16);

    for (int n = 1; n <= 10; ++n) {
        TBitBtn* b = Form1->SlotButton(n);
        SCOPED_TRACE(b->Name());
        // Slot N is made of the members BitBtnN, PopupMenuN and KN, named so.
        const String number = std::to_string(n);
        EXPECT_EQ(b->Name(), "BitBtn" + number);
        ASSERT_NE(b->PopupMenu(), nullptr);
        EXPECT_EQ(b->PopupMenu()->Name(), "PopupMenu" + number);
        ASSERT_EQ(b->PopupMenu()->Count(), 1);
        EXPECT_EQ(b->PopupMenu()->Items(0)->Name(), "K" + number);
        EXPECT_EQ(b->PopupMenu()->Items(0)->Caption(), "編集");
        EXPECT_EQ(b->Left(), n % 2 ? 24 : 165);
        // Two columns and five rows, 28 apart, by integer division: slots 1 and 2 give 100, slots
        // 3 and 4 give 128, slots 9 and 10 give 212.
        EXPECT_EQ(b->Top(), 100 + 28 * ((n - 1) / 2));
        EXPECT_EQ(b->Hint(), "右クリックで編集");
        EXPECT_TRUE(b->ShowHint());
        // Slot 1 has tab order 11 and so comes after slots 2 to 10, which use their own number.
        EXPECT_EQ(b->TabOrder(), n == 1 ? 11 : n);
        EXPECT_EQ(b->Font()->Color(), clBlack);
        EXPECT_TRUE(vcltest::IsShowing(b));
    }
}

} // namespace
