/*
 * Reads the switches and tests the display using only calls that work before an application object
 * exists. ParseCommandLine turns argv into the switches given or the first fault found.
 * DisplayProblem lists the platforms Qt would try, probes them in order and stops at the first
 * that can be used; only when none can does it return text saying what was tried. A successful X11
 * probe leaves its connection open in a file-level variable, which a Qt startup routine closes
 * later.
 */
#include "vcl/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#if VCL_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace vcl {

ParsedCommandLine ParseCommandLine(int argc, const char* const argv[],
                                   const std::vector<CommandLineSwitch>& known) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Qt's parser takes the first entry as the program name, so the list must not be empty even
    // when argc is 0.
    if (arguments.isEmpty())
        arguments << QString();

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    // Kept parallel to known: options[i] is built from known[i], and the isSet loop at the end
    // relies on the shared index.
    std::vector<QCommandLineOption> options;
    for (const CommandLineSwitch& s : known)
        options.emplace_back(
            QStringList{QString::fromStdString(s.shortName), QString::fromStdString(s.longName)});
    for (const QCommandLineOption& option : options)
        parser.addOption(option);

    ParsedCommandLine result;
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            // Qt reports the bare name, so the dashes are put back by length: "x" becomes "-x" and
            // "foo" becomes "--foo".
            const QString& name = unknown.first();
            result.fault = CommandLineFault::UnknownOption;
            result.offending = ((name.size() == 1 ? "-" : "--") + name).toStdString();
        } else {
            // The only other fault of value-less switches: "--version=1".
            result.fault = CommandLineFault::UnexpectedValue;
            for (int i = 1; i < argc; ++i)
                if (std::strncmp(argv[i], "--", 2) == 0 && std::strchr(argv[i], '=')) {
                    result.offending = argv[i];
                    break;
                }
        }
        return result;
    }
    // Reached only when all the options parsed, so an unknown option is reported ahead of a stray
    // file name.
    if (!parser.positionalArguments().isEmpty()) {
        result.fault = CommandLineFault::UnexpectedArgument;
        result.offending = parser.positionalArguments().first().toStdString();
        return result;
    }
    for (std::size_t i = 0; i < known.size(); ++i)
        if (parser.isSet(options[i]))
            result.given.push_back(known[i].longName);
    return result;
}

namespace {

// An unset variable and an empty one both come back as "".
String Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

#if VCL_HAVE_XCB
// The probe stays open until Qt has its own connection: a server whose last client leaves
// resets, and refuses new clients while it does.
xcb_connection_t* probe = nullptr;

void CloseProbe() {
    // Resetting the pointer makes a second call harmless; both a later probe and Qt's startup
    // routine call this.
    if (probe)
        xcb_disconnect(probe);
    probe = nullptr;
}
#endif

bool X11Reachable() {
#if VCL_HAVE_XCB
    // xcb_connect reads DISPLAY when given no name and never returns null. A failed connection is
    // still an object that has to be disconnected.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return false;
    }
    CloseProbe();
    probe = connection;
    qAddPreRoutine(CloseProbe); // runs once the application object has made its platform
    return true;
#else
    return !Environment("DISPLAY").empty(); // Qt's plugin says the rest
#endif
}

bool UnixSocketAnswers(const String& path) {
    sockaddr_un address{};
    // The path must leave room for the terminating zero, which the zeroed address supplies. With
    // Linux's 108-byte sun_path the longest path accepted is 107 bytes.
    if (path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Connecting is the test: a socket file left behind by a compositor that has ended exists but
    // refuses the connection.
    const bool answers = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answers;
}

// Qt skips a platform whose plugin is not installed; Debian ships the Wayland one apart.
bool WaylandPluginInstalled() {
    if (!Environment("QT_PLUGIN_PATH").empty() ||
        !Environment("QT_QPA_PLATFORM_PLUGIN_PATH").empty())
        return true; // not ours to second-guess
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
    return !platforms.entryList({"libqwayland*.so"}, QDir::Files).isEmpty();
}

bool WaylandReachable(String& tried) {
    if (!Environment("WAYLAND_SOCKET").empty()) // a socket handed over by the compositor
        return true;
    String name = Environment("WAYLAND_DISPLAY");
    // Written before any test, so that each failure below can return at once or add its own reason
    // in brackets.
    tried = name.empty() ? "WAYLAND_DISPLAY is not set" : "WAYLAND_DISPLAY=" + name;
    if (name.empty())
        name = "wayland-0";
    String path = name;
    // An absolute name is used as it stands; otherwise "wayland-0" with the runtime directory
    // "/run/user/1000" gives "/run/user/1000/wayland-0".
    if (name.front() != '/') {
        const String runtime = Environment("XDG_RUNTIME_DIR");
        if (runtime.empty()) {
            tried += " (XDG_RUNTIME_DIR is not set)";
            return false;
        }
        path = runtime + "/" + name;
    }
    if (!UnixSocketAnswers(path))
        return false;
    if (!WaylandPluginInstalled()) {
        tried += " (Qt's Wayland platform plugin is not installed)";
        return false;
    }
    return true;
}

} // namespace

String DisplayProblem() {
    std::vector<String> platforms;
    const String forced = Environment("QT_QPA_PLATFORM");
    if (!forced.empty()) {
        std::size_t start = 0;
        // Splits at ";" and drops what follows ":" in an entry. In "wayland;xcb" the first entry
        // ends at 7 and the next starts at 8; that one ends at 11, the length, so start becomes 12
        // and the loop stops.
        while (start <= forced.size()) {
            const std::size_t end = std::min(forced.find(';', start), forced.size());
            const String entry = forced.substr(start, end - start);
            platforms.push_back(entry.substr(0, entry.find(':')));
            start = end + 1;
        }
    } else {
        // Asks getenv directly because a variable that is set but empty still selects Wayland
        // here, which Environment could not tell from an unset one.
        if (std::getenv("WAYLAND_DISPLAY") || Environment("XDG_SESSION_TYPE") == "wayland")
            platforms.push_back("wayland");
        platforms.push_back("xcb");
    }

    String problem;
    for (const String& platform : platforms) {
        String tried;
        if (platform == "xcb") {
            if (X11Reachable())
                return "";
            const String display = Environment("DISPLAY");
            tried = display.empty() ? "DISPLAY is not set" : "DISPLAY=" + display;
        } else if (platform.rfind("wayland", 0) == 0) {
            // The prefix test also takes in variants such as "wayland-egl".
            if (WaylandReachable(tried))
                return "";
        } else if (!platform.empty()) {
            return ""; // offscreen, vnc, linuxfb and the like need no display of ours
        } else {
            continue;
        }
        // Failures are joined in the order tried, for example "WAYLAND_DISPLAY is not set,
        // DISPLAY=:5".
        problem += (problem.empty() ? "" : ", ") + tried;
    }
    return problem;
}

} // namespace vcl
