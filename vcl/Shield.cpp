#include "vcl/Shield.h"

#include "vcl/Forms.h"
#include "vcl/Internal.h"
#include "vcl/Layer.h"
#include "vcl/ScreenLock.h"
#include "vcl/testing/Seam.h"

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

namespace vcl::shield {

namespace {

// How long a grab that the window system refuses is tried for before the members are told,
// how often meanwhile, and how often a held grab is renewed (a popup menu of the program takes
// it over and drops it when it closes) and the focus checked. A held grab can only be let go
// of by the program itself, in answer to something that reached it from the X server: the
// check comes kGrabKeepMs after such an event, and while none comes the renewal's two round
// trips and the check wait kGrabRenewMs.
constexpr int kGrabWaitMs = 1000;
constexpr int kGrabRetryMs = 50;
constexpr int kGrabKeepMs = 250;
constexpr int kGrabRenewMs = 4000;
// A renewal due this soon is made on the wake of a window's repaint (a caret's blink), not on
// a wake of its own.
constexpr int kRenewEarlyMs = 600;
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

} // namespace

struct State {
    std::vector<InputGrab*> members; // the holding forms, the one shown last at the back
    bool period = false;
    TInputGrabState grab = igsNone;
    QTimer* timer = nullptr;
    long long deadline = 0;
    // When the grab was last had, and how many events had reached the program before it.
    long long grabbedAt = 0;
    unsigned long eventsAtGrab = 0;
    bool renewalWaits = false; // the timer waits for the renewal, not for a check
    bool renewEarly = false;   // the renewal was brought forward onto a repaint's wake
    std::vector<QPointer<Cover>> covers;
    bool screensWatched = false;
    long screensSerial = 0;
    // What the covers were last put for: nothing to do while it stands.
    bool coveredPeriod = false;
    TForm* coveredForm = nullptr;
    long coveredSerial = -1;
    bool coveredHolding = false;
    // Failing closed: the focus had since the session's lock last took over, the timer that
    // gives a hand-over between the program's own windows its moment, and when the program
    // last showed or hid a window of the period itself.
    bool focusSinceTakeover = true;
    QTimer* focusTimer = nullptr;
    long long handOverAt = 0;
    QObject* dropper = nullptr; // the filter of input for hidden windows, from the first hold
    std::function<void()> membersChanged;
};

namespace {

State& S() {
    return TheLayer().Shield();
}

Layer::HoldStanding& H() {
    return TheLayer().hold;
}

// The testing seam's answer to a grab, -1 for the window system's own.
int GrabAnswer() {
    return TheLayer().grabAnswer;
}

bool FailingClosed();
void TakeOver();

// Input that the window system queued for a window the program has hidden since: a key typed
// just before the click on the black would otherwise reach the hidden board (Enter on its
// focused button choosing a destination). Dropped, as the window system drops input for a
// window that is not viewable. And no context menu during the hold.
class HiddenWindowInput : public QObject {
protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Close:
            // The compositor closes a window of the locked screen.
            if (FailingClosed() && event->spontaneous() && object->isWidgetType())
                TakeOver();
            return false;
        case QEvent::WindowStateChange:
            if (FailingClosed() && object->isWidgetType() &&
                static_cast<QWidget*>(object)->isMinimized())
                TakeOver();
            return false;
        case QEvent::ContextMenu:
            // No menu during the hold: a popup takes the grab over, and Qt lets go of it as the
            // menu closes, which would leave the input free until the hold takes it back.
            if (S().period)
                return true;
            [[fallthrough]];
        case QEvent::MouseButtonRelease:
            // The click on the black: the session's lock first, then the lock window.
            if (FailingClosed() && H().clickTarget &&
                static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                ControlOf(object) == H().clickTarget)
                TakeOver();
            [[fallthrough]];
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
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
    if (GrabAnswer() >= 0)
        return GrabAnswer() == 1;
    const unsigned long events = System().EventsSeen(); // before the grab: later ones count as new
    const bool had = System().GrabInput();
    if (had) {
        S().grabbedAt = SteadyMs();
        S().eventsAtGrab = events;
    }
    return had;
}

// The grab is held and nothing has reached the program since it was had, not long ago.
bool GrabStands(bool early) {
    return GrabAnswer() < 0 && S().grab == igsHeld && System().EventsSeen() == S().eventsAtGrab &&
           SteadyMs() - S().grabbedAt < kGrabRenewMs - (early ? kRenewEarlyMs : 0);
}

// ---- Failing closed ------------------------------------------------------------------------

// A compositor's hold, asked for or had: its surfaces are the locked screen.
bool OnWayland() {
    return System().Kind() == Platform::Wayland;
}

bool WaylandHolding() {
    const WindowSystem::OwnHoldState state = System().HoldState();
    return S().period && (state == WindowSystem::OwnHoldState::Asking ||
                          state == WindowSystem::OwnHoldState::Held);
}

// The period runs where nothing keeps the rest of the desktop out: the session's own lock
// takes over whenever the program cannot keep the screen covered.
bool FailingClosed() {
    if (!S().period || GrabAnswer() >= 0)
        return false;
    if (OnWayland())
        return !WaylandHolding();
    return !screenlock::HoldReachesEverything(); // Xwayland
}

void TellNotice() {
    const std::vector<InputGrab*> members = S().members;
    for (InputGrab* member : members)
        member->Retell();
}

void TakeOver() {
    S().focusSinceTakeover = false;
    screenlock::SessionTakesOver([] { TellNotice(); });
    TellNotice();
}

bool OwnWindow(const QWindow* window) {
    if (!window)
        return false;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window && top->isVisible())
            return true;
    return false;
}

// A window of the period hidden for another to take over (the click on the black) moves the
// focus through none of them for a moment; any other loss of it is the desktop taking the
// screen back.
constexpr int kHandOverMs = 500;

void FocusMoved() {
    if (!FailingClosed())
        return;
    if (OwnWindow(QGuiApplication::focusWindow())) {
        S().focusSinceTakeover = true;
        return;
    }
    if (!S().focusSinceTakeover)
        return; // the session's lock has it, or took it: once per focus had
    if (!S().focusTimer) {
        S().focusTimer = new QTimer(qApp);
        S().focusTimer->setSingleShot(true);
        QObject::connect(S().focusTimer, &QTimer::timeout, qApp, [] {
            if (FailingClosed() && S().focusSinceTakeover &&
                !OwnWindow(QGuiApplication::focusWindow()))
                TakeOver();
        });
    }
    const bool handingOver = SteadyMs() - S().handOverAt < kHandOverMs;
    S().focusTimer->start(handingOver ? kHandOverMs : 0);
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
    std::vector<KeptWindow> windows;
    if (S().period || H().coverForm) {
        for (const QPointer<Cover>& cover : S().covers)
            if (cover && cover->isVisible())
                windows.push_back({cover->winId(), cover->place.x(), cover->place.y(),
                                   cover->place.width(), cover->place.height()});
        for (InputGrab* member : S().members) {
            if (member->BypassedWindow() && member->Window()->isVisible()) {
                const QRect fitted = member->Fitted();
                windows.push_back({member->BypassedWindow(), fitted.x(), fitted.y(), fitted.width(),
                                   fitted.height(), true});
            }
        }
    }
    System().KeepOnTop(windows);
}

void PlaceCovers();

// Another client unmapped or destroyed a cover or a holding window: it is mapped again, or
// made anew, unless the program has let go of it meanwhile.
void WindowLost(NativeWindow window, bool destroyed) {
    State& s = S();
    if (!s.period && !H().coverForm)
        return;
    for (QPointer<Cover>& cover : s.covers) {
        if (!cover || cover->winId() != window || !cover->isVisible())
            continue;
        if (destroyed) {
            delete cover.data();
            s.coveredSerial = -1; // placed anew
            PlaceCovers();
        } else {
            System().MapRaised(window);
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
            System().MapRaised(window);
            member->Activate(); // the focus went with the unmap
        }
        UpdateStacking();
        return;
    }
}

void Keep();
void PlaceCovers();

void StartTimer(int ms, bool renewal = false) {
    S().renewalWaits = renewal;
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
    const bool early = std::exchange(S().renewEarly, false);
    if (!S().period)
        return;
    if (OnWayland() && GrabAnswer() < 0) {
        // The compositor's hold is had once it says so; refused, lost or not offered, the
        // session's own lock takes over.
        switch (System().HoldState()) {
        case WindowSystem::OwnHoldState::Held:
            SetGrab(igsHeld);
            return;
        case WindowSystem::OwnHoldState::Asking:
            if (SteadyMs() < S().deadline) {
                StartTimer(kGrabRetryMs);
                return;
            }
            break;
        case WindowSystem::OwnHoldState::Off:
        case WindowSystem::OwnHoldState::Failed:
            break;
        }
        // What is left of it goes: an inhibitor kept without its surfaces would keep the input
        // from the program's own windows.
        System().LetGoOfHold();
        // A hold offered but refused or lost: the program's covers and the session's lock
        // take over at once. Where none is offered, only what takes the screen away does.
        const bool lost =
            S().grab != igsFailed && System().OwnHoldOffered() != WindowSystem::OwnHold::None;
        SetGrab(igsFailed);
        if (lost) {
            S().coveredSerial = -1; // the program's own covers take over from the hold's
            PlaceCovers();
            TakeOver();
        }
        return;
    }
    if (QApplication::activePopupWidget()) {
        StartTimer(kPopupPollMs); // the popup holds the grab until it closes
        return;
    }
    if (GrabStands(early)) { // and so does the focus: its change would have been an event
        StartTimer(
            int(std::max<long long>(kGrabKeepMs, kGrabRenewMs - (SteadyMs() - S().grabbedAt))),
            true);
        return;
    }
    if (TryGrab()) {
        SetGrab(igsHeld);
        InputGrab* front = Front();
        const bool focused =
            !front || QGuiApplication::focusWindow() == front->Window()->windowHandle();
        if (front && !focused)
            front->Activate();
        // Had with the focus, the grab stands until an event comes (EventArrived brings the
        // check forward then) or the renewal is due.
        if (focused)
            StartTimer(kGrabRenewMs, true);
        else
            StartTimer(kGrabRetryMs);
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

// An event from the X server: the grab and the focus are checked soon, as before the wait.
void EventArrived() {
    if (S().period && S().timer && S().timer->remainingTime() > kGrabKeepMs) {
        S().renewalWaits = false; // the check waits its moment: not brought onto a repaint
        S().timer->start(kGrabKeepMs);
    }
}

void BeginPeriod() {
    S().period = true;
    System().TellEvents(EventArrived);
    S().deadline = SteadyMs() + kGrabWaitMs;
    S().grab = igsTrying; // asked for, not an outcome: told when it is had or refused
    S().focusSinceTakeover = true;
    // The X11 grab right away, before any window of the period maps (the root is always
    // viewable) and before anything slower: a window hidden in the same handler (the board at
    // the click on a destination) leaves the keys to another window until the grab is had. A
    // compositor's hold, where offered, is asked for by LockBegins, before Keep looks for it.
    const bool grabFirst = System().Kind() == Platform::X11;
    if (!grabFirst)
        System().LockBegins();
    Keep();
    if (grabFirst)
        System().LockBegins();
    // Above everything for the period, the windows of the hold are children of the top layer.
    if (System().HoldReachesEverything())
        System().TakeTopLayer();
}

void EndPeriod() {
    S().period = false;
    System().TellEvents(nullptr);
    UpdateStacking(); // the covers leave the top layer next: the keeper lets them
    if (S().timer)
        S().timer->stop();
    if (GrabAnswer() < 0)
        System().UngrabInput();
    if (S().focusTimer)
        S().focusTimer->stop();
    S().grab = igsNone;
    System().LockEnds();
}

void ScreensChanged(bool added = false) {
    // A monitor the program cannot cover for certain before the desktop shows on it.
    if (added && FailingClosed())
        TakeOver();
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
        ScreensChanged(true);
    });
    QObject::connect(qApp, &QGuiApplication::screenRemoved, qApp, [] { ScreensChanged(); });
}

void CoverClicked() {
    // Only outside the lock window: over it the covers take no input.
    if (H().coverForm && H().clickTarget) {
        if (FailingClosed())
            TakeOver();
        H().clickTarget->UserClick();
    }
}

// Over every monitor during a hold; outside one, over every monitor but the covering form's.
// A Wayland client places no window above another: there the covers lie on the other monitors
// alone, each full screen on its own, and during the compositor's hold its surfaces cover.
void PlaceCovers() {
    State& s = S();
    Layer::HoldStanding& h = H();
    QScreen* own = h.coverForm ? ScreenOf(h.coverForm) : nullptr;
    const bool wayland = OnWayland();
    const bool holding = WaylandHolding();
    if (s.coveredPeriod == s.period && s.coveredForm == h.coverForm && h.coveredScreen == own &&
        s.coveredSerial == s.screensSerial && s.coveredHolding == holding)
        return;
    s.coveredPeriod = s.period;
    s.coveredForm = h.coverForm;
    h.coveredScreen = own;
    s.coveredSerial = s.screensSerial;
    s.coveredHolding = holding;

    std::vector<QScreen*> screens;
    if (!holding && (s.period || h.coverForm)) {
        WatchScreens();
        QScreen* ownOnWayland =
            own ? own : ScreenOf(Application ? Application->MainForm() : nullptr);
        for (QScreen* screen : QGuiApplication::screens())
            if (wayland ? screen != ownOnWayland : (s.period || screen != own))
                screens.push_back(screen);
    }
    std::vector<QRect> areas;
    for (QScreen* screen : screens)
        areas.push_back(screen->geometry());
    if (System().OverlayShown())
        System().EndOverlay(); // Qt's widgets up to date before anything else reaches Qt
    s.covers.erase(std::remove(s.covers.begin(), s.covers.end(), nullptr), s.covers.end());
    while (s.covers.size() < areas.size())
        s.covers.emplace_back(new Cover(CoverClicked));
    // A cover bypasses the window manager from its creation: without the top layer it is on
    // the root already.
    const bool layered = System().TopLayerTaken();
    for (size_t i = 0; i < s.covers.size(); ++i) {
        Cover* cover = s.covers[i];
        if (i >= areas.size()) {
            cover->hide();
            if (layered)
                System().PutInTopLayer(cover->winId(), false, 0, 0); // not gone with the layer
            continue;
        }
        if (!wayland && layered)
            System().PutInTopLayer(cover->winId(), s.period, areas[i].x(), areas[i].y());
        cover->place = areas[i];
        if (wayland) {
            if (cover->screen() != screens[i] || !cover->isVisible()) {
                cover->hide();
                cover->winId(); // made, so that its window goes to that screen
                cover->windowHandle()->setScreen(screens[i]);
                cover->showFullScreen();
            }
            continue;
        }
        cover->setGeometry(areas[i]);
        if (!cover->isVisible()) {
            // Black from its map on, drawn by the X server before Qt paints it (a new window
            // has no background of its own until then), and wherever another window uncovers
            // it.
            System().SetBlackBackground(cover->winId(), true);
            cover->show();
        }
        // Bypassing the window manager, the window is placed and sized by the program alone.
        System().Place(cover->winId(), areas[i]);
    }
    RefreshPointer(); // a blank pointer is blank over the new windows too
    UpdateStacking();
}

} // namespace

// A change outside a handler is settled at the next turn of the event loop; one inside a
// handler when the handler has run.
void Join(InputGrab* member) {
    if (!S().dropper) {
        auto* filter = new HiddenWindowInput;
        S().dropper = filter;
        qApp->installEventFilter(filter);
        System().OnKeptWindowLost(WindowLost);
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [] { FocusMoved(); });
        System().WatchHold(
            [] {
                if (S().period)
                    Keep();
            },
            CoverClicked);
    }
    auto& members = S().members;
    if (std::find(members.begin(), members.end(), member) == members.end()) {
        members.push_back(member);
        H().unsettled = true;
        if (S().membersChanged)
            S().membersChanged();
    }
    member->HoldMoved(S().period ? S().grab : igsTrying);
}

void Leave(InputGrab* member) {
    auto& members = S().members;
    auto it = std::find(members.begin(), members.end(), member);
    if (it != members.end()) {
        members.erase(it);
        H().unsettled = true;
        S().handOverAt = SteadyMs();
        if (S().membersChanged)
            S().membersChanged();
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
    // A window manager that let go of the window late may have put it back on the root.
    if (S().period && member->BypassedWindow())
        System().PutInTopLayer(member->BypassedWindow(), true, member->Fitted().x(),
                               member->Fitted().y());
    UpdateStacking();
    if (S().period && S().grab == igsHeld)
        StartTimer(0); // the focus is checked at once
}

void SetCover(TForm* form, TControl* clickTarget, bool on) {
    Layer::HoldStanding& h = H();
    if (!Asks(h, {form, clickTarget, on}))
        return;
    h.coverForm = on ? form : nullptr;
    h.clickTarget = on ? clickTarget : nullptr;
    h.unsettled = true;
}

void Settle(const std::vector<CoverAsk>& asks) {
    for (const CoverAsk& ask : asks)
        SetCover(ask.form, ask.clickTarget, ask.on);
    Settle();
}

void Settle() {
    H().unsettled = false; // what comes up from here on is settled again
    const bool wanted = !S().members.empty();
    if (wanted && !S().period)
        BeginPeriod();
    else if (!wanted && S().period)
        EndPeriod();
    PlaceCovers();
    if (!S().period && System().TopLayerTaken()) // the holding windows and the covers go back
        System().ReleaseTopLayer();              // to the root
    if (!OnWayland() || GrabAnswer() >= 0)
        return;
    if (WaylandHolding()) {
        // The compositor's surfaces show the window in front, drawn again after each handler.
        InputGrab* front = Front();
        System().ShowHolding(front ? front->Window() : nullptr,
                             ScreenOf(Application ? Application->MainForm() : nullptr));
        System().KeepShortcuts(nullptr);
    } else {
        // The away display without a hold keeps the compositor's shortcuts off where it can.
        QWidget* away = H().coverForm ? H().coverForm->Window() : nullptr;
        System().KeepShortcuts(away && away->isVisible() ? away : nullptr);
    }
}

bool Holding() {
    return S().period;
}

void Prepare() {
    // Wayland's covers go full screen on their outputs as they show; nothing to make before.
    if (!System().CanBypass())
        return;
    System().PrepareHold();
    State& s = S();
    s.covers.erase(std::remove(s.covers.begin(), s.covers.end(), nullptr), s.covers.end());
    const QList<QScreen*> screens = QGuiApplication::screens();
    while (s.covers.size() < size_t(screens.size())) {
        auto* cover = new Cover(CoverClicked);
        cover->setGeometry(screens[int(s.covers.size())]->geometry());
        System().SetBlackBackground(cover->winId(), true);
        s.covers.emplace_back(cover);
    }
}

void OnMembersChanged(std::function<void()> told) {
    S().membersChanged = std::move(told);
}

void PeriodRepaints() {
    screenlock::PingGuard();
    if (S().period && S().timer && S().renewalWaits &&
        S().timer->remainingTime() <= kRenewEarlyMs) {
        S().renewEarly = true;
        S().timer->start(0); // after the repaint, on the same wake
    }
}

} // namespace vcl::shield

bool vcl::seam::HoldPeriod() {
    return shield::Holding();
}

int vcl::seam::CoverCount() {
    int count = 0;
    for (const QPointer<shield::Cover>& cover : shield::S().covers)
        count += cover && cover->isVisible();
    return count;
}

void vcl::seam::SetGrabAnswer(int answer) {
    TheLayer().grabAnswer = answer;
}

namespace vcl {

shield::State& Layer::Shield() {
    if (!shield_)
        shield_ = {new shield::State, [](shield::State* s) { delete s; }};
    return *shield_;
}

} // namespace vcl
