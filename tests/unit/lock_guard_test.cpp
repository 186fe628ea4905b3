// The lock's guard as a real process: what it runs when the connection closes, the messages
// that got there first deciding, and what it leaves of the program's files and terminal.

#include "support/Files.h"
#include "support/TempHome.h"
#include "vcl/core/LockGuard.h"
#include "vcl/testing/Seam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

size_t Lines(const std::string& text) {
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

// Waits for the guard to end after the connection closed: then it has run what it runs.
int AwaitGuard(const vcl::LockGuard& guard) {
    int status = 0;
    EXPECT_EQ(waitpid(guard.Pid(), &status, 0), guard.Pid());
    return status;
}

// Standard error of the guards started while it lives, read back as text.
class CapturedStderr {
public:
    explicit CapturedStderr(const std::filesystem::path& file) : file_(file) {
        saved_ = dup(STDERR_FILENO);
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~CapturedStderr() { Restore(); }
    std::string Text() {
        Restore();
        return FileBytes(file_).value_or("");
    }

private:
    void Restore() {
        if (saved_ < 0)
            return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    std::filesystem::path file_;
    int saved_ = -1;
};

class LockGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        record_ = home_.Root() / "lock-calls";
        setenv("MORIVAN_LOCK_COMMAND", ("echo locked >> '" + record_.string() + "'").c_str(), 1);
    }
    void TearDown() override { unsetenv("MORIVAN_LOCK_COMMAND"); }
    std::string Calls() const { return FileBytes(record_).value_or(""); }

    TempHome home_;
    std::filesystem::path record_;
};

struct Sequence {
    const char* name;
    std::vector<bool> steps; // SetLocked(step) in this order
    bool locks;              // the session is locked when the connection closes
};

class LockGuardSequence : public LockGuardTest, public ::testing::WithParamInterface<Sequence> {};

TEST_P(LockGuardSequence, LocksTheSessionOnlyWhenTheConnectionClosesLocked) {
    vcl::LockGuard guard;
    ASSERT_TRUE(guard.Start());
    for (bool step : GetParam().steps)
        guard.SetLocked(step);
    guard.Close();
    const int status = AwaitGuard(guard);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Calls(), GetParam().locks ? "locked\n" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, LockGuardSequence,
    ::testing::Values(Sequence{"NeverLocked", {}, false}, Sequence{"Locked", {true}, true},
                      Sequence{"LockedThenOpen", {true, false}, false},
                      Sequence{"LockedAgain", {true, false, true}, true},
                      // Repeats of one state are one state.
                      Sequence{"LockedTwiceOpenOnce", {true, true, false}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LockGuardTest, SaysSoWhenTheLockCommandFails) {
    setenv("MORIVAN_LOCK_COMMAND", "exit 3", 1);
    CapturedStderr err(home_.Root() / "stderr");
    vcl::LockGuard guard;
    ASSERT_TRUE(guard.Start());
    guard.SetLocked(true);
    guard.Close();
    AwaitGuard(guard);
    EXPECT_NE(err.Text().find("MORIVAN_LOCK_COMMAND failed"), std::string::npos);
}

TEST_F(LockGuardTest, SaysSoWhenNoDesktopLockCanBeFound) {
    unsetenv("MORIVAN_LOCK_COMMAND");
    const std::string path = getenv("PATH") ? getenv("PATH") : "";
    const std::string session = getenv("XDG_SESSION_ID") ? getenv("XDG_SESSION_ID") : "";
    unsetenv("XDG_SESSION_ID");
    setenv("PATH", home_.Root().c_str(), 1); // neither loginctl nor xdg-screensaver
    CapturedStderr err(home_.Root() / "stderr");
    vcl::LockGuard guard;
    const bool started = guard.Start();
    setenv("PATH", path.c_str(), 1);
    if (!session.empty())
        setenv("XDG_SESSION_ID", session.c_str(), 1);
    ASSERT_TRUE(started);
    guard.SetLocked(true);
    guard.Close();
    AwaitGuard(guard);
    EXPECT_NE(err.Text().find("xdg-screensaver lock"), std::string::npos);
}

// Killed first, the guard is replaced at once by one that knows the screen is locked, so that
// a kill of the program right after still locks the session; the program says so, once.
TEST_F(LockGuardTest, AKilledGuardIsReplacedAtOnceByOneThatKnowsTheLock) {
    CapturedStderr err(home_.Root() / "stderr");
    vcl::LockGuard guard;
    ASSERT_TRUE(guard.Start());
    guard.SetLocked(true);
    const int first = guard.Pid();
    ASSERT_EQ(kill(first, SIGKILL), 0);
    ASSERT_TRUE(WaitFor([&] { return guard.Pid() != first; }, std::chrono::milliseconds(500)))
        << "no new guard";
    guard.Close();
    AwaitGuard(guard);
    EXPECT_EQ(Calls(), "locked\n");
    const std::string text = err.Text();
    EXPECT_EQ(Lines(text), 1u) << text;
    EXPECT_NE(text.find("lock's guard (process " + std::to_string(first) + ") has ended"),
              std::string::npos)
        << text;
}

// A fresh copy of the program that ends as it starts (the program run under a loader or a
// tool, which /proc/self/exe names) gives way to a fork that stays and locks the session: one
// replacement and one line, not a copy after a copy.
TEST_F(LockGuardTest, ACopyThatCannotBeTheGuardGivesWayToAFork) {
    struct Copy {
        Copy() { vcl::seam::SetGuardProgram("/bin/true"); }
        ~Copy() { vcl::seam::SetGuardProgram(nullptr); }
    } copy;
    CapturedStderr err(home_.Root() / "stderr");
    vcl::LockGuard guard;
    ASSERT_TRUE(guard.Start());
    const int first = guard.Pid();
    ASSERT_TRUE(WaitFor([&] { return guard.Pid() != first; }, std::chrono::milliseconds(500)))
        << "the copy was not replaced";
    const int fork = guard.Pid();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(guard.Pid(), fork);
    EXPECT_EQ(kill(fork, 0), 0);
    guard.SetLocked(true);
    guard.Close();
    AwaitGuard(guard);
    EXPECT_EQ(Calls(), "locked\n");
    const std::string text = err.Text();
    EXPECT_EQ(Lines(text), 1u) << text;
}

// A stopped guard could not lock anything: the program locks the session itself as soon as
// its screen is locked, and a stopped guard while the screen is open changes nothing.
TEST_F(LockGuardTest, TheProgramLocksTheSessionItselfWhenTheGuardIsStopped) {
    vcl::LockGuard guard;
    ASSERT_TRUE(guard.Start());
    ASSERT_EQ(kill(guard.Pid(), SIGSTOP), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_EQ(Calls(), "");
    guard.SetLocked(true);
    EXPECT_TRUE(WaitFor([&] { return Calls() == "locked\n"; }, std::chrono::milliseconds(1500)))
        << Calls();
    kill(guard.Pid(), SIGCONT);
    guard.SetLocked(false);
    guard.Close();
    AwaitGuard(guard);
    EXPECT_EQ(Calls(), "locked\n");
}

// The watch's thread, found by its name, and how often it has been woken so far.
long WatchWakes() {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (FileBytes(task.path() / "comm").value_or("") != "morivan-watch\n")
            continue;
        const std::string status = FileBytes(task.path() / "status").value_or("");
        const auto at = status.find("voluntary_ctxt_switches:");
        return at == std::string::npos ? -1 : std::stol(status.substr(at + 24));
    }
    return -1;
}

// Pings from the event loop, four times a second as a loop's wakes might come, for a while.
void PingFor(vcl::LockGuard& guard, std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) {
        guard.Ping();
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

// The event loop pings the guard on wakes it has anyway, and the watch's thread sleeps while
// it does; a guard stopped meanwhile is found at the loop's next ping.
TEST_F(LockGuardTest, TheWatchSleepsWhileTheEventLoopPingsAndAStoppedGuardIsFound) {
    vcl::LockGuard guard;
    ASSERT_TRUE(guard.Start());
    guard.SetLocked(true);
    PingFor(guard, std::chrono::milliseconds(500)); // the lock's first moments wake the thread
    const long wakes = WatchWakes();
    ASSERT_GE(wakes, 0) << "no watch thread";
    PingFor(guard, std::chrono::milliseconds(3000));
    EXPECT_LE(WatchWakes() - wakes, 1) << "the thread woke while the loop pinged";
    EXPECT_EQ(Calls(), "");

    ASSERT_EQ(kill(guard.Pid(), SIGSTOP), 0);
    PingFor(guard, std::chrono::milliseconds(1300));
    EXPECT_EQ(Calls(), "locked\n") << "the loop's ping did not find the stop";
    kill(guard.Pid(), SIGCONT);
    guard.SetLocked(false);
    guard.Close();
    AwaitGuard(guard);
}

// A loop that stops pinging (it hangs) leaves the thread to ping on its own: a guard stopped
// then is still found.
TEST_F(LockGuardTest, TheWatchPingsItselfOnceTheEventLoopGoesQuiet) {
    struct Silence {
        Silence() { vcl::seam::SetLoopPingSilence(1500); }
        ~Silence() { vcl::seam::SetLoopPingSilence(0); }
    } silence;
    vcl::LockGuard guard;
    ASSERT_TRUE(guard.Start());
    guard.SetLocked(true);
    PingFor(guard, std::chrono::milliseconds(1500));
    ASSERT_EQ(kill(guard.Pid(), SIGSTOP), 0);
    EXPECT_TRUE(WaitFor([&] { return Calls() == "locked\n"; }, std::chrono::milliseconds(4000)))
        << Calls();
    kill(guard.Pid(), SIGCONT);
    guard.SetLocked(false);
    guard.Close();
    AwaitGuard(guard);
}

// The other way round: the guard locks the session when the program is stopped while its
// screen is locked, and again when the program is then killed.
TEST_F(LockGuardTest, TheGuardLocksTheSessionWhenTheProgramIsStoppedWhileLocked) {
    int pidPipe[2];
    ASSERT_EQ(pipe(pidPipe), 0);
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        vcl::LockGuard guard;
        if (!guard.Start())
            _exit(1);
        guard.SetLocked(true);
        const int pid = guard.Pid();
        if (write(pidPipe[1], &pid, sizeof pid) != sizeof pid)
            _exit(1);
        for (;;)
            pause();
    }
    close(pidPipe[1]);
    int guardPid = 0;
    ASSERT_EQ(read(pidPipe[0], &guardPid, sizeof guardPid), ssize_t(sizeof guardPid));
    close(pidPipe[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Calls(), "");
    ASSERT_EQ(kill(program, SIGSTOP), 0);
    EXPECT_TRUE(WaitFor([&] { return Calls() == "locked\n"; }, std::chrono::milliseconds(1500)))
        << Calls();
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
    EXPECT_TRUE(
        WaitFor([&] { return Calls() == "locked\nlocked\n"; }, std::chrono::milliseconds(1500)))
        << Calls();
    WaitFor([&] { return kill(guardPid, 0) != 0; }, std::chrono::milliseconds(2000));
}

// The guard outlives nothing of the program: no file of the program kept open (a pipe the
// program writes to ends when the program ends), no terminal (a session of its own), and a
// name of its own in the process list.
TEST_F(LockGuardTest, KeepsNoFileOrTerminalOfTheProgram) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    vcl::LockGuard guard;
    ASSERT_TRUE(guard.Start());
    close(pipeEnds[1]);
    // The guard lets go of its copy as it starts; one it keeps would hold the pipe open.
    pollfd end{pipeEnds[0], POLLIN, 0};
    ASSERT_EQ(poll(&end, 1, 5000), 1) << "the guard holds the pipe open";
    char byte;
    EXPECT_EQ(read(pipeEnds[0], &byte, 1), 0);
    close(pipeEnds[0]);
    EXPECT_EQ(getsid(guard.Pid()), guard.Pid());
    const auto comm = FileBytes("/proc/" + std::to_string(guard.Pid()) + "/comm");
    EXPECT_EQ(comm.value_or(""), "morivan-guard\n");
    guard.Close();
    AwaitGuard(guard);
}

} // namespace
