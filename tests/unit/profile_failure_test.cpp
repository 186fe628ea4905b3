// Writes that cannot be made: the platform's Exception with "<name> に書き込めません", the
// old file as it was, and no temporary file left behind.

#include "support/Files.h"
#include "support/TempHome.h"
#include "vcl/core/IniFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <poll.h>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/file.h>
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

// The names in the settings folder, to show that no temporary file stays.
std::set<std::string> NamesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename());
    return names;
}

// A batch stops at the first write that cannot be made: the ones before it are in place, the
// rest not tried, and the write error is raised all the same.
TEST(ProfileFailure, BatchStopsAtAnUnstorableValueKeepingTheWritesBeforeIt) {
    TempHome home;
    fs::create_directories(home.ConfigDir());
    PutFile(home.SettingsPath(), kOld);
    TIniFile ini("MORIVAN.ini");
    EXPECT_THROW(
        ini.WriteStrings("MORIVAN",
                         {{"Data1-A", "first"}, {"Data2-A", "caf\u00e9"}, {"Data3-A", "third"}}),
        Exception);
    EXPECT_EQ(FileBytes(home.SettingsPath()), "[MORIVAN]\r\nData1-A=first\r\n");
    EXPECT_EQ(NamesIn(home.ConfigDir()),
              (std::set<std::string>{".MORIVAN.ini.lock", "MORIVAN.ini"}));
}

// A full disk, made by a file size limit in a child process that keeps SIGXFSZ's default
// action (ending the process): whatever the limit, the write either fails with the write
// error or goes through, the old file stays whole and no temporary file is left.
TEST(ProfileFailure, FileSizeLimitFailsTheWriteAndKeepsTheOldFile) {
    const std::string value(500, 'x');
    const std::string updated = kOld + "Data1-B=" + value + "\r\n";
    for (rlim_t limit : {rlim_t(0), rlim_t(1), rlim_t(kOld.size()), rlim_t(updated.size() - 1),
                         rlim_t(updated.size())}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        TempHome home;
        PutFile(home.SettingsPath(), kOld);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            struct rlimit rl = {limit, limit};
            setrlimit(RLIMIT_FSIZE, &rl);
            int status = 3;
            try {
                TIniFile("MORIVAN.ini").WriteString("MORIVAN", "Data1-B", value);
                status = 1;
            } catch (const Exception& e) {
                status = std::string(e.what()) == "MORIVAN.ini に書き込めません" ? 0 : 2;
            }
            // The signal is neither left blocked nor left pending for later.
            sigset_t mask, pending;
            pthread_sigmask(SIG_BLOCK, nullptr, &mask);
            sigpending(&pending);
            if (sigismember(&mask, SIGXFSZ) || sigismember(&pending, SIGXFSZ))
                status = 4;
            _exit(status);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        const bool fits = limit >= updated.size();
        EXPECT_EQ(WEXITSTATUS(status), fits ? 1 : 0)
            << "0: write error, 1: written, 2: wrong message, 4: SIGXFSZ blocked or pending";
        EXPECT_EQ(FileBytes(home.SettingsPath()), fits ? updated : kOld);
        EXPECT_EQ(NamesIn(home.ConfigDir()),
                  (std::set<std::string>{"MORIVAN.ini", ".MORIVAN.ini.lock"}));
    }
}

// Another process holding the settings lock, as a copy of the program stopped in its save
// would: a child that takes the lock with flock and keeps it until the end of its hold or
// until released.
class LockHolder {
public:
    LockHolder(const fs::path& lockPath, int holdMilliseconds) {
        int locked[2], release[2];
        if (pipe(locked) != 0 || pipe(release) != 0)
            throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ < 0)
            throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            close(locked[0]);
            close(release[1]);
            int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0 || flock(fd, LOCK_EX) != 0)
                _exit(1);
            if (write(locked[1], "l", 1) != 1)
                _exit(1);
            struct pollfd p = {release[0], POLLIN, 0};
            poll(&p, 1, holdMilliseconds); // returns early when the parent closes its end
            _exit(0);
        }
        close(locked[1]);
        close(release[0]);
        release_ = release[1];
        char c;
        bool ok = read(locked[0], &c, 1) == 1;
        close(locked[0]);
        if (!ok)
            throw std::runtime_error("the lock holder did not get the lock");
    }
    ~LockHolder() { Release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    void Release() {
        if (release_ >= 0)
            close(release_);
        release_ = -1;
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
};

TEST(ProfileFailure, LockHeldByAnotherProcessFailsTheWriteAfterAWait) {
    TempHome home;
    PutFile(home.SettingsPath(), kOld);
    // Far longer than a write may wait: a write that waits for the lock without end succeeds
    // only once the hold ends, and fails this test.
    LockHolder holder(home.ConfigDir() / ".MORIVAN.ini.lock", 60000);
    try {
        TIniFile("MORIVAN.ini").WriteString("MORIVAN", "Data1-A", "new");
        ADD_FAILURE() << "the write did not fail";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "MORIVAN.ini に書き込めません");
    }
    EXPECT_EQ(FileBytes(home.SettingsPath()), kOld);
    EXPECT_EQ(NamesIn(home.ConfigDir()),
              (std::set<std::string>{"MORIVAN.ini", ".MORIVAN.ini.lock"}));

    holder.Release();
    TIniFile("MORIVAN.ini").WriteString("MORIVAN", "Data1-A", "new");
    EXPECT_EQ(FileBytes(home.SettingsPath()), "[MORIVAN]\r\nData1-A=new\r\n");
}

TEST(ProfileFailure, LockReleasedWithinTheWaitLetsTheWriteThrough) {
    TempHome home;
    PutFile(home.SettingsPath(), kOld);
    LockHolder holder(home.ConfigDir() / ".MORIVAN.ini.lock", 1000);
    TIniFile("MORIVAN.ini").WriteString("MORIVAN", "Data1-A", "new");
    EXPECT_EQ(FileBytes(home.SettingsPath()), "[MORIVAN]\r\nData1-A=new\r\n");
}

} // namespace
