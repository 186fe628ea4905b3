#pragma once
// The lock's guard: a process of its own, started once the board is on the screen (a fresh
// copy of the program that turns into the guard before its main; a fork where /proc is
// missing or such a copy ends as it starts), which locks the desktop's own session when the
// program ends while its screen is locked (a crash, a kill from another terminal, running out
// of memory), so that the lock fails closed. No Qt here.
//
// The program tells it one byte when the lock starts and one when it ends; the end of the
// program closes the connection. The guard then runs, only if the lock was on, the desktop's
// lock (SessionLockCommands). A normal end while the screen is open runs nothing.
//
// The two watch each other, so that neither can be taken away quietly: a thread of the program
// notices the guard's end at once, says so on standard error and starts a new guard that knows
// whether the screen is locked; while it is locked, the program pings the guard once a second
// (from its event loop, or from the thread once the loop has not pinged for a while) and runs
// the session's lock itself when the guard is stopped or has not answered a ping by the next
// one. The guard, for its part, runs the session's lock when the program is stopped while
// its screen is locked (pings overdue and the process stopped).

namespace vcl {

class LockGuard {
public:
    LockGuard() = default;
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;
    ~LockGuard(); // leaves the guard running: it goes when the program goes

    // Forks the guard process and starts watching it. False (said on standard error) when it
    // cannot be started.
    bool Start();
    // The guard's process id now (a new one after the guard was replaced), or the last one's
    // after Close.
    int Pid() const;

    // The screen is locked from now on, or open again.
    void SetLocked(bool locked);

    // A ping of the guard from the program's event loop while locked, on a wake it has anyway
    // (a repaint), and on a timer a little over a second after its last ping: the watch's
    // thread then sleeps, and pings itself only once these have stopped for a while. A call
    // sooner than 0.75 s after the last ping does nothing; true when it pinged.
    bool Ping();

    // Stops watching and closes the connection, as the program's end does (for tests).
    void Close();

private:
    struct Watch;
    Watch* watch_ = nullptr;
    int closedPid_ = -1; // the last guard's, once closed
};

// The program's guard, for the layer.
LockGuard& ProgramLockGuard();

// Starts the program's guard (once; later calls do nothing). The program starts it after its
// first window is painted (screenlock::StartGuardAfterFirstPaint); a lock that begins earlier
// starts it at once.
void StartLockGuard();

// Runs the session's lock, waiting for it: MORIVAN_LOCK_COMMAND through /bin/sh -c when it is
// set, else the first of `loginctl lock-session`, `xdg-screensaver lock`, `dm-tool lock` and
// `xflock4` that succeeds. Says on standard error, after `why`, when nothing could lock.
// Safe in a process just forked from one with threads.
bool LockSession(const char* why);

} // namespace vcl
