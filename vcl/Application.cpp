#include "vcl/Application.h"
#include "vcl/ScreenLock.h"

#include "vcl/CommandLine.h"
#include "vcl/Forms.h"
#include "vcl/Internal.h"
#include "vcl/Layer.h"
#include "vcl/Session.h"
#include "vcl/Shield.h"
#include "vcl/testing/Seam.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

TApplication* Application = new TApplication(); // lives as long as the program

namespace {
constexpr int kPrepareHoldMs = 1000;
} // namespace

void DispatchEvent(const TNotifyEvent& handler, TObject* sender) {
    if (!handler)
        return;
    vcl::Layer& layer = vcl::TheLayer();
    ++layer.eventCount;
    ++layer.handlerDepth;
    try {
        handler(sender);
    } catch (const std::exception& e) {
        Application->HandleException(sender, e);
    } catch (...) {
        Application->HandleException(sender, Exception("不明なエラーが発生しました"));
    }
    if (--layer.handlerDepth > 0)
        return;
    // The widgets, the windows and the holds follow where the handler left the controls, not
    // the steps in between.
    if (Application)
        Application->ApplyWindowChanges();
}

void DispatchClick(bool enabled, const TNotifyEvent& onClick, TObject* sender) {
    if (enabled)
        DispatchEvent(onClick, sender);
}

long vcl::seam::EventCount() {
    return vcl::TheLayer().eventCount;
}

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() {
    DestroyForms();
}

void TApplication::Initialize() {
    if (!QCoreApplication::instance()) {
        vcl::UseSessionBusOnlyWhereOneRuns();
        // The program's own options are answered before; only the toolkit's reach Qt.
        static std::vector<std::string> words;
        static std::vector<char*> argv;
        static int argc;
        words = {"morivan"};
        argv.clear();
        for (const String& argument : vcl::ToolkitArguments())
            words.push_back(argument);
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        argc = static_cast<int>(words.size());
        // The backing stores go to the X server over the connection, not through shared
        // memory: a shared image is waited for (a round trip) before each repaint of pixels
        // it last sent, which is every blink of a caret and every key typed, and costs more
        // than sending the few pixels of such a repaint. Read once, as the connection is made;
        // the commands the program starts get the environment it was given.
        const bool sharedImagesWereOff = std::getenv("QT_XCB_NO_MITSHM") != nullptr;
        if (!sharedImagesWereOff)
            setenv("QT_XCB_NO_MITSHM", "1", 0);
        new QApplication(argc, argv.data());
        if (!sharedImagesWereOff)
            qunsetenv("QT_XCB_NO_MITSHM");
    }
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    QApplication::setQuitOnLastWindowClosed(false);
    vcl::shield::OnMembersChanged([this] { FormVisibilityChanged(); });
    // What the window system offers for the lock, read once.
    vcl::screenlock::Probe();
    // The toolkit's own texts (the entry fields' menus, the standard buttons) in Japanese, as
    // the rest of the program; whatever the locale, the user interface is Japanese. One .qm
    // file, mapped rather than read; without it the texts stay English.
    static QTranslator toolkitTexts;
    if (toolkitTexts.load(QStringLiteral("qtbase_ja"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&toolkitTexts);
    QFont::insertSubstitution(QString::fromUtf8(kDefaultFontName),
                              QString::fromLatin1(vcl::kSubstituteFace));
    QApplication::setStyle(vcl::CreateStyle());
    QApplication::setFont(vcl::ToQFont(TFont()));
    vcl::RestCaretWhenIdle();
    // The form's ActiveControl follows the focus that the user moves.
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
        if (vcl::TheLayer().focusTrackingPaused > 0)
            return;
        TControl* control = vcl::ControlAt(now);
        auto* win = dynamic_cast<TWinControl*>(control);
        TForm* form = vcl::ParentForm(control);
        if (win && form && win != form)
            form->FocusMovedTo(win);
    });
}

void TApplication::SetTitle(const String& value) {
    title_ = value;
}

// Qt takes the class from the application name (read as the first window is made), the
// instance from the program's name or -name, as the conventions have it.
void TApplication::SetDesktopEntry(const String& fileName, const String& windowClass) {
    QGuiApplication::setDesktopFileName(vcl::ToQ(fileName));
    QCoreApplication::setApplicationName(vcl::ToQ(windowClass));
}

void TApplication::FormCreated(TForm* form) {
    forms_.push_back(form);
    if (!mainForm_)
        mainForm_ = form;
}

void TApplication::FormDestroyed(TForm* form) {
    forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
    holdingForms_.erase(std::remove(holdingForms_.begin(), holdingForms_.end(), form),
                        holdingForms_.end());
    if (mainForm_ == form)
        mainForm_ = nullptr;
}

// The one place where what handlers recorded reaches Qt and the window system. First the
// controls' changes (parents before children, each control once), then the overlay's move;
// then the windows: hides first, so that nothing of a window that ends hidden maps; then every
// style and place, on windows that do not show meanwhile; then the hold rules, with the forms'
// final visibility (a form that lets go where another takes over leaves nothing free); then the
// shows, each window mapping once in its final state, bypassing the window manager from its
// first map when it is to hold. A handler that the apply itself runs (a hold's outcome) adds
// its changes to a further round.
void TApplication::ApplyWindowChanges() {
    if (applyingChanges_)
        return;
    applyingChanges_ = true;
    vcl::Recording& recording = vcl::TheRecording();
    do {
        recording.applying = std::exchange(recording.controls, {});
        recording.passing = true;
        TControl::ApplyRecordedControls(recording.applying);
        recording.passing = false;
        // Forms whose window a control's change took (a scroll range) join this round.
        auto& more = recording.controls;
        for (auto it = more.begin(); it != more.end();) {
            if (*it && (*it)->IsWindow()) {
                recording.applying.push_back(*it);
                it = more.erase(it);
            } else {
                ++it;
            }
        }
        if (vcl::System().OverlayShown()) // a move inside the handler waits for this
            vcl::System().FlushOverlay();
        TForm::ApplyRecorded(recording.applying); // with the hold rules
        recording.applying.clear();
    } while (!recording.controls.empty());
    applyingChanges_ = false;
}

void TApplication::Run() {
    Initialize();
    if (!mainForm_)
        return;
    mainForm_->Show();
    if (terminated_)
        return;
    // The first hold's covers and libraries, made once the start has long drawn its first
    // frame: a second on, the start's own work and its peak memory are behind it.
    QTimer::singleShot(kPrepareHoldMs, qApp, [] { vcl::shield::Prepare(); });
    QApplication::exec();
}

void TApplication::BringToFront() {
    if (vcl::shield::Holding())
        return;
    QWidget* window = QApplication::activeModalWidget();
    if (!window && mainForm_ && mainForm_->Visible())
        window = mainForm_->Widget();
    if (!window) { // the away display, say
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && !(top->windowFlags() & Qt::Popup))
                window = top;
    }
    if (!window)
        return;
    if (window->windowState() & Qt::WindowMinimized)
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

void TApplication::Terminate() {
    terminated_ = true;
    if (QCoreApplication::instance())
        QCoreApplication::quit();
}

void TApplication::ProcessMessages() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// A show or hide inside a handler is followed when the handler ends; one outside any handler
// at the next turn of the event loop.
void TApplication::FormVisibilityChanged() {
    if (vcl::TheLayer().handlerDepth > 0 || holdsPending_ || !QCoreApplication::instance())
        return;
    holdsPending_ = true;
    QTimer::singleShot(0, qApp, [this] {
        holdsPending_ = false;
        UpdateInputHolds();
    });
}

void TApplication::HoldRuleStated(TForm* form) {
    if (std::find(holdingForms_.begin(), holdingForms_.end(), form) == holdingForms_.end())
        holdingForms_.push_back(form);
}

void TApplication::UpdateInputHolds() {
    TForm::ApplyHoldRules();
}

void TApplication::HandleException(TObject* Sender, const std::exception& E) {
    String message = E.what();
    if (OnException) {
        try {
            OnException(Sender, E);
            return;
        } catch (const std::exception& inner) {
            message = inner.what();
        } catch (...) {
            return;
        }
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s: %s.\n", title_.c_str(), message.c_str());
        return;
    }
    QMessageBox box(QMessageBox::Critical, vcl::ToQ(title_), vcl::ToQ(message + "."),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

void TApplication::DestroyForms() {
    const std::vector<TForm*> forms = forms_;
    for (auto it = forms.rbegin(); it != forms.rend(); ++it)
        delete *it;
    forms_.clear();
    mainForm_ = nullptr;
    terminated_ = false;
}
