/*
 * Points both variables at a folder that lives as long as the object, so code under test that
 * looks them up works there and not in the user's home. The environment belongs to the whole
 * process, so two objects must not be in use at once.
 */
#pragma once
// A fresh temporary folder for one test, with XDG_CONFIG_HOME and XDG_STATE_HOME inside it,
// removed again at the end.

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

class TempHome {
public:
    TempHome() {
        // mkdtemp writes the chosen name over the X's in place, so pattern afterwards holds the
        // real path.
        std::string pattern = (std::filesystem::temp_directory_path() / "morivan-test-XXXXXX");
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
    }
    ~TempHome() {
        std::error_code ec;
        // Entries cannot be removed from a folder without owner write permission, so it is
        // restored first.
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(root_, ec);
    }
    // A copy would remove the same folder a second time.
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path ConfigDir() const { return root_ / "config" / "morivan"; }
    std::filesystem::path SettingsPath() const { return ConfigDir() / "MORIVAN.ini"; }
    std::filesystem::path StateDir() const { return root_ / "state" / "morivan"; }

private:
    std::filesystem::path root_;
};
