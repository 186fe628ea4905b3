#pragma once
// The command line and the display, decided before the application object connects to any
// window system: a program that only answers --version touches neither display nor settings,
// and one that cannot reach a display says so instead of Qt's abort.

#include "vcl/System.h"

#include <vector>

namespace vcl {

// A switch without a value, as "-v" and "--version".
struct CommandLineSwitch {
    String shortName;
    String longName;
};

enum class CommandLineFault { None, UnknownOption, UnexpectedArgument, UnexpectedValue };

struct ParsedCommandLine {
    std::vector<String> given; // long names of the switches given, in the order of `known`
    CommandLineFault fault = CommandLineFault::None;
    String offending; // the first argument at fault, as typed ("--foo", "-x", "file")
};

// Parses argv[1..] with Qt's parser; no application object is needed.
ParsedCommandLine ParseCommandLine(int argc, const char* const argv[],
                                   const std::vector<CommandLineSwitch>& known);

// Empty when the platform Qt will choose (QT_QPA_PLATFORM, else Wayland in a Wayland session,
// then X11) can reach its display or needs none; otherwise what was tried, naming the
// variables, e.g. "DISPLAY is not set" or "DISPLAY=:5".
String DisplayProblem();

} // namespace vcl
