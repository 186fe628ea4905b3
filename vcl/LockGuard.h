#pragma once
// The lock's guard: a tiny process forked before anything else starts, which locks the
// desktop's own session when the program ends while its screen is locked (a crash, a kill from
// another terminal, running out of memory), so that the lock fails closed. No Qt here.
//
// The program tells it one byte when the lock starts and one when it ends; the end of the
// program closes the connection. The guard then runs, only if the lock was on, the command in
// MORIVAN_LOCK_COMMAND (through /bin/sh -c) or else `loginctl lock-session` for a logind
// session (XDG_SESSION_ID) and `xdg-screensaver lock` after it, and says on standard error when
// none of them works. A normal end while the screen is open runs nothing.

namespace vcl {

class LockGuard {
public:
    LockGuard() = default;
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;
    ~LockGuard(); // leaves the guard running: it goes when the program goes

    // Forks the guard process. False (said on standard error) when it cannot be started.
    bool Start();
    int Pid() const { return pid_; }

    // The screen is locked from now on, or open again.
    void SetLocked(bool locked);

    // Closes the connection, as the program's end does (for tests).
    void Close();

private:
    int fd_ = -1;
    int pid_ = -1;
    bool locked_ = false;
    bool lostReported_ = false;
};

// The program's guard, for the layer.
LockGuard& ProgramLockGuard();

// Starts the program's guard; called first thing in main, before the application object makes
// its connection to the display or any thread.
void StartLockGuard();

} // namespace vcl
