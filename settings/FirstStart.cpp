#include "settings/FirstStart.h"

#include "settings/Keys.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::string StateDirectory() {
    std::string base = profile::XdgBaseDirectory("XDG_STATE_HOME", ".local/state");
    return base.empty() ? base : base + "/morivan";
}

std::string MarkerPath() {
    std::string dir = StateDirectory();
    return dir.empty() ? dir : dir + "/first-start-done";
}

// Creates the marker and flushes it with its folder, so that it survives a power cut that
// the seeding after it may not. A symbolic link in its place is not followed: the marker
// then cannot be recorded, rather than a file appearing wherever the link points.
bool CreateMarker(const std::string& path) {
    if (path.empty() || !profile::MakePrivateDirectories(StateDirectory()))
        return false;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0)
        return false;
    bool ok = fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok)
        return false;
    int dir = open(StateDirectory().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    ok = fsync(dir) == 0 || errno == EINVAL;
    close(dir);
    return ok;
}

} // namespace

bool FirstStartMarkerPresent() {
    std::string path = MarkerPath();
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

void RecordFirstStartMarker() {
    std::string path = MarkerPath();
    if (!CreateMarker(path))
        throw Exception("初回起動の記録 " + (path.empty() ? String("first-start-done") : path) +
                        " を作成できません");
}

void SeedDefaultDestinations() {
    if (FirstStartMarkerPresent())
        return;
    // Without the marker every start would write the defaults over the user's destinations,
    // so an unrecordable marker stops the seeding (RecordFirstStartMarker raises).
    RecordFirstStartMarker();
    // Ten writes, each standing alone, under one lock and one flush of the folder.
    std::vector<std::pair<String, String>> defaults;
    for (int slot = 1; slot <= 10; ++slot)
        defaults.emplace_back(DestinationKey(slot),
                              kDefaultDestinations[static_cast<std::size_t>(slot - 1)]);
    OpenSettings()->WriteStrings(kMainSection, defaults);
}
