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

#if VCL_HAVE_X11
#include <xcb/xcb.h>
#endif

namespace vcl {

namespace {

// The options that Qt's application objects take from the command line (QGuiApplication,
// QApplication and the X11 platform), with one dash or two. Qt takes "-style=…",
// "-stylesheet=…" and "-qmljsdebugger=…" joined; the others' values follow apart.
struct ToolkitOption {
    const char* name;
    bool value;
    bool joined; // the value after "="
};

constexpr ToolkitOption kToolkitOptions[] = {
    {"platform", true, false},
    {"platformpluginpath", true, false},
    {"platformtheme", true, false},
    {"plugin", true, false},
    {"qwindowgeometry", true, false},
    {"qwindowicon", true, false},
    {"qwindowtitle", true, false},
    {"geometry", true, false},
    {"title", true, false},
    {"icon", true, false},
    {"display", true, false},
    {"name", true, false},
    {"visual", true, false},
    {"session", true, false},
    {"style", true, true},
    {"stylesheet", true, true},
    {"qmljsdebugger", false, true},
    {"reverse", false, false},
    {"widgetcount", false, false},
    {"testability", false, false},
    {"nograb", false, false},
    {"dograb", false, false},
};

// The toolkit option `argument` is, or null; `joined` tells whether it carries its value.
const ToolkitOption* FindToolkitOption(const String& argument, bool& joined) {
    if (argument.size() < 2 || argument[0] != '-')
        return nullptr;
    const String word = argument.substr(argument.compare(0, 2, "--") == 0 ? 2 : 1);
    const std::size_t equals = word.find('=');
    joined = equals != String::npos;
    const String name = word.substr(0, equals);
    for (const ToolkitOption& option : kToolkitOptions)
        if (name == option.name && (joined ? option.joined : !option.joined || option.value))
            return &option;
    return nullptr;
}

} // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const argv[],
                                   const std::vector<CommandLineSwitch>& known) {
    ParsedCommandLine result;
    QStringList arguments{argc > 0 ? QString::fromLocal8Bit(argv[0]) : QString()};
    std::vector<String> ours; // as typed, to name a fault whole
    for (int i = 1; i < argc; ++i) {
        const String argument = argv[i];
        if (argument == "--") { // the rest is arguments, also for Qt's parser
            for (; i < argc; ++i)
                arguments << QString::fromLocal8Bit(argv[i]);
            break;
        }
        bool joined = false;
        if (const ToolkitOption* option = FindToolkitOption(argument, joined)) {
            result.toolkit.push_back(argument);
            if (option->value && !joined) {
                if (i + 1 >= argc) {
                    result.fault = CommandLineFault::MissingValue;
                    result.offending = argument;
                    return result;
                }
                result.toolkit.push_back(argv[++i]);
                if (String(option->name) == "platform")
                    result.platform = argv[i];
                else if (String(option->name) == "display")
                    result.display = argv[i];
            }
            continue;
        }
        ours.push_back(argument);
        arguments << QString::fromLocal8Bit(argv[i]);
    }

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    std::vector<QCommandLineOption> options;
    for (const CommandLineSwitch& s : known) {
        QStringList names{QString::fromStdString(s.longName)};
        if (!s.shortName.empty())
            names.prepend(QString::fromStdString(s.shortName));
        options.emplace_back(names, QString(), QString::fromStdString(s.valueName));
    }
    for (const QCommandLineOption& option : options)
        parser.addOption(option);

    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        // The other faults: "--version=1", or "--autostart" last, without its value.
        for (const CommandLineSwitch& s : known)
            if (unknown.isEmpty() && !s.valueName.empty() && !ours.empty() &&
                (ours.back() == "--" + s.longName ||
                 (!s.shortName.empty() && ours.back() == "-" + s.shortName))) {
                result.fault = CommandLineFault::MissingValue;
                result.offending = ours.back();
                return result;
            }
        result.fault =
            unknown.isEmpty() ? CommandLineFault::UnexpectedValue : CommandLineFault::UnknownOption;
        const String name = unknown.isEmpty() ? String() : unknown.first().toStdString();
        // Named whole, as typed: "-style", not the "-s" Qt's parser stopped at.
        for (const String& argument : ours) {
            if (argument.size() < 2 || argument[0] != '-')
                continue;
            const bool dashes = argument.compare(0, 2, "--") == 0;
            const String word = argument.substr(dashes ? 2 : 1);
            const bool culprit = unknown.isEmpty() ? word.find('=') != String::npos
                                 : dashes          ? word.substr(0, word.find('=')) == name
                                                   : word.find(name) != String::npos;
            if (culprit) {
                result.offending = argument;
                break;
            }
        }
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.fault = CommandLineFault::UnexpectedArgument;
        result.offending = parser.positionalArguments().first().toStdString();
        return result;
    }
    for (std::size_t i = 0; i < known.size(); ++i) {
        if (!parser.isSet(options[i]))
            continue;
        result.given.push_back(known[i].longName);
        if (!known[i].valueName.empty())
            result.values[known[i].longName] = parser.value(options[i]).toStdString();
    }
    return result;
}

namespace {
std::vector<String> toolkitArguments;
} // namespace

void PassToToolkit(const std::vector<String>& arguments) {
    toolkitArguments = arguments;
}

const std::vector<String>& ToolkitArguments() {
    return toolkitArguments;
}

namespace {

String Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

#if VCL_HAVE_X11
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

bool X11Reachable(const String& display) {
#if VCL_HAVE_X11
    xcb_connection_t* connection =
        xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return false;
    }
    CloseProbe();
    probe = connection;
    qAddPreRoutine(CloseProbe); // runs once the application object has made its platform
    return true;
#else
    return !display.empty() || !Environment("DISPLAY").empty(); // Qt's plugin says the rest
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

bool WaylandReachable(String& tried, String& reached) {
    if (!Environment("WAYLAND_SOCKET").empty()) // a socket handed over by the compositor
        return true;                            // and no name to know the display by
    String name = Environment("WAYLAND_DISPLAY");
    tried = name.empty() ? "WAYLAND_DISPLAY is not set" : "WAYLAND_DISPLAY=" + name;
    if (name.empty())
        name = "wayland-0";
    String path = name;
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
    reached = "wayland" + path;
    return true;
}

// One name for every way of writing the same X display: ":1", ":1.0" and "unix:1".
String X11DisplayName(const String& given) {
    const String display = given.empty() ? Environment("DISPLAY") : given;
#if VCL_HAVE_X11
    char* host = nullptr;
    int number = 0;
    if (xcb_parse_display(display.c_str(), &host, &number, nullptr) != 0) {
        String name = host ? host : "";
        std::free(host);
        if (name == "unix")
            name.clear();
        return "x11" + name + ":" + std::to_string(number);
    }
#endif
    return "x11" + display;
}

} // namespace

String DisplayProblem(const ParsedCommandLine& line, String* reached) {
    String name;
    std::vector<String> platforms;
    const String forced = line.platform.empty() ? Environment("QT_QPA_PLATFORM") : line.platform;
    if (!forced.empty()) {
        std::size_t start = 0;
        while (start <= forced.size()) {
            const std::size_t end = std::min(forced.find(';', start), forced.size());
            const String entry = forced.substr(start, end - start);
            platforms.push_back(entry.substr(0, entry.find(':')));
            start = end + 1;
        }
    } else {
        if (std::getenv("WAYLAND_DISPLAY") || Environment("XDG_SESSION_TYPE") == "wayland")
            platforms.push_back("wayland");
        platforms.push_back("xcb");
    }

    String problem;
    bool reachedOne = false;
    for (const String& platform : platforms) {
        String tried;
        if (platform == "xcb") {
            if ((reachedOne = X11Reachable(line.display))) {
                name = X11DisplayName(line.display);
                break;
            }
            const String display = Environment("DISPLAY");
            tried = !line.display.empty() ? "-display " + line.display
                    : display.empty()     ? "DISPLAY is not set"
                                          : "DISPLAY=" + display;
        } else if (platform.rfind("wayland", 0) == 0) {
            if ((reachedOne = WaylandReachable(tried, name)))
                break;
        } else if (!platform.empty()) {
            reachedOne = true; // offscreen, vnc, linuxfb and the like need no display of ours
            break;
        } else {
            continue;
        }
        problem += (problem.empty() ? "" : ", ") + tried;
    }
    if (reached)
        *reached = name;
    return reachedOne ? String() : problem;
}

} // namespace vcl
