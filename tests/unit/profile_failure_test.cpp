// Writes that cannot be made: the platform's Exception with "<name> に書き込めません", the
// old file as it was, and no temporary file left behind.

#include "support/Files.h"
#include "support/TempHome.h"
#include "vcl/IniFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Every file below root, with its content, so that "nothing changed" covers temporary files.
std::set<std::pair<std::string, std::string>> Snapshot(const fs::path& root) {
    std::set<std::pair<std::string, std::string>> all;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file())
            all.insert({e.path().string(), FileBytes(e.path()).value_or("?")});
        else
            all.insert({e.path().string(), "<dir>"});
    }
    return all;
}

const std::string kOld = "[MORIVAN]\r\nData1-A=old\r\n";

struct FailingWrite {
    const char* name;
    // Prepares the folder under root and gives the file name to pass to TIniFile.
    std::function<std::string(const TempHome&)> prepare;
};

const std::vector<FailingWrite> kFailingWrites = {
    {"ConfigHomeIsARegularFile",
     [](const TempHome& home) {
         PutFile(home.Root() / "plain", "not a folder\n");
         setenv("XDG_CONFIG_HOME", (home.Root() / "plain").c_str(), 1);
         return std::string("MORIVAN.ini");
     }},
    {"ParentOfPathIsARegularFile",
     [](const TempHome& home) {
         PutFile(home.Root() / "plain", "not a folder\n");
         return (home.Root() / "plain" / "MORIVAN.ini").string();
     }},
    {"FolderOfPathIsMissing",
     [](const TempHome& home) { return (home.Root() / "missing" / "MORIVAN.ini").string(); }},
    {"FileIsReadOnly",
     [](const TempHome& home) {
         PutFile(home.SettingsPath(), kOld);
         chmod(home.SettingsPath().c_str(), 0400);
         return std::string("MORIVAN.ini");
     }},
    {"FileIsAFolder",
     [](const TempHome& home) {
         fs::create_directories(home.SettingsPath());
         return std::string("MORIVAN.ini");
     }},
};

class ProfileFailure : public testing::TestWithParam<FailingWrite> {};

TEST_P(ProfileFailure, RaisesWithTheNameAndChangesNothing) {
    TempHome home;
    const std::string name = GetParam().prepare(home);
    const auto before = Snapshot(home.Root());
    TIniFile* ini = new TIniFile(name);
    try {
        ini->WriteString("MORIVAN", "Data1-A", "new");
        ADD_FAILURE() << "the write did not fail";
    } catch (const std::exception& e) {
        EXPECT_EQ(dynamic_cast<const Exception*>(&e) != nullptr, true);
        EXPECT_EQ(std::string(e.what()), name + " に書き込めません");
    }
    ini->Free();
    auto after = Snapshot(home.Root());
    // The lock file beside the data file may have been made; nothing else.
    std::erase_if(after, [](const auto& entry) {
        return fs::path(entry.first).filename() == ".MORIVAN.ini.lock";
    });
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Table, ProfileFailure, testing::ValuesIn(kFailingWrites),
                         [](const testing::TestParamInfo<FailingWrite>& info) {
                             return info.param.name;
                         });

// A full disk, made by a file size limit in a child process: the temporary file cannot be
// written out, so the old file must stay and the temporary file must go.
TEST(ProfileFailure, DiskFullKeepsTheOldFile) {
    TempHome home;
    PutFile(home.SettingsPath(), kOld);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        int status = 3;
        try {
            TIniFile("MORIVAN.ini").WriteString("MORIVAN", "Data1-B", std::string(500, 'x'));
            status = 1;
        } catch (const Exception& e) {
            status = std::string(e.what()) == "MORIVAN.ini に書き込めません" ? 0 : 2;
        }
        _exit(status);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no failure, 2: wrong message";
    EXPECT_EQ(FileBytes(home.SettingsPath()), kOld);
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(home.ConfigDir()))
        names.insert(e.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"MORIVAN.ini", ".MORIVAN.ini.lock"}));
}

} // namespace
