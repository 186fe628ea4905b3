/*
 * Decides, before any window exists, whether the program goes on or ends with an exit status. The
 * command line is parsed first, and a fault in it ends the run with a usage message. Otherwise the
 * autostart switch, help or version is answered and ends the run too, and only a plain start goes
 * on to check the display. The display found there is kept for the later claim that detects a
 * board already running, so CheckStart must run before JoinRunningBoard. In both, -1 means carry
 * on, which no exit status here uses.
 */
#include "board/CommandLine.h"

#include "board/Autostart.h"
#include "vcl/CommandLine.h"
#include "vcl/Session.h"

#include <cstdio>
#include <cstdlib>

#ifndef MORIVAN_VERSION
#error "MORIVAN_VERSION comes from the project version"
#endif

namespace {

// These values are also listed in the help text below, so the two must change together.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1; // no display, an answer or the autostart entry not written
constexpr int kExitUsage = 2;

// Serves both as the first line of the help on stdout and as the reminder after a refused option
// on stderr.
const char kUsage[] = "使い方 / usage: morivan [--help | --version | --autostart on|off] "
                      "[Qt のオプション / Qt options]\n";

// Begins with an empty line because it is printed straight after the usage line.
const char kHelp[] =
    "\n"
    "モリバン: 席を外すとき、行き先を全画面に表示する行き先表示板です。\n"
    "Away board: shows where you have gone on a full-screen away display.\n"
    "オプションなしで起動すると行き先の一覧を開きます。\n"
    "Started without options, it opens its board of destinations.\n"
    "\n"
    "オプション / options:\n"
    "  -h, --help     この説明を表示して終了 / show this help and exit\n"
    "  -v, --version  バージョンを表示して終了 / show the version and exit\n"
    "  --autostart on|off\n"
    "                 ログインしたときに起動する / しない (XDG の自動起動、画面は不要)\n"
    "                 start at login, or no longer (XDG autostart; needs no display)\n"
    "\n"
    "Qt の標準のオプション（-style Fusion、-platform offscreen、-display :1、-reverse など）は\n"
    "Qt に渡します。 / Qt's standard options (-style Fusion, -platform offscreen,\n"
    "-display :1, -reverse and the like) go to Qt.\n"
    "\n"
    "終了コード / exit status:\n"
    "  0  正常終了 / success\n"
    "  1  画面に接続できません / cannot open the display (or the answer could not be written,\n"
    "     the start at login could not be set, the running board does not answer)\n"
    "  2  オプションの誤り / invalid command line\n"
    "\n"
    "詳しくは / see also: man morivan\n";

// The version is joined to its neighbours by the preprocessor, so MORIVAN_VERSION has to be
// defined as a quoted string literal.
const char kVersion[] =
    "モリバン " MORIVAN_VERSION "\n"
    "行き先表示板: 席を外すとき、行き先を全画面に表示します / away board: shows where you have "
    "gone on a full-screen display\n";

// Returns the usage status, so each fault can be reported and returned in one statement.
int Refuse(const char* what, const String& offending) {
    std::fprintf(stderr, "morivan: %s: %s\n%s", what, offending.c_str(), kUsage);
    std::fputs("詳しくは / more: morivan --help\n", stderr);
    return kExitUsage;
}

String displayReached; // the display CheckStart found, by one name however it was written

} // namespace

int CheckStart(int argc, char* argv[]) {
    const vcl::ParsedCommandLine line = vcl::ParseCommandLine(
        argc, argv, {{"h", "help"}, {"v", "version"}, {"", "autostart", "on|off"}});
    // Faults are handled before any option is acted on: a valid --autostart beside an unknown
    // option changes nothing.
    switch (line.fault) {
    case vcl::CommandLineFault::None:
        break;
    case vcl::CommandLineFault::UnknownOption:
        return Refuse("不明なオプション / unknown option", line.offending);
    case vcl::CommandLineFault::UnexpectedValue:
        return Refuse("このオプションは値を取りません / option takes no value", line.offending);
    case vcl::CommandLineFault::UnexpectedArgument:
        return Refuse("引数は取りません / unexpected argument", line.offending);
    case vcl::CommandLineFault::MissingValue:
        return Refuse("このオプションには値が必要です / option needs a value", line.offending);
    }
    if (!line.given.empty() && line.given.front() == "autostart") { // neither --help nor --version
        const String& value = line.values.at("autostart");
        // The match is exact, so "ON" or "yes" is refused with status 2. An empty value is shown
        // as a pair of quotes, since otherwise the message would end in nothing.
        if (value != "on" && value != "off")
            return Refuse("--autostart は on か off です / --autostart takes on or off",
                          value.empty() ? String("\"\"") : value);
        return SetAutostart(value == "on") ? kExitOk : kExitFailure;
    }
    if (!line.given.empty()) {
        // --help wins over --version, whichever came first.
        const bool help = line.given.front() == "help";
        std::fputs(help ? kUsage : kVersion, stdout);
        if (help)
            std::fputs(kHelp, stdout);
        // Output that could not be delivered, for example to a full disk, gives status 1 instead
        // of a false success.
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? kExitOk : kExitFailure;
    }

    // An empty result means the display can be used; otherwise it holds the reason, printed below.
    const String problem = vcl::DisplayProblem(line, &displayReached);
    if (!problem.empty()) {
        std::fprintf(stderr, "morivan: 画面に接続できません / cannot open the display: %s\n",
                     problem.c_str());
        return kExitFailure;
    }
    // The guard's fallback lock (xdg-screensaver) locks the display that the program shows on.
    if (!line.display.empty())
        setenv("DISPLAY", line.display.c_str(), 1);
    // Reached only on a real start, after the display check has passed.
    vcl::PassToToolkit(line.toolkit);
    return -1;
}

int JoinRunningBoard() {
    String problem;
    // Handed ends this copy with success, because the running board has taken over the request.
    // Failed leaves the switch for the message below, with the reason in problem.
    switch (vcl::ClaimDisplay(displayReached, problem)) {
    case vcl::DisplayClaim::Ours:
    case vcl::DisplayClaim::Unknown: // nowhere to look: this copy starts on its own
        return -1;
    case vcl::DisplayClaim::Handed:
        return kExitOk;
    case vcl::DisplayClaim::Failed:
        break;
    }
    std::fprintf(
        stderr,
        "morivan: 動いているモリバンが応答しません / the running board does not answer: %s\n",
        problem.c_str());
    return kExitFailure;
}
