#pragma once
// The command line and the display, decided before the application object connects to any
// window system: a program that only answers --version touches neither display nor settings,
// and one that cannot reach a display says so instead of Qt's abort.

#include "vcl/core/System.h"

#include <map>
#include <vector>

namespace vcl {

// A switch, as "-v" and "--version"; with a value name, one that takes a value
// ("--autostart on" or "--autostart=on").
struct CommandLineSwitch {
    String shortName; // may be empty
    String longName;
    String valueName = "";
};

enum class CommandLineFault {
    None,
    UnknownOption,
    UnexpectedArgument,
    UnexpectedValue,
    MissingValue, // an option that takes a value came last
};

struct ParsedCommandLine {
    std::vector<String> given;       // long names of the switches given, in the order of `known`
    std::map<String, String> values; // the last value of each switch given that takes one
    // The toolkit's own options (-style Fusion, -platform offscreen, -reverse, -display :1),
    // with their values, as typed; they go to the application object.
    std::vector<String> toolkit;
    String platform; // the last -platform's value, which wins over QT_QPA_PLATFORM
    String display;  // the last -display's value, which wins over DISPLAY
    CommandLineFault fault = CommandLineFault::None;
    String offending; // the first argument at fault, as typed ("--foo", "-style", "file")
};

// Parses argv[1..] with Qt's parser, the toolkit's own options set apart; no application object
// is needed.
ParsedCommandLine ParseCommandLine(int argc, const char* const argv[],
                                   const std::vector<CommandLineSwitch>& known);

// The toolkit options that TApplication::Initialize gives the application object.
void PassToToolkit(const std::vector<String>& arguments);
const std::vector<String>& ToolkitArguments();

// Empty when the platform Qt will choose (-platform, else QT_QPA_PLATFORM, else Wayland in a
// Wayland session, then X11) can reach its display or needs none; otherwise what was tried,
// naming the variables or options, e.g. "DISPLAY is not set", "DISPLAY=:5" or "-display :5".
// `reached` gets the name of the display reached, the same however it was written ("x11:1",
// "wayland/run/user/1000/wayland-0"), or empty for a platform that needs none.
String DisplayProblem(const ParsedCommandLine& line, String* reached = nullptr);

} // namespace vcl
