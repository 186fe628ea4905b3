#include "vcl/Shield.h"

#include "vcl/Forms.h"
#include "vcl/FormsX11.h"
#include "vcl/Internal.h"
#include "vcl/ScreenLock.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>

namespace vcl {

// Set by the testing library: -1 lets the window system decide whether a grab is had, 0 and 1
// stand for a refusal and a grant (the offscreen platform cannot grab at all).
int grabOverride = -1;

namespace shield {

namespace {

// How long a grab that the window system refuses is tried for before the members are told,
// how often meanwhile, and how often a held grab is renewed (a popup menu of the program takes
// it over and drops it when it closes) and the focus checked. A held grab can only be let go
// of by the program itself, in answer to something that reached it from the X server; while
// nothing has, the renewal's two round trips wait, up to kGrabRenewMs.
constexpr int kGrabWaitMs = 1000;
constexpr int kGrabRetryMs = 50;
constexpr int kGrabKeepMs = 250;
constexpr int kGrabRenewMs = 4000;
constexpr int kPopupPollMs = 10;

long long SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A black window over one monitor. It bypasses the window manager from its creation, takes no
// focus, and counts a left click as the click it is given.
class Cover : public QWidget {
public:
    explicit Cover(std::function<void()> onClick)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                               Qt::WindowDoesNotAcceptFocus),
          onClick_(std::move(onClick)) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
        setWindowTitle(QStringLiteral("morivan cover")); // shown nowhere; tells it apart
        QPalette palette;
        palette.setColor(QPalette::Window, Qt::black);
        setPalette(palette);
        setAutoFillBackground(true);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        pressed_ = event->button() == Qt::LeftButton;
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const bool click = pressed_ && event->button() == Qt::LeftButton &&
                           rect().contains(event->position().toPoint());
        pressed_ = false;
        if (click)
            onClick_();
    }
    void keyPressEvent(QKeyEvent*) override {} // swallowed: nothing behind gets it

public:
    QRect place; // the monitor it covers

private:
    std::function<void()> onClick_;
    bool pressed_ = false;
};

struct State {
    std::vector<InputGrab*> members; // the holding forms, the one shown last at the back
    bool period = false;
    TInputGrabState grab = igsNone;
    QTimer* timer = nullptr;
    long long deadline = 0;
    // When the grab was last had, and how many events had reached the program before it.
    long long grabbedAt = 0;
    unsigned long eventsAtGrab = 0;
    TForm* coverForm = nullptr;
    TControl* clickTarget = nullptr;
    std::vector<QPointer<Cover>> covers;
    bool screensWatched = false;
    long screensSerial = 0;
    // What the covers were last put for: nothing to do while it stands.
    bool coveredPeriod = false;
    TForm* coveredForm = nullptr;
    QScreen* coveredScreen = nullptr;
    long coveredSerial = -1;
};

State& S() {
    static State state;
    return state;
}

// Input that the window system queued for a window the program has hidden since: a key typed
// just before the click on the black would otherwise reach the hidden board (Enter on its
// focused button choosing a destination). Dropped, as the window system drops input for a
// window that is not viewable. And no context menu during the hold.
class HiddenWindowInput : public QObject {
protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ContextMenu:
            // No menu during the hold: a popup takes the grab over, and Qt lets go of it as the
            // menu closes, which would leave the input free until the hold takes it back.
            if (S().period)
                return true;
            [[fallthrough]];
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            if (event->spontaneous() && object->isWidgetType() &&
                !static_cast<QWidget*>(object)->window()->isVisible())
                return true;
            return false;
        default:
            return false;
        }
    }
};

void TellMembers() {
    const std::vector<InputGrab*> members = S().members;
    for (InputGrab* member : members)
        member->HoldMoved(S().grab);
}

void SetGrab(TInputGrabState state) {
    if (state == S().grab)
        return;
    S().grab = state;
    TellMembers();
}

bool TryGrab() {
    if (grabOverride >= 0)
        return grabOverride == 1;
    const unsigned long events = x11::EventsSeen(); // before the grab: later ones count as new
    const bool had = x11::GrabInput();
    if (had) {
        S().grabbedAt = SteadyMs();
        S().eventsAtGrab = events;
    }
    return had;
}

// The grab is held and nothing has reached the program since it was had, not long ago.
bool GrabStands() {
    return grabOverride < 0 && S().grab == igsHeld && x11::EventsSeen() == S().eventsAtGrab &&
           SteadyMs() - S().grabbedAt < kGrabRenewMs;
}

InputGrab* Front() {
    for (auto it = S().members.rbegin(); it != S().members.rend(); ++it)
        if ((*it)->Window()->isVisible())
            return *it;
    return nullptr;
}

// The root's children to keep above every other client's: the covers, then the holding forms
// that bypass the window manager, the one shown last on top.
void UpdateStacking() {
    std::vector<x11::KeptWindow> windows;
    if (S().period || S().coverForm) {
        for (const QPointer<Cover>& cover : S().covers)
            if (cover && cover->isVisible())
                windows.push_back({cover->winId(), cover->place.x(), cover->place.y(),
                                   cover->place.width(), cover->place.height()});
        for (InputGrab* member : S().members) {
            if (member->BypassedWindow() && member->Window()->isVisible()) {
                const QRect fitted = member->Fitted();
                windows.push_back({member->BypassedWindow(), fitted.x(), fitted.y(), fitted.width(),
                                   fitted.height()});
            }
        }
    }
    x11::KeepOnTop(windows);
}

void PlaceCovers();

// Another client unmapped or destroyed a cover or a holding window: it is mapped again, or
// made anew, unless the program has let go of it meanwhile.
void WindowLost(unsigned long window, bool destroyed) {
    State& s = S();
    if (!s.period && !s.coverForm)
        return;
    for (QPointer<Cover>& cover : s.covers) {
        if (!cover || cover->winId() != window || !cover->isVisible())
            continue;
        if (destroyed) {
            delete cover.data();
            s.coveredSerial = -1; // placed anew
            PlaceCovers();
        } else {
            x11::MapRaised(window);
            UpdateStacking(); // under the holding windows again
        }
        return;
    }
    const std::vector<InputGrab*> members = s.members;
    for (InputGrab* member : members) {
        if (member->BypassedWindow() != window || !member->Window()->isVisible())
            continue;
        if (destroyed) {
            member->Remake();
        } else {
            x11::MapRaised(window);
            member->Activate(); // the focus went with the unmap
        }
        UpdateStacking();
        return;
    }
}

void Keep();

void StartTimer(int ms) {
    if (!S().timer) {
        S().timer = new QTimer(qApp);
        S().timer->setSingleShot(true);
        QObject::connect(S().timer, &QTimer::timeout, qApp, [] { Keep(); });
    }
    S().timer->start(ms);
}

// The grab's timer: tries to get it, renews it, and gives the focus back to the form in
// front when the window manager took it elsewhere.
void Keep() {
    if (!S().period)
        return;
    if (QApplication::activePopupWidget()) {
        StartTimer(kPopupPollMs); // the popup holds the grab until it closes
        return;
    }
    if (GrabStands()) { // and so does the focus: its change would have been an event
        StartTimer(kGrabKeepMs);
        return;
    }
    if (TryGrab()) {
        SetGrab(igsHeld);
        InputGrab* front = Front();
        const bool focused =
            !front || QGuiApplication::focusWindow() == front->Window()->windowHandle();
        if (front && !focused)
            front->Activate();
        StartTimer(focused ? kGrabKeepMs : kGrabRetryMs);
        return;
    }
    if (S().grab == igsHeld) { // lost, and another client took it meanwhile
        S().deadline = SteadyMs() + kGrabWaitMs;
        SetGrab(igsTrying);
    }
    if (SteadyMs() < S().deadline) {
        StartTimer(kGrabRetryMs);
    } else {
        SetGrab(igsFailed);
        StartTimer(kGrabKeepMs); // had later, it still locks
    }
}

void BeginPeriod() {
    S().period = true;
    screenlock::PeriodBegins();
    S().deadline = SteadyMs() + kGrabWaitMs;
    S().grab = igsTrying; // asked for, not an outcome: told when it is had or refused
    // Right away, before any window of the period maps: the root is always viewable.
    Keep();
}

void EndPeriod() {
    S().period = false;
    if (S().timer)
        S().timer->stop();
    if (grabOverride < 0)
        x11::UngrabInput();
    S().grab = igsNone;
    screenlock::PeriodEnds();
}

void ScreensChanged() {
    ++S().screensSerial;
    const std::vector<InputGrab*> members = S().members;
    for (InputGrab* member : members)
        member->ScreensChanged();
    Settle();
}

void WatchScreens() {
    if (S().screensWatched)
        return;
    S().screensWatched = true;
    auto watch = [](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, qApp, [] { ScreensChanged(); });
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    QObject::connect(qApp, &QGuiApplication::screenAdded, qApp, [watch](QScreen* screen) {
        watch(screen);
        ScreensChanged();
    });
    QObject::connect(qApp, &QGuiApplication::screenRemoved, qApp, [] { ScreensChanged(); });
}

void CoverClicked() {
    // Only outside the lock window: over it the covers take no input.
    if (S().coverForm && S().clickTarget)
        S().clickTarget->UserClick();
}

QScreen* ScreenOf(TForm* form) {
    QWidget* window = form ? form->ClientWidget()->window() : nullptr;
    QScreen* screen = window ? window->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

// Over every monitor during a hold; outside one, over every monitor but the covering form's.
void PlaceCovers() {
    State& s = S();
    QScreen* own = s.coverForm ? ScreenOf(s.coverForm) : nullptr;
    if (s.coveredPeriod == s.period && s.coveredForm == s.coverForm && s.coveredScreen == own &&
        s.coveredSerial == s.screensSerial)
        return;
    s.coveredPeriod = s.period;
    s.coveredForm = s.coverForm;
    s.coveredScreen = own;
    s.coveredSerial = s.screensSerial;

    // A Wayland client places no window of its own on a monitor: no covers there.
    const bool canPlace = !screenlock::OnWaylandPlatform();
    std::vector<QRect> areas;
    if (canPlace && (s.period || s.coverForm)) {
        WatchScreens();
        for (QScreen* screen : QGuiApplication::screens())
            if (s.period || screen != own)
                areas.push_back(screen->geometry());
    }
    if (overlayShown)
        EndOverlay(); // Qt's widgets up to date before anything else reaches Qt
    s.covers.erase(std::remove(s.covers.begin(), s.covers.end(), nullptr), s.covers.end());
    while (s.covers.size() < areas.size())
        s.covers.emplace_back(new Cover(CoverClicked));
    for (size_t i = 0; i < s.covers.size(); ++i) {
        Cover* cover = s.covers[i];
        if (i >= areas.size()) {
            cover->hide();
            continue;
        }
        cover->place = areas[i];
        cover->setGeometry(areas[i]);
        if (!cover->isVisible()) {
            cover->show();
            // Black at once wherever another window uncovers it.
            x11::SetBlackBackground(cover->winId(), true);
        }
        // Bypassing the window manager, the window is placed and sized by the program alone.
        x11::MoveResize(cover->winId(), areas[i].x(), areas[i].y(), areas[i].width(),
                        areas[i].height());
    }
    RefreshPointer(); // a blank pointer is blank over the new windows too
    UpdateStacking();
}

} // namespace

// A change outside a handler is settled at the next turn of the event loop; one inside a
// handler when the handler has run.
void Join(InputGrab* member) {
    static HiddenWindowInput* const dropper = [] {
        auto* filter = new HiddenWindowInput;
        qApp->installEventFilter(filter);
        x11::OnKeptWindowLost(WindowLost);
        return filter;
    }();
    (void)dropper;
    auto& members = S().members;
    if (std::find(members.begin(), members.end(), member) == members.end()) {
        members.push_back(member);
        if (Application)
            Application->FormVisibilityChanged();
    }
    member->HoldMoved(S().period ? S().grab : igsTrying);
}

void Leave(InputGrab* member) {
    auto& members = S().members;
    auto it = std::find(members.begin(), members.end(), member);
    if (it != members.end()) {
        members.erase(it);
        if (Application)
            Application->FormVisibilityChanged();
    }
    member->HoldMoved(igsNone);
    UpdateStacking();
}

void Shown(InputGrab* member) {
    auto& members = S().members;
    auto it = std::find(members.begin(), members.end(), member);
    if (it == members.end())
        return;
    members.erase(it);
    members.push_back(member);
    UpdateStacking();
    if (S().period && S().grab == igsHeld)
        StartTimer(0); // the focus is checked at once
}

void SetCover(TForm* form, TControl* clickTarget, bool on) {
    if (on) {
        S().coverForm = form;
        S().clickTarget = clickTarget;
    } else if (S().coverForm == form) {
        S().coverForm = nullptr;
        S().clickTarget = nullptr;
    }
}

void Settle() {
    const bool wanted = !S().members.empty();
    if (wanted && !S().period)
        BeginPeriod();
    else if (!wanted && S().period)
        EndPeriod();
    PlaceCovers();
}

bool Holding() {
    return S().period;
}

int CoverCount() {
    int count = 0;
    for (const QPointer<Cover>& cover : S().covers)
        count += cover && cover->isVisible();
    return count;
}

} // namespace shield
} // namespace vcl
