#include "vcl/LockGuard.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vcl {

namespace {

constexpr char kLockOn = 'L';
constexpr char kLockOff = 'U';

// The terminal's signals: the guard ignores them, the commands it runs get them as usual.
constexpr int kTerminalSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTSTP};

// Runs a command with the guard's standard error and waits for it: true when it exits with 0.
bool RunCommand(const char* const argv[]) {
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        for (int sig : kTerminalSignals)
            signal(sig, SIG_DFL);
        execvp(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The desktop's own lock, in the order of preference.
void LockDesktop() {
    const char* custom = std::getenv("MORIVAN_LOCK_COMMAND");
    if (custom && *custom) {
        const char* argv[] = {"/bin/sh", "-c", custom, nullptr};
        if (RunCommand(argv))
            return;
        std::fprintf(stderr, "morivan: the program ended while the screen was locked, and "
                             "MORIVAN_LOCK_COMMAND failed: the session is not locked\n");
        return;
    }
    const char* session = std::getenv("XDG_SESSION_ID");
    if (session && *session) {
        const char* argv[] = {"loginctl", "lock-session", session, nullptr};
        if (RunCommand(argv))
            return;
    }
    const char* argv[] = {"xdg-screensaver", "lock", nullptr};
    if (RunCommand(argv))
        return;
    std::fprintf(stderr, "morivan: the program ended while the screen was locked, and neither "
                         "`loginctl lock-session` nor `xdg-screensaver lock` could lock the "
                         "session: it is not locked\n");
}

void CloseOtherFiles(int keep) {
    if (close_range(unsigned(keep) + 1, ~0U, 0) == 0)
        return;
    const long last = sysconf(_SC_OPEN_MAX);
    for (int fd = keep + 1; fd < (last > 0 ? last : 1024); ++fd)
        close(fd);
}

// The guard process: waits for the program's end and locks the session if it came locked.
[[noreturn]] void RunGuard(int fd) {
    // Its own session: the terminal's Ctrl+C, hang-up and job control leave it alone, and it
    // keeps no terminal or folder busy. Standard error stays, for its one message.
    setsid();
    prctl(PR_SET_NAME, "morivan-guard", 0, 0, 0);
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
    CloseOtherFiles(fd);

    bool locked = false;
    char buffer[64];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the program has ended
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == kLockOn)
                locked = true;
            else if (buffer[i] == kLockOff)
                locked = false;
        }
    }
    close(fd);
    if (locked)
        LockDesktop();
    _exit(0);
}

} // namespace

LockGuard::~LockGuard() {
    if (fd_ >= 0)
        close(fd_);
}

bool LockGuard::Start() {
    if (fd_ >= 0)
        return true;
    int ends[2];
    // The program's end is close-on-exec: a program it starts must not keep the guard waiting.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        std::fprintf(stderr, "morivan: cannot start the lock's guard: %s\n", std::strerror(errno));
        return false;
    }
    std::fflush(nullptr); // nothing buffered is written twice
    const pid_t pid = fork();
    if (pid < 0) {
        std::fprintf(stderr, "morivan: cannot start the lock's guard: %s\n", std::strerror(errno));
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    if (pid == 0) {
        close(ends[0]);
        RunGuard(ends[1]);
    }
    close(ends[1]);
    fd_ = ends[0];
    pid_ = pid;
    locked_ = false;
    lostReported_ = false;
    return true;
}

void LockGuard::SetLocked(bool locked) {
    if (locked == locked_)
        return;
    locked_ = locked;
    if (fd_ < 0)
        return;
    const char byte = locked ? kLockOn : kLockOff;
    ssize_t n;
    do {
        n = send(fd_, &byte, 1, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n != 1 && !lostReported_) {
        lostReported_ = true;
        std::fprintf(stderr, "morivan: the lock's guard has gone: if the program ends while the "
                             "screen is locked, the session stays open\n");
    }
}

void LockGuard::Close() {
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    locked_ = false;
}

LockGuard& ProgramLockGuard() {
    static LockGuard guard;
    return guard;
}

void StartLockGuard() {
    ProgramLockGuard().Start();
}

} // namespace vcl
