#include "vcl/core/LockGuard.h"

#include "vcl/testing/Seam.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace vcl {

namespace {

constexpr char kLockOn = 'L';
constexpr char kLockOff = 'U';
constexpr char kPing = 'P';   // from the program while locked
constexpr char kAnswer = 'A'; // the guard's answer to the pings it has read

// While locked the program pings once a second and reads the answers at its next ping: neither
// side wakes more often than that. A ping not answered by the next one means the guard cannot
// be reached. The guard checks whether the program is stopped only once a ping is overdue.
constexpr auto kPingEvery = std::chrono::seconds(1);
constexpr auto kPingOverdue = std::chrono::milliseconds(1200);
// The program's event loop pings when it wakes anyway (LockGuard::Ping), at the first wake
// this long after the last ping: with a caret blinking every half second, every other blink.
constexpr auto kLoopPingAfter = std::chrono::milliseconds(750);
// The watch's thread pings itself once the event loop has not for this long: a loop that hangs
// leaves the guard watched all the same, and one that pings leaves the thread asleep.
std::chrono::milliseconds gCallerSilence = std::chrono::seconds(10);

// The terminal's signals: the guard ignores them, the commands it runs get them as usual.
constexpr int kTerminalSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTSTP};

using Clock = std::chrono::steady_clock;

// A fresh copy of the program that ends sooner than this after its start is taken for one that
// cannot be a guard here.
constexpr auto kQuickEnd = std::chrono::seconds(1);

// What a fresh copy of the program runs: this very program, whatever its path now.
const char* gGuardProgram = "/proc/self/exe";

// A poll's timeout until the moment, 0 when it has passed.
int MillisecondsUntil(Clock::time_point at) {
    return int(
        std::max<long>(0, std::chrono::ceil<std::chrono::milliseconds>(at - Clock::now()).count()));
}

// Standard error without stdio: a process forked from one with threads may find a stream's
// lock taken for good.
void Say(const char* const parts[]) {
    char line[512];
    size_t used = 0;
    for (const char* const* part = parts; *part; ++part) {
        const size_t n = std::min(std::strlen(*part), sizeof line - 1 - used);
        std::memcpy(line + used, *part, n);
        used += n;
    }
    line[used++] = '\n';
    for (size_t done = 0; done < used;) {
        const ssize_t n = write(STDERR_FILENO, line + done, used - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

void SendByte(int fd, char byte, bool* ok = nullptr) {
    ssize_t n;
    do {
        n = send(fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (ok)
        *ok = n == 1;
}

// Runs a command with this process's standard error and waits for it: true when it exits
// with 0. posix_spawn, since the program runs it from a thread.
bool RunCommand(const char* const argv[]) {
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0)
        return false;
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int sig : kTerminalSignals)
        sigaddset(&defaults, sig);
    sigaddset(&defaults, SIGCHLD);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int failed =
        posix_spawnp(&pid, argv[0], nullptr, &attr, const_cast<char* const*>(argv), environ);
    posix_spawnattr_destroy(&attr);
    if (failed)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Stopped by a signal (SIGSTOP, SIGTSTP ...); a debugger's stop is not counted.
bool ProcessStopped(pid_t pid) {
    char path[64] = "/proc/";
    char digits[24];
    int len = 0;
    for (unsigned long value = unsigned(pid); value || !len; value /= 10)
        digits[len++] = char('0' + value % 10);
    size_t at = std::strlen(path);
    while (len)
        path[at++] = digits[--len];
    std::memcpy(path + at, "/stat", 6);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char stat[512];
    const ssize_t n = read(fd, stat, sizeof stat - 1);
    close(fd);
    if (n <= 0)
        return false;
    stat[n] = 0;
    const char* end = std::strrchr(stat, ')');
    return end && end[1] == ' ' && end[2] == 'T';
}

void CloseOtherFiles(int keep) {
    if (close_range(unsigned(keep) + 1, ~0U, 0) == 0)
        return;
    const long last = sysconf(_SC_OPEN_MAX);
    for (int fd = keep + 1; fd < (last > 0 ? last : 1024); ++fd)
        close(fd);
}

// The guard process: answers the program's pings, and locks the session when the program
// ends, or is stopped, while its screen is locked. Runs in a fresh copy of the program before
// its main, or in a fork of it that may have had threads: system calls only, no stdio, no
// locks.
[[noreturn]] void RunGuard(int fd, pid_t program, bool locked) {
    // Its own session: the terminal's Ctrl+C, hang-up and job control leave it alone, and it
    // keeps no terminal or folder busy. Standard error stays, for its messages.
    setsid();
    prctl(PR_SET_NAME, "morivan-guard", 0, 0, 0);
    for (int sig = 1; sig < NSIG; ++sig)
        signal(sig, SIG_DFL); // no handler of the program's runs here
    for (int sig : kTerminalSignals)
        signal(sig, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (chdir("/") != 0) {
        // Nothing to do about it; the guard works from any folder.
    }
    if (int null = open("/dev/null", O_RDWR); null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        if (null > STDERR_FILENO)
            close(null);
    }
    if (fd != 3) {
        dup2(fd, 3);
        fd = 3;
    }
    fcntl(fd, F_SETFD, FD_CLOEXEC); // the commands it runs do not keep the connection
    CloseOtherFiles(fd);

    bool lockedForStop = false;
    auto lastPing = Clock::now(); // or the lock's start
    char buffer[64];
    for (;;) {
        int timeout = -1;
        if (locked) {
            timeout = MillisecondsUntil(lastPing + kPingOverdue);
            if (timeout == 0) // overdue and checked below: checked again a ping period later
                timeout = int(std::chrono::milliseconds(kPingEvery).count());
        }
        pollfd from{fd, POLLIN, 0};
        const int ready = poll(&from, 1, timeout);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break; // the program has ended
            bool pinged = false;
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] == kLockOn) {
                    if (!locked)
                        lastPing = Clock::now();
                    locked = true;
                } else if (buffer[i] == kLockOff) {
                    locked = false;
                    lockedForStop = false;
                } else if (buffer[i] == kPing) {
                    pinged = true;
                }
            }
            if (pinged) {
                SendByte(fd, kAnswer);
                lastPing = Clock::now();
                lockedForStop = false; // it runs
            }
        }
        if (!locked || Clock::now() - lastPing < kPingOverdue)
            continue;
        // No ping for a while: a stopped program locks the session, once per stop; one that
        // runs late is waited for.
        if (!ProcessStopped(program)) {
            lockedForStop = false;
        } else if (!lockedForStop) {
            lockedForStop = true;
            LockSession("the program was stopped while the screen was locked");
        }
    }
    close(fd);
    if (locked)
        LockSession("the program ended while the screen was locked");
    _exit(0);
}

// The guard is a fresh copy of the program, started with this variable set to the program's
// process id and the lock's state ("PID:1" or "PID:0") and its connection as descriptor 3; it
// turns into the guard before anything of the program runs. A fork of the program itself
// would share every page of it, and each page the program writes afterwards would be copied
// for it (about 2 ms of its start went to that).
constexpr char kGuardVariable[] = "MORIVAN_LOCK_GUARD";

__attribute__((constructor)) void BecomeTheGuardWhenAsked() {
    const char* value = std::getenv(kGuardVariable);
    if (!value)
        return;
    char* end = nullptr;
    const long program = std::strtol(value, &end, 10);
    if (program <= 0 || !end || end[0] != ':' || (end[1] != '0' && end[1] != '1') || end[2])
        return; // not the program's: an ordinary start
    const bool locked = end[1] == '1';
    unsetenv(kGuardVariable); // the commands it runs do not see it
    RunGuard(3, pid_t(program), locked);
}

// Starts a fresh copy of the program as the guard (see above), its end of the connection as
// descriptor 3; the guard closes the others as it starts. False when it cannot be started.
bool SpawnGuard(int end, pid_t program, bool locked, pid_t& child) {
    char variable[64];
    std::snprintf(variable, sizeof variable, "%s=%ld:%d", kGuardVariable, long(program),
                  locked ? 1 : 0);
    std::vector<char*> environment;
    const size_t nameLength = std::strlen(kGuardVariable);
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, kGuardVariable, nameLength) != 0 || (*e)[nameLength] != '=')
            environment.push_back(*e);
    environment.push_back(variable);
    environment.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    bool ok = posix_spawn_file_actions_adddup2(&actions, end, 3) == 0;
    char name[] = "morivan-guard";
    char* argv[] = {name, nullptr};
    ok = ok && posix_spawn(&child, gGuardProgram, &actions, nullptr, argv, environment.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return ok;
}

} // namespace

bool LockSession(const char* why) {
    const char* custom = std::getenv("MORIVAN_LOCK_COMMAND");
    if (custom && *custom) {
        const char* argv[] = {"/bin/sh", "-c", custom, nullptr};
        if (RunCommand(argv))
            return true;
        const char* line[] = {"morivan: ", why,
                              ", and MORIVAN_LOCK_COMMAND failed: the session is not locked",
                              nullptr};
        Say(line);
        return false;
    }
    const char* session = std::getenv("XDG_SESSION_ID");
    const char* loginctl[] = {"loginctl", "lock-session", session && *session ? session : nullptr,
                              nullptr};
    const char* xdg[] = {"xdg-screensaver", "lock", nullptr};
    const char* dm[] = {"dm-tool", "lock", nullptr};
    const char* xfce[] = {"xflock4", nullptr};
    for (const char* const* command : {loginctl, xdg, dm, xfce}) {
        if (RunCommand(command))
            return true;
    }
    const char* line[] = {"morivan: ", why,
                          ", and none of `loginctl lock-session`, `xdg-screensaver lock`, "
                          "`dm-tool lock` and `xflock4` could lock the session: it is not locked",
                          nullptr};
    Say(line);
    return false;
}

// The program's side: the connection, the guard's process and the thread that watches it.
struct LockGuard::Watch {
    std::mutex mutex;
    int fd = -1;
    pid_t pid = -1;
    bool locked = false;
    bool closing = false;
    int wake[2] = {-1, -1};
    std::thread thread;
    bool fresh = false;      // the guard now is a fresh copy of the program, not a fork
    bool copiesFail = false; // fresh copies end as they start: forks from now on
    Clock::time_point startedAt{};
    // The pings of this lock, from either thread.
    Clock::time_point lastPing{};
    Clock::time_point lastCallerPing{}; // the event loop's last (LockGuard::Ping)
    bool unanswered = false;            // the last ping's answer has not been read
    bool sessionLocked = false;         // by the program itself, since the guard last answered
    bool sessionLockDue = false;        // found by the event loop's ping: the thread runs it

    // Forks a guard that knows the state of the lock. Called with the mutex held.
    bool Fork() {
        int ends[2];
        // The program's end is close-on-exec: a program it starts must not keep the guard
        // waiting.
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return false;
        const pid_t program = getpid();
        pid_t child = -1;
        // Without /proc, or where a fresh copy cannot be a guard, a fork of the program is.
        fresh = !copiesFail && SpawnGuard(ends[1], program, locked, child);
        if (!fresh) {
            child = fork();
            if (child < 0) {
                close(ends[0]);
                close(ends[1]);
                return false;
            }
            if (child == 0) {
                close(ends[0]);
                RunGuard(ends[1], program, locked);
            }
        }
        close(ends[1]);
        fd = ends[0];
        pid = child;
        startedAt = Clock::now();
        return true;
    }

    // The guard has ended: a new one at once, and one line to say so.
    void Replace() {
        pid_t old;
        bool forked;
        bool lockedNow;
        {
            std::lock_guard<std::mutex> hold(mutex);
            old = pid;
            // A copy that ended as it started is not this program's guard (the program runs
            // under a loader or a tool, which /proc/self/exe names): a fork replaces it, and
            // the copies do not follow one another without end.
            if (fresh && Clock::now() - startedAt < kQuickEnd)
                copiesFail = true;
            close(fd);
            fd = -1;
            forked = Fork();
            lockedNow = locked;
        }
        // Its end closed the connection; the process follows within moments.
        for (int tries = 0; tries < 100 && waitpid(old, nullptr, WNOHANG) == 0; ++tries)
            usleep(1000);
        char oldText[16], newText[16];
        std::snprintf(oldText, sizeof oldText, "%d", int(old));
        std::snprintf(newText, sizeof newText, "%d", int(pid));
        if (forked) {
            const char* line[] = {"morivan: the lock's guard (process ",
                                  oldText,
                                  ") has ended; a new one watches the lock (process ",
                                  newText,
                                  ")",
                                  nullptr};
            Say(line);
            return;
        }
        const char* line[] = {"morivan: the lock's guard (process ", oldText,
                              ") has ended and no new one can be started: if the program ends "
                              "while the screen is locked, the session stays open",
                              nullptr};
        Say(line);
        if (lockedNow)
            LockSession("the lock's guard is gone while the screen is locked");
    }

    // Reads the guard's answers without waiting. False when the connection has closed. Called
    // with the mutex held.
    bool ReadAnswers() {
        for (;;) {
            char buffer[64];
            const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                if (std::memchr(buffer, kAnswer, size_t(n))) {
                    unanswered = false;
                    sessionLocked = false;
                }
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

    // Pings the guard; true when the session's lock must run now, the guard silent since the
    // last ping or stopped. Called with the mutex held.
    bool PingNow(Clock::time_point at) {
        const bool silent = unanswered;
        SendByte(fd, kPing);
        lastPing = at;
        unanswered = true;
        if (sessionLocked || !(silent || Stopped(pid)))
            return false;
        sessionLocked = true;
        return true;
    }

    // The event loop's ping: the same as the thread's, without waking it. True when it pinged.
    bool PingFromCaller() {
        {
            std::lock_guard<std::mutex> hold(mutex);
            if (!locked || closing || fd < 0)
                return false;
            const auto at = Clock::now();
            lastCallerPing = at;
            if (at - lastPing < kLoopPingAfter)
                return false;
            // A closed connection wakes the thread, which replaces the guard.
            if (!ReadAnswers())
                return false;
            if (!PingNow(at))
                return true;
            sessionLockDue = true;
        }
        Wake(); // the session's lock waits for its command: not on the event loop
        return true;
    }

    void Run() {
        pthread_setname_np(pthread_self(), "morivan-watch");
        for (;;) {
            int connection;
            int timeout = -1;
            {
                std::lock_guard<std::mutex> hold(mutex);
                if (closing)
                    return;
                connection = fd;
                if (locked && connection >= 0) {
                    // Asleep while the event loop pings; its own pings once it has gone quiet.
                    const auto at = Clock::now();
                    timeout = MillisecondsUntil(at - lastCallerPing < gCallerSilence
                                                    ? lastCallerPing + gCallerSilence
                                                    : lastPing + kPingEvery);
                }
            }
            // The guard's answers do not wake the thread (they are read at the next ping);
            // its end does, at once.
            pollfd ready[2] = {{wake[0], POLLIN, 0}, {connection, POLLRDHUP, 0}};
            if (poll(ready, connection >= 0 ? 2 : 1, timeout) < 0 && errno != EINTR)
                return;
            if (ready[0].revents) {
                char drain[16];
                while (read(wake[0], drain, sizeof drain) > 0) {
                }
            }
            bool gone = false;
            bool lockSession = false;
            {
                std::lock_guard<std::mutex> hold(mutex);
                if (closing)
                    return;
                lockSession = std::exchange(sessionLockDue, false);
                if (fd >= 0 && fd == connection)
                    gone = !ReadAnswers();
                if (!gone && !locked) {
                    unanswered = false;
                    sessionLocked = false;
                    lastPing = lastCallerPing = {}; // the next lock pings at once
                } else if (!gone && fd >= 0) {
                    const auto at = Clock::now();
                    if (at - lastCallerPing >= gCallerSilence && at - lastPing >= kPingEvery)
                        lockSession = PingNow(at) || lockSession;
                }
            }
            if (gone) {
                Replace();
                std::lock_guard<std::mutex> hold(mutex);
                unanswered = false;
                lastPing = {};
                continue;
            }
            if (lockSession)
                LockSession("the lock's guard does not answer while the screen is locked");
        }
    }

    // The guard is the program's child: the kernel keeps its stop for the parent to read, with
    // no file to open.
    static bool Stopped(pid_t guard) {
        siginfo_t info{};
        return waitid(P_PID, id_t(guard), &info, WSTOPPED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == guard;
    }

    void Wake() {
        const char byte = 1;
        if (write(wake[1], &byte, 1) < 0) {
            // Full: the thread wakes all the same.
        }
    }
};

LockGuard::~LockGuard() {
    Close();
}

bool LockGuard::Start() {
    if (watch_)
        return true;
    auto* watch = new Watch;
    std::fflush(nullptr); // nothing buffered is written twice
    bool forked;
    {
        std::lock_guard<std::mutex> hold(watch->mutex);
        forked = watch->Fork();
    }
    if (!forked || pipe2(watch->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        const char* line[] = {"morivan: cannot start the lock's guard: ", std::strerror(errno),
                              nullptr};
        Say(line);
        if (watch->fd >= 0)
            close(watch->fd);
        delete watch;
        return false;
    }
    watch->thread = std::thread([watch] { watch->Run(); });
    watch_ = watch;
    return true;
}

int LockGuard::Pid() const {
    if (!watch_)
        return closedPid_;
    std::lock_guard<std::mutex> hold(watch_->mutex);
    return watch_->pid;
}

void LockGuard::SetLocked(bool locked) {
    if (!watch_ && locked && this == &ProgramLockGuard())
        Start(); // the program's, not started yet: at once, before the screen counts as locked
    if (!watch_)
        return;
    {
        std::lock_guard<std::mutex> hold(watch_->mutex);
        if (locked == watch_->locked)
            return;
        watch_->locked = locked;
        // Sent at once, so that an end right after it finds the guard told. A guard gone by
        // now is replaced by the watch, and the new one is told as it is made.
        if (watch_->fd >= 0)
            SendByte(watch_->fd, locked ? kLockOn : kLockOff);
    }
    watch_->Wake();
}

bool LockGuard::Ping() {
    return watch_ && watch_->PingFromCaller();
}

void LockGuard::Close() {
    if (!watch_)
        return;
    {
        std::lock_guard<std::mutex> hold(watch_->mutex);
        watch_->closing = true;
    }
    watch_->Wake();
    watch_->thread.join();
    closedPid_ = watch_->pid;
    if (watch_->fd >= 0)
        close(watch_->fd);
    close(watch_->wake[0]);
    close(watch_->wake[1]);
    delete watch_;
    watch_ = nullptr;
}

LockGuard& ProgramLockGuard() {
    static LockGuard guard;
    return guard;
}

void StartLockGuard() {
    ProgramLockGuard().Start();
}

} // namespace vcl

void vcl::seam::SetLoopPingSilence(int ms) {
    vcl::gCallerSilence = std::chrono::milliseconds(ms > 0 ? ms : 10000);
}

void vcl::seam::SetGuardProgram(const char* path) {
    vcl::gGuardProgram = path ? path : "/proc/self/exe";
}
