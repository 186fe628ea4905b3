#include "vcl/Wayland.h"

#include "vcl/Internal.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <protocols/ext-session-lock-v1-client.h>
#include <protocols/keyboard-shortcuts-inhibit-unstable-v1-client.h>
#include <protocols/wlr-input-inhibitor-unstable-v1-client.h>
// The layer shell names an argument "namespace".
#define namespace namespace_
#include <protocols/wlr-layer-shell-unstable-v1-client.h>
#undef namespace
#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vcl::wayland {

enum class Offer {
    Nothing,     // neither: the session's own lock has to take over
    Overlay,     // overlay layer and input inhibitor
    SessionLock, // the compositor's session lock
};

enum class HoldState { Off, Asking, Held, Failed };

void Redraw();

namespace {

struct Output {
    wl_output* output = nullptr;
    uint32_t global = 0;
    std::string name;
};

struct Buffer {
    wl_buffer* buffer = nullptr;
    void* data = nullptr;
    size_t size = 0;
    int width = 0, height = 0;
    bool busy = false;
};

// One output's surface of the hold.
struct HoldSurface {
    Output* output = nullptr;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    ext_session_lock_surface_v1* lockSurface = nullptr;
    zwp_keyboard_shortcuts_inhibitor_v1* shortcuts = nullptr;
    int width = 0, height = 0;
    bool configured = false;
    wl_callback* frame = nullptr;
    bool dirty = false;
    Buffer buffers[2];
};

struct Connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    ext_session_lock_manager_v1* lockManager = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    zwlr_input_inhibit_manager_v1* inhibitManager = nullptr;
    zwp_keyboard_shortcuts_inhibit_manager_v1* shortcutsManager = nullptr;
    std::vector<std::unique_ptr<Output>> outputs;
    QSocketNotifier* notifier = nullptr;

    // The hold.
    ext_session_lock_v1* lock = nullptr;
    zwlr_input_inhibitor_v1* inhibitor = nullptr;
    std::vector<std::unique_ptr<HoldSurface>> surfaces;

    // Input.
    xkb_context* xkb = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* keys = nullptr;
    HoldSurface* pointerOn = nullptr;
    uint32_t pointerSerial = 0;
    QPointF pointerAt;
    QPointer<QWidget> pressedWidget;
    wl_cursor_theme* cursorTheme = nullptr;
    wl_surface* cursorSurface = nullptr;
    bool cursorHidden = false;
    // Key repeat, at the rate and delay the compositor tells.
    int repeatRate = 25, repeatDelay = 600;
    QTimer* repeat = nullptr;
    uint32_t repeatKey = 0;
};

struct Store {
    bool probed = false;
    Offer offer = Offer::Nothing;
    bool shortcutsOffered = false;
    Connection* c = nullptr;
    HoldState hold = HoldState::Off;
    QPointer<QWidget> front;
    QPointer<QScreen> own;
    bool redrawQueued = false;
    std::function<void()> coverClick;
    std::function<void()> stateChanged;
    // The shortcuts inhibitor on Qt's own connection, for a window of Qt's.
    wl_surface* shortcutsSurface = nullptr;
    zwp_keyboard_shortcuts_inhibitor_v1* qtShortcuts = nullptr;
    zwp_keyboard_shortcuts_inhibit_manager_v1* qtShortcutsManager = nullptr;
    wl_event_queue* qtQueue = nullptr;
};

Store& S() {
    static Store state;
    return state;
}

void SetHold(HoldState hold) {
    if (S().hold == hold)
        return;
    S().hold = hold;
    if (S().stateChanged)
        S().stateChanged();
}

void Flush() {
    if (S().c && S().c->display)
        wl_display_flush(S().c->display);
}

void Dead();
void DrawSurface(HoldSurface* surface);
void CreateSurface(Output* output);

// ---- Outputs -------------------------------------------------------------------------------

void OutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                    const char*, int32_t) {}
void OutputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
void OutputDone(void*, wl_output*) {}
void OutputScale(void*, wl_output*, int32_t) {}
void OutputName(void* data, wl_output*, const char* name) {
    static_cast<Output*>(data)->name = name ? name : "";
}
void OutputDescription(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {OutputGeometry, OutputMode, OutputDone,
                                            OutputScale,    OutputName, OutputDescription};

// ---- Input ---------------------------------------------------------------------------------

HoldSurface* SurfaceOf(wl_surface* surface) {
    if (!S().c)
        return nullptr;
    for (auto& s : S().c->surfaces)
        if (s->surface == surface)
            return s.get();
    return nullptr;
}

bool ShowsFront(const HoldSurface* surface) {
    if (!surface || !S().front)
        return false;
    Connection* c = S().c;
    const std::string own = S().own ? S().own->name().toStdString() : std::string();
    auto ownIt = std::find_if(c->surfaces.begin(), c->surfaces.end(),
                              [&](const auto& s) { return s->output->name == own; });
    // An output that Qt names otherwise: the first output shows the window.
    const HoldSurface* shower = ownIt != c->surfaces.end() ? ownIt->get()
                                : c->surfaces.empty()      ? nullptr
                                                           : c->surfaces.front().get();
    return surface == shower;
}

// The pointer: hidden while the program's display count is below 0, the theme's arrow
// otherwise.
void UpdateCursor() {
    Connection* c = S().c;
    if (!c || !c->pointer || !c->pointerOn)
        return;
    const bool hidden = CursorCount() < 0;
    if (hidden) {
        wl_pointer_set_cursor(c->pointer, c->pointerSerial, nullptr, 0, 0);
    } else {
        if (!c->cursorTheme)
            c->cursorTheme = wl_cursor_theme_load(nullptr, 24, c->shm);
        wl_cursor* cursor =
            c->cursorTheme ? wl_cursor_theme_get_cursor(c->cursorTheme, "left_ptr") : nullptr;
        if (!cursor || cursor->image_count < 1) {
            wl_pointer_set_cursor(c->pointer, c->pointerSerial, nullptr, 0, 0);
        } else {
            wl_cursor_image* image = cursor->images[0];
            if (!c->cursorSurface)
                c->cursorSurface = wl_compositor_create_surface(c->compositor);
            wl_surface_attach(c->cursorSurface, wl_cursor_image_get_buffer(image), 0, 0);
            wl_surface_damage(c->cursorSurface, 0, 0, int(image->width), int(image->height));
            wl_surface_commit(c->cursorSurface);
            wl_pointer_set_cursor(c->pointer, c->pointerSerial, c->cursorSurface,
                                  int(image->hotspot_x), int(image->hotspot_y));
        }
    }
    c->cursorHidden = hidden;
    Flush();
}

void PointerEnter(void*, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x,
                  wl_fixed_t y) {
    Connection* c = S().c;
    c->pointerOn = SurfaceOf(surface);
    c->pointerSerial = serial;
    c->pointerAt = QPointF(wl_fixed_to_double(x), wl_fixed_to_double(y));
    UpdateCursor();
}
void PointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) {
    S().c->pointerOn = nullptr;
}
void PointerMotion(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    S().c->pointerAt = QPointF(wl_fixed_to_double(x), wl_fixed_to_double(y));
}

// A button on the window's surface goes to the widget under it, the release to the widget
// that had the press; on the black of another output, a left click is the cover's click.
void PointerButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
    Connection* c = S().c;
    const bool press = state == WL_POINTER_BUTTON_STATE_PRESSED;
    const Qt::MouseButton qtButton = button == BTN_LEFT     ? Qt::LeftButton
                                     : button == BTN_RIGHT  ? Qt::RightButton
                                     : button == BTN_MIDDLE ? Qt::MiddleButton
                                                            : Qt::NoButton;
    if (qtButton == Qt::NoButton)
        return;
    if (!ShowsFront(c->pointerOn)) {
        if (!press && qtButton == Qt::LeftButton && c->pointerOn && S().coverClick)
            S().coverClick();
        return;
    }
    QWidget* window = S().front;
    const QPoint at = c->pointerAt.toPoint();
    QWidget* target = press ? window->childAt(at) : c->pressedWidget.data();
    if (!target)
        target = window;
    if (press)
        c->pressedWidget = target;
    const QPointF local = target->mapFrom(window, c->pointerAt);
    QMouseEvent event(press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, local,
                      c->pointerAt, window->mapToGlobal(c->pointerAt), qtButton,
                      press ? Qt::MouseButtons(qtButton) : Qt::MouseButtons(Qt::NoButton),
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    if (!press)
        c->pressedWidget = nullptr;
    Redraw();
}
void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
void PointerAxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}
const wl_pointer_listener kPointerListener = {
    PointerEnter, PointerLeave,      PointerMotion,   PointerButton,       PointerAxis,
    PointerFrame, PointerAxisSource, PointerAxisStop, PointerAxisDiscrete, PointerAxisValue120};

void KeyboardKeymap(void*, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    Connection* c = S().c;
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        close(fd);
        return;
    }
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (map == MAP_FAILED)
        return;
    if (!c->xkb)
        c->xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap =
        c->xkb ? xkb_keymap_new_from_string(c->xkb, static_cast<const char*>(map),
                                            XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS)
               : nullptr;
    munmap(map, size);
    if (!keymap)
        return;
    if (c->keys)
        xkb_state_unref(c->keys);
    if (c->keymap)
        xkb_keymap_unref(c->keymap);
    c->keymap = keymap;
    c->keys = xkb_state_new(keymap);
}
void KeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void KeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {
    if (S().c->repeat)
        S().c->repeat->stop();
}

int QtKey(xkb_keysym_t sym, const QString& text) {
    switch (sym) {
    case XKB_KEY_Return:
        return Qt::Key_Return;
    case XKB_KEY_KP_Enter:
        return Qt::Key_Enter;
    case XKB_KEY_BackSpace:
        return Qt::Key_Backspace;
    case XKB_KEY_Delete:
    case XKB_KEY_KP_Delete:
        return Qt::Key_Delete;
    case XKB_KEY_Tab:
        return Qt::Key_Tab;
    case XKB_KEY_ISO_Left_Tab:
        return Qt::Key_Backtab;
    case XKB_KEY_Escape:
        return Qt::Key_Escape;
    case XKB_KEY_Left:
        return Qt::Key_Left;
    case XKB_KEY_Right:
        return Qt::Key_Right;
    case XKB_KEY_Up:
        return Qt::Key_Up;
    case XKB_KEY_Down:
        return Qt::Key_Down;
    case XKB_KEY_Home:
        return Qt::Key_Home;
    case XKB_KEY_End:
        return Qt::Key_End;
    case XKB_KEY_Shift_L:
    case XKB_KEY_Shift_R:
        return Qt::Key_Shift;
    case XKB_KEY_Control_L:
    case XKB_KEY_Control_R:
        return Qt::Key_Control;
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R:
        return Qt::Key_Alt;
    default:
        break;
    }
    if (text.size() == 1) {
        const QChar ch = text.at(0).toUpper();
        if (ch.unicode() >= 0x20 && ch.unicode() < 0x7f)
            return ch.unicode(); // Qt's key codes for ASCII are the upper-case characters
    }
    return text.isEmpty() ? Qt::Key_unknown : 0;
}

// A key on a surface of the hold goes to the focused widget of the window in front.
void SendKey(uint32_t key, bool press, bool autoRepeat) {
    Connection* c = S().c;
    if (!c || !c->keys || !S().front)
        return;
    const xkb_keycode_t code = key + 8;
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(c->keys, code);
    char utf8[64] = {};
    xkb_state_key_get_utf8(c->keys, code, utf8, sizeof utf8);
    QString text = QString::fromUtf8(utf8);
    if (!text.isEmpty() && text.at(0).unicode() < 0x20 && sym != XKB_KEY_Return &&
        sym != XKB_KEY_KP_Enter && sym != XKB_KEY_Tab && sym != XKB_KEY_BackSpace &&
        sym != XKB_KEY_Escape)
        text.clear();
    Qt::KeyboardModifiers modifiers;
    if (xkb_state_mod_name_is_active(c->keys, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE) > 0)
        modifiers |= Qt::ShiftModifier;
    if (xkb_state_mod_name_is_active(c->keys, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0)
        modifiers |= Qt::ControlModifier;
    if (xkb_state_mod_name_is_active(c->keys, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0)
        modifiers |= Qt::AltModifier;
    QWidget* window = S().front;
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, QtKey(sym, text), modifiers,
                    code, sym, 0, text, autoRepeat);
    QApplication::sendEvent(target, &event);
    Redraw();
}

void KeyboardKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    Connection* c = S().c;
    const bool press = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    SendKey(key, press, false);
    if (!c->repeat) {
        c->repeat = new QTimer(qApp);
        QObject::connect(c->repeat, &QTimer::timeout, c->repeat, [] {
            Connection* now = S().c;
            if (!now)
                return;
            now->repeat->setInterval(1000 / now->repeatRate);
            SendKey(now->repeatKey, true, true);
        });
    }
    const bool repeats =
        press && c->keymap && c->repeatRate > 0 && xkb_keymap_key_repeats(c->keymap, key + 8);
    if (repeats) {
        c->repeatKey = key;
        c->repeat->start(c->repeatDelay);
    } else if (!press && key == c->repeatKey) {
        c->repeat->stop();
    }
}
void KeyboardModifiers(void*, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                       uint32_t locked, uint32_t group) {
    if (S().c->keys)
        xkb_state_update_mask(S().c->keys, depressed, latched, locked, 0, 0, group);
}
void KeyboardRepeat(void*, wl_keyboard*, int32_t rate, int32_t delay) {
    S().c->repeatRate = std::max(0, rate);
    S().c->repeatDelay = std::max(0, delay);
}
const wl_keyboard_listener kKeyboardListener = {KeyboardKeymap, KeyboardEnter,     KeyboardLeave,
                                                KeyboardKey,    KeyboardModifiers, KeyboardRepeat};

// A device that goes leaves its objects inert: they are made again when one comes back.
void SeatCapabilities(void*, wl_seat* seat, uint32_t caps) {
    Connection* c = S().c;
    if (!(caps & WL_SEAT_CAPABILITY_POINTER) && c->pointer) {
        wl_pointer_release(c->pointer);
        c->pointer = nullptr;
        c->pointerOn = nullptr;
    }
    if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD) && c->keyboard) {
        wl_keyboard_release(c->keyboard);
        c->keyboard = nullptr;
    }
    if ((caps & WL_SEAT_CAPABILITY_POINTER) && !c->pointer) {
        c->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(c->pointer, &kPointerListener, nullptr);
    }
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !c->keyboard) {
        c->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(c->keyboard, &kKeyboardListener, nullptr);
    }
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {SeatCapabilities, SeatName};

// ---- Globals -------------------------------------------------------------------------------

void Global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    Connection* c = S().c;
    auto bind = [&](const wl_interface* which, uint32_t most) {
        return wl_registry_bind(registry, name, which, std::min(version, most));
    };
    if (!std::strcmp(interface, wl_compositor_interface.name)) {
        c->compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
    } else if (!std::strcmp(interface, wl_shm_interface.name)) {
        c->shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    } else if (!std::strcmp(interface, wl_seat_interface.name) && !c->seat) {
        c->seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
        wl_seat_add_listener(c->seat, &kSeatListener, nullptr);
    } else if (!std::strcmp(interface, wl_output_interface.name)) {
        auto output = std::make_unique<Output>();
        output->global = name;
        output->output = static_cast<wl_output*>(bind(&wl_output_interface, 4));
        wl_output_add_listener(output->output, &kOutputListener, output.get());
        Output* added = output.get();
        c->outputs.push_back(std::move(output));
        // A monitor plugged in during the hold is covered at once.
        if (c->lock || c->inhibitor)
            CreateSurface(added);
    } else if (!std::strcmp(interface, ext_session_lock_manager_v1_interface.name)) {
        c->lockManager = static_cast<ext_session_lock_manager_v1*>(
            bind(&ext_session_lock_manager_v1_interface, 1));
    } else if (!std::strcmp(interface, zwlr_layer_shell_v1_interface.name)) {
        c->layerShell = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 2));
    } else if (!std::strcmp(interface, zwlr_input_inhibit_manager_v1_interface.name)) {
        c->inhibitManager = static_cast<zwlr_input_inhibit_manager_v1*>(
            bind(&zwlr_input_inhibit_manager_v1_interface, 1));
    } else if (!std::strcmp(interface, zwp_keyboard_shortcuts_inhibit_manager_v1_interface.name)) {
        c->shortcutsManager = static_cast<zwp_keyboard_shortcuts_inhibit_manager_v1*>(
            bind(&zwp_keyboard_shortcuts_inhibit_manager_v1_interface, 1));
    }
}

void DestroySurface(HoldSurface* s);

void GlobalRemove(void*, wl_registry*, uint32_t name) {
    Connection* c = S().c;
    auto it = std::find_if(c->outputs.begin(), c->outputs.end(),
                           [&](const auto& o) { return o->global == name; });
    if (it == c->outputs.end())
        return;
    for (auto s = c->surfaces.begin(); s != c->surfaces.end();) {
        if ((*s)->output == it->get()) {
            if (c->pointerOn == s->get())
                c->pointerOn = nullptr;
            DestroySurface(s->get());
            s = c->surfaces.erase(s);
        } else {
            ++s;
        }
    }
    wl_output_release((*it)->output);
    c->outputs.erase(it);
    Redraw(); // the window may move to another output's surface
}
const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

// ---- The connection ------------------------------------------------------------------------

void Dispatch() {
    Connection* c = S().c;
    if (!c)
        return;
    if (wl_display_dispatch(c->display) < 0 || wl_display_get_error(c->display)) {
        Dead();
        return;
    }
    Flush();
}

Connection* Connect() {
    auto* c = new Connection;
    c->display = wl_display_connect(nullptr);
    if (!c->display) {
        delete c;
        return nullptr;
    }
    S().c = c;
    c->registry = wl_display_get_registry(c->display);
    wl_registry_add_listener(c->registry, &kRegistryListener, nullptr);
    // The globals, then what the bound ones tell at once (the outputs' names, the seat).
    if (wl_display_roundtrip(c->display) < 0 || wl_display_roundtrip(c->display) < 0) {
        wl_display_disconnect(c->display);
        delete c;
        S().c = nullptr;
        return nullptr;
    }
    c->notifier = new QSocketNotifier(wl_display_get_fd(c->display), QSocketNotifier::Read, qApp);
    QObject::connect(c->notifier, &QSocketNotifier::activated, qApp, [] { Dispatch(); });
    return c;
}

// The compositor ended the connection (a protocol error: another client holds the input
// inhibitor, say): the hold failed, and the next one asks on a new connection.
void Dead() {
    Connection* c = S().c;
    if (!c)
        return;
    S().c = nullptr;
    c->notifier->setEnabled(false);
    c->notifier->deleteLater();
    if (c->repeat)
        c->repeat->deleteLater();
    if (c->keys)
        xkb_state_unref(c->keys);
    if (c->keymap)
        xkb_keymap_unref(c->keymap);
    if (c->xkb)
        xkb_context_unref(c->xkb);
    // Its proxies go with the display; the buffers' memory does not.
    for (auto& s : c->surfaces)
        for (Buffer& b : s->buffers)
            if (b.data)
                munmap(b.data, b.size);
    wl_display_disconnect(c->display);
    delete c;
    if (S().hold == HoldState::Asking || S().hold == HoldState::Held)
        SetHold(HoldState::Failed);
}

// ---- The surfaces --------------------------------------------------------------------------

void BufferRelease(void* data, wl_buffer*) {
    static_cast<Buffer*>(data)->busy = false;
}
const wl_buffer_listener kBufferListener = {BufferRelease};

void FreeBuffer(Buffer& b) {
    if (b.buffer)
        wl_buffer_destroy(b.buffer);
    if (b.data)
        munmap(b.data, b.size);
    b = Buffer{};
}

bool MakeBuffer(Buffer& b, int width, int height) {
    FreeBuffer(b);
    const int stride = width * 4;
    const size_t size = size_t(stride) * size_t(height);
    const int fd = memfd_create("morivan-hold", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    if (ftruncate(fd, off_t(size)) != 0) {
        close(fd);
        return false;
    }
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(S().c->shm, fd, int32_t(size));
    b.buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
    b.data = data;
    b.size = size;
    b.width = width;
    b.height = height;
    return true;
}

void FrameDone(void* data, wl_callback* callback, uint32_t) {
    auto* s = static_cast<HoldSurface*>(data);
    wl_callback_destroy(callback);
    s->frame = nullptr;
    if (s->dirty)
        DrawSurface(s);
}
const wl_callback_listener kFrameListener = {FrameDone};

// The window in front, drawn from its widgets, on the main window's output; black elsewhere.
// One frame at a time: a change meanwhile is drawn when the compositor has shown the last.
void DrawSurface(HoldSurface* s) {
    if (!s->configured || s->width <= 0 || s->height <= 0)
        return;
    if (s->frame) {
        s->dirty = true;
        return;
    }
    Buffer* b = std::find_if(std::begin(s->buffers), std::end(s->buffers),
                             [](const Buffer& x) { return !x.busy; });
    if (b == std::end(s->buffers)) {
        s->dirty = true; // drawn as a buffer comes back
        return;
    }
    if ((b->width != s->width || b->height != s->height) && !MakeBuffer(*b, s->width, s->height))
        return;
    s->dirty = false;
    QImage image(static_cast<uchar*>(b->data), b->width, b->height, b->width * 4,
                 QImage::Format_RGB32);
    image.fill(Qt::black);
    if (ShowsFront(s))
        S().front->render(&image, QPoint(), QRegion(),
                          QWidget::DrawWindowBackground | QWidget::DrawChildren);
    wl_surface_attach(s->surface, b->buffer, 0, 0);
    wl_surface_damage(s->surface, 0, 0, b->width, b->height);
    s->frame = wl_surface_frame(s->surface);
    wl_callback_add_listener(s->frame, &kFrameListener, s);
    wl_surface_commit(s->surface);
    b->busy = true;
}

bool AllConfigured() {
    Connection* c = S().c;
    return c && !c->surfaces.empty() &&
           std::all_of(c->surfaces.begin(), c->surfaces.end(),
                       [](const auto& s) { return s->configured; });
}

void Configured(HoldSurface* s, uint32_t width, uint32_t height) {
    s->width = int(width);
    s->height = int(height);
    s->configured = true;
    DrawSurface(s);
    // The overlay holds once the inhibitor is had and every output is covered; the session
    // lock holds when the compositor says it has locked.
    if (S().c->inhibitor && S().hold == HoldState::Asking && AllConfigured())
        SetHold(HoldState::Held);
}

void LayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width,
                    uint32_t height) {
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    Configured(static_cast<HoldSurface*>(data), width, height);
}
// The compositor will not show the surface any more: the output is not covered.
void LayerClosed(void*, zwlr_layer_surface_v1*) {
    SetHold(HoldState::Failed);
}
const zwlr_layer_surface_v1_listener kLayerListener = {LayerConfigure, LayerClosed};

void LockSurfaceConfigure(void* data, ext_session_lock_surface_v1* surface, uint32_t serial,
                          uint32_t width, uint32_t height) {
    ext_session_lock_surface_v1_ack_configure(surface, serial);
    Configured(static_cast<HoldSurface*>(data), width, height);
}
const ext_session_lock_surface_v1_listener kLockSurfaceListener = {LockSurfaceConfigure};

void Locked(void*, ext_session_lock_v1*) {
    SetHold(HoldState::Held);
}
// Refused (another client locks), or the compositor unlocked by itself.
void Finished(void*, ext_session_lock_v1* lock) {
    Connection* c = S().c;
    ext_session_lock_v1_destroy(lock);
    c->lock = nullptr;
    for (auto& s : c->surfaces)
        DestroySurface(s.get());
    c->surfaces.clear();
    c->pointerOn = nullptr;
    SetHold(HoldState::Failed);
}
const ext_session_lock_v1_listener kLockListener = {Locked, Finished};

void CreateSurface(Output* output) {
    Connection* c = S().c;
    auto s = std::make_unique<HoldSurface>();
    s->output = output;
    s->surface = wl_compositor_create_surface(c->compositor);
    if (c->lock) {
        s->lockSurface = ext_session_lock_v1_get_lock_surface(c->lock, s->surface, output->output);
        ext_session_lock_surface_v1_add_listener(s->lockSurface, &kLockSurfaceListener, s.get());
    } else {
        s->layer = zwlr_layer_shell_v1_get_layer_surface(c->layerShell, s->surface, output->output,
                                                         ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY,
                                                         "morivan-lock");
        zwlr_layer_surface_v1_add_listener(s->layer, &kLayerListener, s.get());
        zwlr_layer_surface_v1_set_anchor(
            s->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                          ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        zwlr_layer_surface_v1_set_size(s->layer, 0, 0);
        zwlr_layer_surface_v1_set_exclusive_zone(s->layer, -1); // over the panels too
        zwlr_layer_surface_v1_set_keyboard_interactivity(s->layer, 1);
        wl_surface_commit(s->surface);
    }
    // The compositor's own shortcuts, too, left to the hold where it lets a client ask.
    if (c->shortcutsManager && c->seat)
        s->shortcuts = zwp_keyboard_shortcuts_inhibit_manager_v1_inhibit_shortcuts(
            c->shortcutsManager, s->surface, c->seat);
    c->surfaces.push_back(std::move(s));
    Flush();
}

void DestroySurface(HoldSurface* s) {
    if (s->frame)
        wl_callback_destroy(s->frame);
    if (s->shortcuts)
        zwp_keyboard_shortcuts_inhibitor_v1_destroy(s->shortcuts);
    if (s->layer)
        zwlr_layer_surface_v1_destroy(s->layer);
    if (s->lockSurface)
        ext_session_lock_surface_v1_destroy(s->lockSurface);
    wl_surface_destroy(s->surface);
    for (Buffer& b : s->buffers)
        FreeBuffer(b);
}

// ---- Qt's own connection, for a window of Qt's ---------------------------------------------

void QtGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (!std::strcmp(interface, zwp_keyboard_shortcuts_inhibit_manager_v1_interface.name))
        S().qtShortcutsManager =
            static_cast<zwp_keyboard_shortcuts_inhibit_manager_v1*>(wl_registry_bind(
                registry, name, &zwp_keyboard_shortcuts_inhibit_manager_v1_interface, 1));
}
void QtGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kQtRegistryListener = {QtGlobal, QtGlobalRemove};

} // namespace

// ---- The interface -------------------------------------------------------------------------

void Probe() {
    if (S().probed)
        return;
    S().probed = true;
    Connection* c = Connect();
    if (!c)
        return;
    if (c->compositor && c->shm && c->seat && !c->outputs.empty()) {
        if (c->lockManager)
            S().offer = Offer::SessionLock;
        else if (c->layerShell && c->inhibitManager)
            S().offer = Offer::Overlay;
    }
    S().shortcutsOffered = c->shortcutsManager != nullptr;
}

Offer Offered() {
    return S().offer;
}

bool ShortcutsInhibitOffered() {
    return S().shortcutsOffered;
}

void BeginHold() {
    if (S().offer == Offer::Nothing || S().hold == HoldState::Asking || S().hold == HoldState::Held)
        return;
    Connection* c = S().c ? S().c : Connect();
    if (!c || !c->compositor || !c->shm || c->outputs.empty()) {
        SetHold(HoldState::Failed);
        return;
    }
    S().hold = HoldState::Asking;
    if (S().offer == Offer::SessionLock) {
        if (!c->lockManager) {
            SetHold(HoldState::Failed);
            return;
        }
        c->lock = ext_session_lock_manager_v1_lock(c->lockManager);
        ext_session_lock_v1_add_listener(c->lock, &kLockListener, nullptr);
    } else {
        if (!c->inhibitManager || !c->layerShell) {
            SetHold(HoldState::Failed);
            return;
        }
        c->inhibitor = zwlr_input_inhibit_manager_v1_get_inhibitor(c->inhibitManager);
    }
    for (auto& output : c->outputs)
        CreateSurface(output.get());
    Flush();
}

void EndHold() {
    Connection* c = S().c;
    if (c) {
        for (auto& s : c->surfaces)
            DestroySurface(s.get());
        c->surfaces.clear();
        c->pointerOn = nullptr;
        c->pressedWidget = nullptr;
        if (c->repeat)
            c->repeat->stop();
        if (c->lock) {
            ext_session_lock_v1_unlock_and_destroy(c->lock);
            c->lock = nullptr;
        }
        if (c->inhibitor) {
            zwlr_input_inhibitor_v1_destroy(c->inhibitor);
            c->inhibitor = nullptr;
        }
        // Done before the board shows: the compositor lets go first.
        wl_display_roundtrip(c->display);
    }
    S().hold = HoldState::Off;
}

HoldState State() {
    return S().hold;
}

void Show(QWidget* front, QScreen* own) {
    if (S().front != front || S().own != own) {
        S().front = front;
        S().own = own;
    }
    Redraw();
}

void Redraw() {
    if (!S().c || S().c->surfaces.empty() || S().redrawQueued)
        return;
    S().redrawQueued = true;
    QTimer::singleShot(0, qApp, [] {
        S().redrawQueued = false;
        Connection* c = S().c;
        if (!c)
            return;
        if (c->pointerOn && c->cursorHidden != (CursorCount() < 0))
            UpdateCursor();
        for (auto& s : c->surfaces)
            DrawSurface(s.get());
        Flush();
    });
}

void SetCoverClick(std::function<void()> click) {
    S().coverClick = std::move(click);
}

void SetStateChanged(std::function<void()> changed) {
    S().stateChanged = std::move(changed);
}

void InhibitShortcutsFor(QWidget* window) {
    Store& s = S();
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    wl_surface* surface = nullptr;
    if (window && s.shortcutsOffered && native && window->windowHandle())
        surface = static_cast<wl_surface*>(
            native->nativeResourceForWindow(QByteArrayLiteral("surface"), window->windowHandle()));
    // Qt makes a new surface each time a window shows: the inhibitor follows it.
    if (surface == s.shortcutsSurface)
        return;
    if (s.qtShortcuts) {
        zwp_keyboard_shortcuts_inhibitor_v1_destroy(s.qtShortcuts);
        s.qtShortcuts = nullptr;
    }
    s.shortcutsSurface = surface;
    if (!surface)
        return;
    auto* display = static_cast<wl_display*>(
        native->nativeResourceForIntegration(QByteArrayLiteral("wl_display")));
    auto* seat =
        static_cast<wl_seat*>(native->nativeResourceForIntegration(QByteArrayLiteral("wl_seat")));
    if (!display || !seat)
        return;
    if (!s.qtShortcutsManager) {
        // Bound on a queue of the layer's own, so that Qt's dispatching never sees it.
        if (!s.qtQueue)
            s.qtQueue = wl_display_create_queue(display);
        auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), s.qtQueue);
        wl_registry* registry = wl_display_get_registry(wrapper);
        wl_proxy_wrapper_destroy(wrapper);
        wl_registry_add_listener(registry, &kQtRegistryListener, nullptr);
        wl_display_roundtrip_queue(display, s.qtQueue);
        wl_registry_destroy(registry);
        if (!s.qtShortcutsManager)
            return;
    }
    s.qtShortcuts = zwp_keyboard_shortcuts_inhibit_manager_v1_inhibit_shortcuts(
        s.qtShortcutsManager, surface, seat);
    wl_display_flush(display);
}

} // namespace vcl::wayland

namespace vcl {

namespace {

class WaylandWindowSystem final : public WindowSystem {
public:
    explicit WaylandWindowSystem(Platform platform) : WindowSystem(platform) { wayland::Probe(); }

    bool HoldReachesEverything() const override {
        return wayland::Offered() != wayland::Offer::Nothing;
    }
    OwnHold OwnHoldOffered() const override {
        switch (wayland::Offered()) {
        case wayland::Offer::SessionLock:
            return OwnHold::SessionLock;
        case wayland::Offer::Overlay:
            return OwnHold::Overlay;
        case wayland::Offer::Nothing:
            break;
        }
        return OwnHold::None;
    }
    OwnHoldState HoldState() const override {
        switch (wayland::State()) {
        case wayland::HoldState::Asking:
            return OwnHoldState::Asking;
        case wayland::HoldState::Held:
            return OwnHoldState::Held;
        case wayland::HoldState::Failed:
            return OwnHoldState::Failed;
        case wayland::HoldState::Off:
            break;
        }
        return OwnHoldState::Off;
    }
    void LetGoOfHold() override { wayland::EndHold(); }
    void ShowHolding(QWidget* front, QScreen* own) override { wayland::Show(front, own); }
    void WatchHold(std::function<void()> changed, std::function<void()> coverClick) override {
        wayland::SetStateChanged(std::move(changed));
        wayland::SetCoverClick(std::move(coverClick));
    }
    void KeepShortcuts(QWidget* window) override { wayland::InhibitShortcutsFor(window); }

    // The compositor's hold for the whole period: asked for before any window of the period
    // maps, let go before the board shows.
    void LockBegins() override {
        WindowSystem::LockBegins();
        wayland::BeginHold();
    }
    void LockEnds() override {
        wayland::EndHold();
        WindowSystem::LockEnds();
    }
};

} // namespace

std::unique_ptr<WindowSystem> MakeWaylandWindowSystem(Platform platform) {
    return std::make_unique<WaylandWindowSystem>(platform);
}

} // namespace vcl
