// The first-start marker and the seeding of the ten default destinations.

#include "settings/FirstStart.h"
#include "settings/Keys.h"
#include "support/Files.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The seeded file in CP932 with CRLF, as bytes.
const std::string kSeededFile = "[MORIVAN]\r\n"
                                "Data1-A=\x8e\xd0\x92\xb7\x8e\xba\r\n"             // 社長室
                                "Data2-A=\x91\x8d\x96\xb1\x95\x94\r\n"             // 総務部
                                "Data3-A=\x8c\x6f\x97\x9d\x95\x94\r\n"             // 経理部
                                "Data4-A=\x89\x63\x8b\xc6\x95\x94\r\n"             // 営業部
                                "Data5-A=\x8b\x5a\x8f\x70\x95\x94\r\n"             // 技術部
                                "Data6-A=\x89\xef\x8b\x63\x8e\xba\r\n"             // 会議室
                                "Data7-A=\x89\x9e\x90\xda\x8e\xba\r\n"             // 応接室
                                "Data8-A=\x90\x48\x8e\x96\x92\x86\r\n"             // 食事中
                                "Data9-A=\x83\x65\x83\x42\x81\x5b\x83\x5e\x83\x43" // ティータイ
                                "\x83\x80\r\n"                                     // ム
                                "Data10-A=\x82\xa8\x8e\xe8\x90\xf4\x82\xa2\r\n";   // お手洗い

// Spelled out here and not taken from the settings code, so that a changed name fails these tests:
// markers already recorded under the old name would no longer be found, and the defaults would be
// written again.
const std::string kMarkerName = "first-start-done";

TEST(FirstStart, FreshInstallSeedsExactlyTheTenDefaults) {
    TempHome home;
    EXPECT_FALSE(FirstStartMarkerPresent());
    SeedDefaultDestinations();
    EXPECT_TRUE(FirstStartMarkerPresent());
    // Comparing the whole file also fixes the order of the keys, the encoding and the line ends,
    // and shows that no note or password key was written.
    EXPECT_EQ(FileBytes(home.SettingsPath()), kSeededFile);

    // The same values are read back through the settings object, which gives UTF-8. Slots count
    // from 1 and the array from 0, so slot 10 is compared with element 9.
    SettingsFile ini = OpenSettings();
    for (int slot = 1; slot <= 10; ++slot) {
        EXPECT_EQ(ini->ReadString(kMainSection, DestinationKey(slot), ""),
                  kDefaultDestinations[static_cast<std::size_t>(slot - 1)]);
        EXPECT_EQ(ini->ReadString(kMainSection, NoteKey(slot), ""), "");
    }
    EXPECT_EQ(ini->ReadString(kPasswordSection, kPasswordKey, ""), "");

    struct stat st;
    ASSERT_EQ(stat(home.StateDir().c_str(), &st), 0);
    // The mask drops the file type and keeps the permission and special bits: the owner alone may
    // enter the folder.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(fs::exists(home.StateDir() / kMarkerName));
}

TEST(FirstStart, LaterStartsWriteNothingEvenWhenTheFileIsGone) {
    TempHome home;
    SeedDefaultDestinations();
    // One destination must differ from its default, or a second seeding would write equal bytes
    // and go unnoticed. Here it would turn "mine" back into 経理部.
    OpenSettings()->WriteString(kMainSection, DestinationKey(3), "mine");
    const auto before = FileBytes(home.SettingsPath());
    SeedDefaultDestinations();
    EXPECT_EQ(FileBytes(home.SettingsPath()), before);

    // The marker alone decides, not the settings file: after the file is deleted the destinations
    // stay empty.
    fs::remove(home.SettingsPath());
    SeedDefaultDestinations();
    EXPECT_FALSE(fs::exists(home.SettingsPath()));
    EXPECT_EQ(OpenSettings()->ReadString(kMainSection, DestinationKey(1), ""), "");
}

TEST(FirstStart, LostMarkerSeedsOverDestinationsAndKeepsNotesAndPassword) {
    TempHome home;
    // A settings file without a marker counts as a first start, so "mine" is lost, while the note
    // and the password have keys that the seeding does not write.
    PutFile(home.SettingsPath(), "[MORIVAN]\r\nData1-A=mine\r\nData1-B=note\r\n"
                                 "[PW]\r\nLOCK=secret\r\n");
    SeedDefaultDestinations();
    const std::string slot1 = "Data1-A=\x8e\xd0\x92\xb7\x8e\xba\r\n";
    // What remains after cutting the header and slot 1 is the lines of slots 2 to 10.
    const std::string rest = kSeededFile.substr(std::string("[MORIVAN]\r\n").size() + slot1.size());
    // Data1-A is replaced where it stands. The nine new keys go to the end of their section, after
    // the note and before [PW].
    EXPECT_EQ(FileBytes(home.SettingsPath()),
              "[MORIVAN]\r\n" + slot1 + "Data1-B=note\r\n" + rest + "[PW]\r\nLOCK=secret\r\n");
}

// Without a marker every start would write the defaults over the user's destinations, so a
// marker that cannot be recorded stops the seeding with a message naming it.
TEST(FirstStart, UnrecordableMarkerRaisesAndSeedsNothing) {
    TempHome home;
    PutFile(home.Root() / "plain", "not a folder\n");
    // No folder can be created below a plain file, whoever runs the test; taking away permissions
    // would not stop root.
    setenv("XDG_STATE_HOME", (home.Root() / "plain").c_str(), 1);
    try {
        SeedDefaultDestinations();
        // This records a failure without leaving the test, so the checks after the handler still
        // run.
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "初回起動の記録 " + (home.Root() / "plain").string() +
                                             "/morivan/" + kMarkerName + " を作成できません");
    }
    // No settings file may exist, which shows that the marker is recorded before the first
    // destination is written.
    EXPECT_FALSE(fs::exists(home.SettingsPath()));
    EXPECT_FALSE(FirstStartMarkerPresent());
}

// A symbolic link in the marker's place is never followed: no file appears at its target,
// and, the marker not being recorded, nothing is seeded.
TEST(FirstStart, DanglingLinkAtTheMarkerIsNotFollowed) {
    TempHome home;
    fs::create_directories(home.StateDir());
    const fs::path target = home.Root() / "target";
    const fs::path marker = home.StateDir() / kMarkerName;
    // The target does not exist, so creating the marker through the link would make a file appear
    // there.
    fs::create_symlink(target, marker);
    try {
        SeedDefaultDestinations();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "初回起動の記録 " + marker.string() + " を作成できません");
    }
    // symlink_status looks at the path itself, so even a link left at the target would be noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    // The link must not have been replaced by a real marker either.
    EXPECT_TRUE(fs::is_symlink(marker));
    EXPECT_FALSE(fs::exists(home.SettingsPath()));
}

// A failed write stops the seeding at that write; the marker stays recorded.
TEST(FirstStart, FailedSeedingWriteRaisesTheWriteErrorAndKeepsTheMarker) {
    TempHome home;
    PutFile(home.Root() / "plain", "not a folder\n");
    // Only the settings folder is made unusable. The state folder still works, so the marker is
    // recorded before the write fails.
    setenv("XDG_CONFIG_HOME", (home.Root() / "plain").c_str(), 1);
    try {
        SeedDefaultDestinations();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "MORIVAN.ini に書き込めません");
    }
    // With the marker kept, the next start does not try the seeding again.
    EXPECT_TRUE(FirstStartMarkerPresent());
}

TEST(SettingsKeys, SlotKeysAreFormedWithoutLeadingZero) {
    EXPECT_EQ(DestinationKey(1), "Data1-A");
    EXPECT_EQ(DestinationKey(10), "Data10-A");
    EXPECT_EQ(NoteKey(7), "Data7-B");
    // 0 and 11 are the nearest values outside the range of 1 to 10, and both kinds of key share
    // the check.
    EXPECT_THROW(NoteKey(0), std::out_of_range);
    EXPECT_THROW(DestinationKey(11), std::out_of_range);
    EXPECT_EQ(OpenSettings()->FileName(), "MORIVAN.ini");
}

} // namespace
