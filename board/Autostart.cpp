/*
 * Turns start at login on or off by writing or removing one desktop entry in the user's autostart
 * folder. The entry is the program's menu entry with its Exec line replaced by a command that
 * starts the running executable. It is built in a temporary file and renamed over the final name,
 * so the final path is touched only once the content is complete. Failures are reported on stderr
 * with the path and the system's reason.
 */
#include "board/Autostart.h"

#include "board/MenuEntry.h"
#include "vcl/core/IniFiles.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The flush forces buffered text out now, so a full disk or closed pipe behind stdout shows up in
// the result instead of being lost at exit.
bool Say(const std::string& what) {
    std::fputs(what.c_str(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

// Always returns false, so a caller can report and give up in one statement. The error number is
// passed in because later calls may overwrite errno.
bool Fail(const std::string& path, int error) {
    std::fprintf(
        stderr,
        "morivan: ログイン時の起動を設定できません / cannot set the start at login: %s: %s\n",
        path.c_str(), std::strerror(error));
    return false;
}

// Compares device and inode after following symlinks, so a link in a PATH folder counts as the
// program it points to. A path that cannot be examined never matches.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// What PATH finds for `name`, or empty.
std::string OnPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string dir = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

// The Exec value that starts this very program: its name when PATH finds it, otherwise its
// whole path, quoted as the desktop entry format wants it.
std::string ExecValue() {
    char self[PATH_MAX];
    // readlink adds no terminating zero, so the string below is built from the returned size.
    const ssize_t size = readlink("/proc/self/exe", self, sizeof self - 1);
    if (size <= 0)
        return "morivan";
    const std::string program(self, static_cast<std::size_t>(size));
    const std::string found = OnPath("morivan");
    if (!found.empty() && SameFile(found, program))
        return "morivan";
    // Inside the quotes `"`, backquote, `$` and `\` take a backslash; a backslash of the
    // whole is written doubled as the file's strings want, and `%` as "%%".
    std::string quoted = "\"";
    for (const char c : program) {
        // For `$` the file receives `\\$`: two backslashes here, then the character itself below.
        // A backslash gets three here and itself, four in all.
        if (c == '"' || c == '`' || c == '$')
            quoted += "\\\\";
        if (c == '\\')
            quoted += "\\\\\\";
        quoted += c == '%' ? std::string("%%") : std::string(1, c);
    }
    return quoted + "\"";
}

std::string EntryText() {
    std::string text = kMenuEntry;
    const std::size_t exec = text.find("\nExec=");
    if (exec != std::string::npos) {
        const std::size_t end = text.find('\n', exec + 1);
        // Starting at exec + 1 keeps the line break before the key, and stopping at end keeps the
        // one after it.
        text.replace(exec + 1, end - exec - 1, "Exec=" + ExecValue());
    }
    return text;
}

// write may accept only part of the bytes, so the loop continues from what is done; an interrupted
// call is simply repeated.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteEntry(const std::string& folder, const std::string& path) {
    if (!profile::MakePrivateDirectories(folder))
        return Fail(folder, errno);
    // The temporary file lies in the target folder because rename cannot cross file systems.
    std::string temp = folder + "/." + kDesktopId + ".desktop.XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return Fail(folder, errno);
    // mkostemp creates the file readable by its owner alone, hence the fchmod. The fsync comes
    // before the rename so that the new name cannot outlive a crash without its content.
    const bool written = fchmod(fd, 0644) == 0 && WriteAll(fd, EntryText()) && fsync(fd) == 0;
    // Saved before close and unlink can change errno; it matters only when a step above failed.
    int error = errno;
    if (close(fd) != 0 && written)
        error = errno;
    else if (written && rename(temp.c_str(), path.c_str()) == 0) {
        const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            fsync(dir); // the rename is durable once the folder is flushed
            close(dir);
        }
        return true;
    } else if (written) {
        error = errno;
    }
    unlink(temp.c_str());
    return Fail(path, error);
}

} // namespace

bool SetAutostart(bool on) {
    const std::string config = profile::XdgBaseDirectory("XDG_CONFIG_HOME", ".config");
    if (config.empty())
        return Fail("$XDG_CONFIG_HOME", ENOENT);
    const std::string folder = config + "/autostart";
    const std::string path = folder + "/" + kDesktopId + ".desktop";
    if (on) {
        if (!WriteEntry(folder, path))
            return false;
        return Say("ログインしたときに起動します / starts at login: " + path + "\n");
    }
    // An entry that is already absent counts as removed, so switching off twice succeeds.
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        return Fail(path, errno);
    return Say("ログインしたときには起動しません / no longer starts at login: " + path + "\n");
}
