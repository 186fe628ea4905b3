// Where the program start goes: the start of board/main.cpp step by step, each step stamped
// with CLOCK_MONOTONIC (the clock the bench reads), one line "STEP SECONDS" per step on
// standard output. bench/frame_watch adds the exec before, the map and the complete frame.
//
//   ctors      the executable's own static constructors begin (the libraries are loaded)
//   main       main() entered
//   guard      the command line answered (the lock's guard starts after the first paint)
//   claim      the display claimed for this copy (or handed to the running one)
//   qt         Application->Initialize(): the Qt application, style and default font
//   Form1 ...  each window constructed and its creation handler run, in the program's order
//   widgets    Form1's controls made, just before its window maps
//   expose     the main window's first expose reaches the program (after the map)
//   painted    the main window's first paint done and handed to the X server
//
// Beside them, intervals "~NAME BEGIN END" for what runs inside those steps: fontconfig's
// start and font list (Qt's font database), each FreeType face opened, the first paint of
// each of Form1's controls.
//
// The windows are created as CreateWindows() creates them, one by one, so that each gets its
// own stamp; the program's order is kept.

#include "board/CommandLine.h"
#include "board/Unit1.h"
#include "info/About.h"
#include "info/OkCancl1.h"
#include "info/Unit3.h"
#include "lock/Password.h"
#include "lock/Unit2.h"
#include "vcl/Forms.h"
#include "vcl/ScreenLock.h"
#include "vcl/Session.h"

#include "Stamp.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSet>
#include <QWidget>
#include <QWindow>
#include <dlfcn.h>
#include <string>

namespace {

double Now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void Interval(const std::string& name, double begin, double end) {
    std::printf("~%s %.9f %.9f\n", name.c_str(), begin, end);
    std::fflush(stdout);
}

// Calls the library's own function of that name, timed as one interval, the first call only.
template <typename Function, typename... Args>
auto Timed(const char* symbol, const char* name, bool& done, Args... args) {
    static_assert(sizeof(Function*) == sizeof(void*));
    auto real = reinterpret_cast<Function*>(dlsym(RTLD_NEXT, symbol));
    if (done)
        return real(args...);
    done = true;
    const double begin = Now();
    auto result = real(args...);
    Interval(name, begin, Now());
    return result;
}

// The main window's first expose and paint, and each control's first paint: the event is
// delivered once more from inside the filter, with the filter stood aside, to time it.
class FirstPaints : public QObject {
protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (event == delivering_ || (type != QEvent::Expose && type != QEvent::UpdateRequest &&
                                     type != QEvent::Paint && type != QEvent::Resize))
            return false;
        QWidget* widget = object->isWidgetType() ? static_cast<QWidget*>(object) : nullptr;
        if (type == QEvent::Expose && object->isWindowType() &&
            object->objectName() == QLatin1String("Form1Window")) {
            // The first expose paints the window through; later ones are timed as repaints.
            const double begin = Now();
            if (!exposed_)
                Stamp("expose");
            Deliver(object, event);
            if (!exposed_)
                Stamp("painted");
            else
                Interval("expose.again", begin, Now());
            exposed_ = true;
            return true;
        }
        if (!widget || widget->window()->objectName() != QLatin1String("Form1"))
            return false;
        if (type == QEvent::Resize && exposed_) {
            Stamp(("resized." + widget->objectName().toStdString()).c_str());
            return false;
        }
        if (type == QEvent::UpdateRequest && exposed_) {
            const double begin = Now();
            Deliver(object, event);
            Interval("repaint", begin, Now());
            return true;
        }
        if (type == QEvent::Paint && widget->isWindow() == false && !seen_.contains(widget)) {
            seen_.insert(widget);
            const double begin = Now();
            Deliver(object, event);
            Interval("paint." + widget->objectName().toStdString(), begin, Now());
            return true;
        }
        return false;
    }

private:
    void Deliver(QObject* object, QEvent* event) {
        QEvent* was = delivering_;
        delivering_ = event;
        QCoreApplication::sendEvent(object, event);
        delivering_ = was;
    }

    QEvent* delivering_ = nullptr;
    bool exposed_ = false;
    QSet<QWidget*> seen_;
};

} // namespace

// Qt's font database and faces, timed where Qt calls them; the executable's symbols come
// before the libraries' for Qt's calls.
extern "C" {
using FcBool = int;
struct _FcPattern;
struct _FcObjectSet;
struct _FcFontSet;
struct _FcConfig;
struct FT_LibraryRec_;
struct FT_FaceRec_;

FcBool FcInit() {
    static bool done = false;
    return Timed<FcBool()>("FcInit", "fontconfig_init", done);
}

_FcFontSet* FcFontList(_FcConfig* config, _FcPattern* pattern, _FcObjectSet* set) {
    static bool done = false;
    return Timed<_FcFontSet*(_FcConfig*, _FcPattern*, _FcObjectSet*)>(
        "FcFontList", "fontconfig_list", done, config, pattern, set);
}

int FT_New_Face(FT_LibraryRec_* library, const char* path, long index, FT_FaceRec_** face) {
    static int count = 0;
    bool done = false;
    const std::string name = "face" + std::to_string(++count);
    return Timed<int(FT_LibraryRec_*, const char*, long, FT_FaceRec_**)>(
        "FT_New_Face", name.c_str(), done, library, path, index, face);
}
}

// The executable's own static constructors start here (the libraries' have run).
__attribute__((constructor(101))) static void StampConstructors() {
    Stamp("ctors");
}

int main(int argc, char* argv[]) {
    Stamp("main");
    if (const int status = CheckStart(argc, argv); status >= 0)
        return status;
    vcl::UseSessionBusOnlyWhereOneRuns();
    Stamp("guard");
    if (const int status = JoinRunningBoard(); status >= 0)
        return status;
    Stamp("claim");
    Application->Initialize();
    Application->SetTitle("モリバン");
    Application->SetDesktopEntry(MORIVAN_APP_ID, "morivan");
    Stamp("qt");
    FirstPaints paints;
    qApp->installEventFilter(&paints);
    Application->CreateForm(Form1);
    Stamp("Form1");
    Application->CreateForm(OKBottomDlg);
    Stamp("OKBottomDlg");
    Application->CreateForm(AboutBox);
    Stamp("AboutBox");
    Application->CreateForm(PasswordDlg);
    Stamp("PasswordDlg");
    Application->CreateForm(Form2);
    Stamp("Form2");
    Application->CreateForm(Form3);
    Stamp("Form3");
    // Hold rules are asked just before a window maps, after its controls are made: a rule on a
    // window that has none of its own, which never holds, stamps the first time it is asked
    // with Form1 shown.
    bool stamped = false;
    OKBottomDlg->HoldInputWhile([&] {
        if (!stamped && Form1->Visible()) {
            stamped = true;
            Stamp("widgets");
        }
        return false;
    });
    vcl::OnLaterStart([] { Application->BringToFront(); });
    vcl::screenlock::StartGuardAfterFirstPaint();
    Application->Run();
    return 0;
}
