// The profile functions and TIniFile on files: where a name lives, reading, and writes that
// lose nothing.
//
// A write is a read-modify-write of the whole file under an exclusive flock on a lock file
// beside it (".<name>.lock", never removed: removing it would let two writers lock two
// different files). The new content goes to a temporary file in the same folder, is flushed
// with the folder and renamed over the old file, so a crash leaves the old file or the new
// one. Reads take no lock: the rename makes every state they can see a whole file.
//
// A write waits a bounded time for the lock, so that a copy of the program stopped in its
// save cannot freeze every other copy's window, and meets a file-size limit as a failure,
// not as the SIGXFSZ that would end the program.

#include "vcl/core/CodePage932.h"
#include "vcl/core/IniFiles.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace profile {

std::string XdgBaseDirectory(const char* variable, const char* defaultUnderHome) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return value; // a relative value is to be ignored
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] != '\0') {
        home = h;
    } else {
        struct passwd pw;
        struct passwd* result = nullptr;
        char buffer[4096];
        if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &result) == 0 && result &&
            result->pw_dir && result->pw_dir[0] != '\0')
            home = result->pw_dir;
    }
    if (home.empty())
        return {};
    return home + "/" + defaultUnderHome;
}

std::string WindowsDirectory() {
    std::string base = XdgBaseDirectory("XDG_CONFIG_HOME", ".config");
    return base.empty() ? base : base + "/morivan";
}

bool MakePrivateDirectories(const std::string& path) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        errno = ENOTDIR;
        return false;
    }
    if (errno != ENOENT)
        return false;
    std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakePrivateDirectories(path.substr(0, slash)))
        return false;
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return true;
}

std::string ResolvePath(const std::string& fileName) {
    if (fileName.find('/') != std::string::npos)
        return fileName;
    std::string dir = WindowsDirectory();
    if (dir.empty())
        return dir;
    return dir + "/" + fileName;
}

} // namespace profile

namespace {

// Closes a descriptor at the end of a scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    void Reset() {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }
    // Closes now and reports a close error, which for a written file can be a lost write.
    bool Close() {
        int fd = fd_;
        fd_ = -1;
        return close(fd) == 0;
    }

private:
    int fd_;
};

// Keeps SIGXFSZ from this thread for a scope, so that a write beyond RLIMIT_FSIZE fails with
// EFBIG instead of ending the program; a SIGXFSZ raised meanwhile is taken back before the
// old mask returns. One that was pending before is left as it was.
class FileSizeSignalHeld {
public:
    FileSizeSignalHeld() {
        sigemptyset(&signal_);
        sigaddset(&signal_, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &signal_, &oldMask_);
        sigset_t pending;
        wasPending_ = sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1;
    }
    ~FileSizeSignalHeld() {
        int saved = errno;
        sigset_t pending;
        if (!wasPending_ && sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1) {
            struct timespec none = {0, 0};
            sigtimedwait(&signal_, nullptr, &none);
        }
        pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
        errno = saved;
    }
    FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
    FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

private:
    sigset_t signal_;
    sigset_t oldMask_;
    bool wasPending_ = false;
};

// The longest a write waits for another writer's lock before it fails.
constexpr std::chrono::seconds kLockWait(5);

// Takes the exclusive lock on fd, retrying until kLockWait has passed. Returns false with
// errno set (EWOULDBLOCK when the time ran out).
bool LockWithin(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            errno = EWOULDBLOCK;
            return false;
        }
        // Short pauses first, as a lock is mostly held for one write of a few milliseconds.
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

enum class ReadResult { Ok, Missing, Failed };

// The whole file. O_NONBLOCK keeps a FIFO in the file's place from blocking; anything that is
// not a regular file counts as failed.
ReadResult ReadWhole(const std::string& path, std::string& out) {
    out.clear();
    Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.Get() < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat st;
    if (fstat(fd.Get(), &st) != 0)
        return ReadResult::Failed;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return ReadResult::Failed;
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return ReadResult::Failed;
        }
        if (n == 0)
            return ReadResult::Ok;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::optional<std::string> ReadValue(const std::string& fileName, std::string_view section,
                                     std::string_view key, std::size_t limit) {
    std::string path = profile::ResolvePath(fileName);
    if (path.empty())
        return std::nullopt;
    std::string content;
    if (ReadWhole(path, content) != ReadResult::Ok)
        return std::nullopt; // reads do not fail: what cannot be read is missing
    return profile::Lookup(content, section, key, limit);
}

const std::string kTempInfix = ".tmp-";

// Temporary files are only made while the lock is held, so any found under the lock belong
// to a writer that died (a SIGKILL or a power cut) and are removed.
void RemoveStaleTemporaries(const std::string& dir, const std::string& base) {
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    const std::string prefix = "." + base + kTempInfix;
    while (struct dirent* entry = readdir(d)) {
        std::string_view name = entry->d_name;
        if (name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix)
            unlinkat(dirfd(d), entry->d_name, 0);
    }
    closedir(d);
}

// The write itself, under the lock: the whole file replaced by a flushed temporary file, not
// yet the folder. Returns false with errno set; the old file is then untouched and no
// temporary file is left.
bool ReplaceLocked(const std::string& path, const std::string& dir, const std::string& base,
                   std::string_view section, std::string_view key, std::string_view value) {
    std::string old;
    switch (ReadWhole(path, old)) {
    case ReadResult::Ok: {
        // A read-only file stays as it is, also for root (as the read-only attribute).
        struct stat st;
        if (stat(path.c_str(), &st) != 0)
            return false;
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
            faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
            errno = EACCES;
            return false;
        }
        break;
    }
    case ReadResult::Missing:
        break;
    case ReadResult::Failed:
        return false; // never replace a file that could not be read
    }

    std::optional<std::string> updated = profile::Update(old, section, key, value);
    if (!updated) {
        errno = EINVAL;
        return false;
    }

    std::string temp = dir + "/." + base + kTempInfix + "XXXXXX";
    Fd out(mkostemp(temp.data(), O_CLOEXEC));
    if (out.Get() < 0)
        return false;
    auto fail = [&temp]() {
        int saved = errno;
        unlink(temp.c_str());
        errno = saved;
        return false;
    };
    if (fchmod(out.Get(), 0600) != 0 || !WriteAll(out.Get(), *updated) || fsync(out.Get()) != 0 ||
        !out.Close())
        return fail();
    if (rename(temp.c_str(), path.c_str()) != 0)
        return fail();
    return true;
}

// A rename is durable once the folder is flushed. A file system that cannot flush a folder
// says EINVAL; the new file is in place all the same.
bool FlushFolder(const std::string& dir) {
    Fd folder(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0)
        return false;
    if (fsync(folder.Get()) != 0 && errno != EINVAL)
        return false;
    return true;
}

using Entry = std::pair<std::string_view, std::string_view>; // key, value

// Writes the entries one after the other, each a whole replacement of the file that stands
// alone: a crash between two leaves the file with the ones before it. The folder's lock is
// taken, stale temporary files are swept and the folder is flushed once for all of them (a
// first start's seeding writes ten). Stops at the first that fails, false with errno set; the
// ones before it are in place and flushed.
bool WriteValues(const std::string& fileName, std::string_view section,
                 const std::vector<Entry>& entries) {
    FileSizeSignalHeld fileSizeSignal;
    if (fileName.empty()) {
        errno = ENOENT;
        return false;
    }
    std::string path = profile::ResolvePath(fileName);
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    if (fileName.find('/') == std::string::npos) {
        const std::string folder = profile::WindowsDirectory();
        if (!profile::MakePrivateDirectories(folder))
            return false;
        // The program's own folder is private, also one found open to others; the owner's
        // own bits stay (a folder made read-only still refuses the write). One that is not
        // ours to change does not stop the write.
        struct stat found;
        if (stat(folder.c_str(), &found) == 0 && (found.st_mode & 077) != 0)
            chmod(folder.c_str(), found.st_mode & 0700);
    }

    // A symbolic link (a settings file kept elsewhere) stays a link: the write goes to the
    // file it points at.
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* real = realpath(path.c_str(), nullptr);
        if (!real)
            return false;
        path = real;
        std::free(real);
    }

    std::size_t slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty()) {
        errno = EISDIR;
        return false;
    }

    Fd lock(open((dir + "/." + base + ".lock").c_str(),
                 O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
    if (lock.Get() < 0)
        return false;
    if (!LockWithin(lock.Get()))
        return false;
    RemoveStaleTemporaries(dir, base);
    bool replaced = false;
    for (const auto& [key, value] : entries) {
        if (!ReplaceLocked(path, dir, base, section, key, value)) {
            const int saved = errno;
            if (replaced)
                FlushFolder(dir);
            errno = saved;
            return false;
        }
        replaced = true;
    }
    return !replaced || FlushFolder(dir);
    // The lock goes with its descriptor.
}

bool WriteValue(const std::string& fileName, std::string_view section, std::string_view key,
                std::string_view value) {
    return WriteValues(fileName, section, {{key, value}});
}

} // namespace

unsigned GetPrivateProfileStringA(const char* Section, const char* Key, const char* Default,
                                  char* Buffer, unsigned Size, const char* FileName) {
    if (!Buffer || Size == 0)
        return 0;
    std::optional<std::string> value;
    if (Section && Key && FileName)
        value = ReadValue(FileName, Section, Key, Size - 1);
    std::string copied = value ? *value : std::string(Default ? Default : "").substr(0, Size - 1);
    std::memcpy(Buffer, copied.data(), copied.size());
    Buffer[copied.size()] = '\0';
    return static_cast<unsigned>(copied.size());
}

int WritePrivateProfileStringA(const char* Section, const char* Key, const char* Value,
                               const char* FileName) {
    // Deleting keys and sections (a null key or value) is not part of this platform.
    if (!Section || !Key || !Value || !FileName) {
        errno = EINVAL;
        return 0;
    }
    return WriteValue(FileName, Section, Key, Value) ? 1 : 0;
}

TIniFile::TIniFile(const String& FileName) : fileName_(FileName) {}

TIniFile::~TIniFile() = default;

String TIniFile::ReadString(const String& Section, const String& Ident, const String& Default) {
    auto section = Utf8ToCp932(Section), ident = Utf8ToCp932(Ident);
    if (!section || !ident)
        return Default; // no CP932 file can hold such a name
    auto value = ReadValue(fileName_, *section, *ident, profile::kReadLimit);
    if (!value)
        return Default;
    return Cp932ToUtf8(*value);
}

void TIniFile::WriteString(const String& Section, const String& Ident, const String& Value) {
    WriteStrings(Section, {{Ident, Value}});
}

void TIniFile::WriteStrings(const String& Section,
                            const std::vector<std::pair<String, String>>& IdentValues) {
    // A character CP932 cannot hold, or a NUL that the profile functions would cut the text
    // at, cannot be stored as given: a write error, not a silently different value. What
    // comes before it is written.
    auto storable = [](const String& text) -> std::optional<std::string> {
        if (text.find('\0') != String::npos)
            return std::nullopt;
        return Utf8ToCp932(text);
    };
    const std::optional<std::string> section = storable(Section);
    std::vector<std::string> texts;
    texts.reserve(2 * IdentValues.size());
    bool whole = section.has_value();
    for (const auto& [ident, value] : IdentValues) {
        if (!whole)
            break;
        auto i = storable(ident), v = storable(value);
        whole = i && v;
        if (whole) {
            texts.push_back(std::move(*i));
            texts.push_back(std::move(*v));
        }
    }
    std::vector<std::pair<std::string_view, std::string_view>> entries;
    for (std::size_t k = 0; k + 1 < texts.size(); k += 2)
        entries.emplace_back(texts[k], texts[k + 1]);
    if (section && !entries.empty() && !WriteValues(fileName_, *section, entries))
        whole = false;
    if (!whole)
        throw Exception(fileName_ + " に書き込めません");
}
