// The away display's fast path on X11, for a control that does nothing but move.
//
// A windowed control that moves alone on a plain panel (nothing else visible on the panel,
// nothing of the form over it) is shown, while it only moves, by two windows of the X server
// itself: a holder in the panel's colour over the panel's visible inside, and in it a window
// whose background is the control's own rendering. A move is then one request to the X server:
// Qt repaints nothing and gets no events from it. Qt's widgets stay where they were and are
// brought up to date before anything else reaches Qt (the next control to reach its widget
// through TControl::Live(), any input to the window, any change of the window), so clicks and
// the keyboard find Qt's widgets where the user sees them.
//
// Both are raw child windows of the form's own X window, made and moved on Qt's own
// connection, so that they keep their order with Qt's requests and Qt's window stays their
// parent whatever the window manager does with it.

#include "vcl/X11WindowSystem.h"

#include "vcl/Forms.h"
#include "vcl/Internal.h"
#include "vcl/Layer.h"

#if VCL_HAVE_X11

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vcl {

namespace {

// The X window of a Qt window now. Qt's xcb backend makes a new one when the stay-on-top
// hint changes, which QWidget's own id does not follow.
xcb_window_t NativeId(QWindow* window) {
    return window && window->handle() ? xcb_window_t(window->winId()) : 0;
}

// The scene of a move, in device pixels of the form's X window (origin, client and box in
// the window's own pixels).
struct Scene {
    QWidget* window = nullptr; // the form's top-level widget
    QRect holder;              // the panel's visible inside
    QPoint corner;             // the control's corner
    QSize size;                // the control's size
    unsigned colour = 0;       // the panel's, 0xRRGGBB
    int scale = 1;
    QPoint origin; // the panel's corner
    QRect client, inside;
    QSize box;
};

// Where the control's corner goes when it moves to left, top, if what shows of it stays
// inside the holder (the bevel would clip it else).
bool PlaceIn(const Scene& scene, int left, int top, QPoint& corner) {
    const QRect box(scene.origin + QPoint(left, top), scene.box);
    if (box.isEmpty() || !scene.inside.contains(box & scene.client))
        return false;
    corner = box.topLeft() * scene.scale;
    return true;
}

QRect Scaled(const QRect& r, int s) {
    return QRect(r.topLeft() * s, r.size() * s);
}

// The scene when the control moves alone on a plain panel, with nothing else visible on the
// panel, and nothing of the form over the panel's inside; false otherwise.
bool Describe(TControl* control, Scene& scene) {
    TWinControl* panel = control->Parent();
    const int bevel = panel ? panel->PlainBorder() : -1;
    if (bevel < 0 || !dynamic_cast<TWinControl*>(control) || !control->Visible())
        return false;
    TForm* form = vcl::ParentForm(panel);
    if (!form || !form->Visible())
        return false;
    for (TControl* c = panel; c && c != form; c = c->Parent())
        if (!c->Visible())
            return false;
    for (int i = 0; i < panel->ControlCount(); ++i) {
        TControl* other = panel->Controls(i);
        if (other != control && other->Visible())
            return false;
    }
    QWidget* window = form->Widget();
    if (!window->isVisible() || !NativeId(window->windowHandle()))
        return false;
    const qreal ratio = window->devicePixelRatioF();
    const int scale = int(std::lround(ratio));
    if (scale < 1 || std::abs(ratio - scale) > 1e-9)
        return false; // fractional scaling rounds edges as only Qt's painting knows

    const QPoint origin = panel->Widget()->mapTo(window, QPoint(0, 0));
    const QRect inside = QRect(origin, QSize(panel->Width(), panel->Height()))
                             .adjusted(bevel, bevel, -bevel, -bevel);
    const QRect client = window->rect();
    const QRect holder = inside & client;
    if (holder.isEmpty())
        return false;
    for (int i = 0; i < form->ControlCount(); ++i) {
        TControl* other = form->Controls(i);
        if (other == panel || !other->Visible())
            continue;
        const QRect r(other->Widget()->mapTo(window, QPoint(0, 0)),
                      QSize(other->Width(), other->Height()));
        if (r.intersects(holder))
            return false;
    }
    scene.origin = origin;
    scene.client = client;
    scene.inside = holder;
    scene.box = QSize(control->Width(), control->Height());
    scene.scale = scale;
    if (!PlaceIn(scene, control->Left(), control->Top(), scene.corner))
        return false;
    scene.window = window;
    scene.holder = Scaled(holder, scale);
    scene.size = scene.box * scale;
    scene.colour = vcl::ToQColor(panel->Color()).rgb() & 0xFFFFFF;
    return true;
}

// The depth of a window whose visual is 8-bit true colour in the usual order and whose
// pixels go up as 32-bit words in the host's order, or 0.
int TrueColourDepth(xcb_connection_t* c, xcb_window_t window) {
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    int depth = 0;
    if (geometry && attributes && (geometry->depth == 24 || geometry->depth == 32)) {
        const xcb_setup_t* setup = xcb_get_setup(c);
        bool visualFits = false;
        for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
            for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
                for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                    if (d.data->depth == geometry->depth &&
                        v.data->visual_id == attributes->visual &&
                        v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                        v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 &&
                        v.data->blue_mask == 0xFF)
                        visualFits = true;
        bool formatFits = false;
        for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
            if (f.data->depth == geometry->depth && f.data->bits_per_pixel == 32)
                formatFits = true;
        const bool orderFits = (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) ==
                               (Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
        if (visualFits && formatFits && orderFits)
            depth = geometry->depth;
    }
    std::free(geometry);
    std::free(attributes);
    return depth;
}

// The control's rendering as Qt paints it, when every pixel of it is opaque.
bool Render(QWidget* widget, const QSize& size, QImage& image) {
    const QPixmap pixmap = widget->grab();
    image = pixmap.toImage();
    if (image.size() != size)
        return false;
    if (image.hasAlphaChannel()) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(row[x]) != 255)
                    return false; // the panel would show through
        }
    }
    image = image.convertToFormat(QImage::Format_RGB32);
    return true;
}

} // namespace

class X11WindowSystem::Overlay : public QObject {
public:
    Overlay(X11WindowSystem& system, TControl* control, const Scene& scene, xcb_connection_t* c)
        : system_(system), control_(control), widget_(control->Widget()), window_(scene.window),
          qwindow_(scene.window->windowHandle()), c_(c), scene_(scene) {}

    // Makes the windows; false, with nothing made, when the window system cannot show it.
    bool Start() {
        parent_ = NativeId(qwindow_);
        const int depth = TrueColourDepth(c_, parent_);
        QImage image;
        if (!depth || !Render(widget_, scene_.size, image))
            return false;

        const uint32_t alpha = depth == 32 ? 0xFF000000u : 0;
        holder_ = xcb_generate_id(c_);
        const uint32_t holderValues[] = {scene_.colour | alpha};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, holder_, parent_, int16_t(scene_.holder.x()),
                          int16_t(scene_.holder.y()), uint16_t(scene_.holder.width()),
                          uint16_t(scene_.holder.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, holderValues);

        const xcb_pixmap_t pixels = xcb_generate_id(c_);
        xcb_create_pixmap(c_, uint8_t(depth), pixels, parent_, uint16_t(image.width()),
                          uint16_t(image.height()));
        const xcb_gcontext_t gc = xcb_generate_id(c_);
        xcb_create_gc(c_, gc, pixels, 0, nullptr);
        const size_t stride = size_t(image.bytesPerLine());
        const size_t maxBytes = size_t(xcb_get_maximum_request_length(c_)) * 4 - 64;
        const int rowsPerRequest = std::max(1, int(maxBytes / stride));
        for (int y = 0; y < image.height(); y += rowsPerRequest) {
            const int rows = std::min(rowsPerRequest, image.height() - y);
            xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixels, gc, uint16_t(image.width()),
                          uint16_t(rows), 0, int16_t(y), 0, uint8_t(depth),
                          uint32_t(stride * size_t(rows)), image.constScanLine(y));
        }
        xcb_free_gc(c_, gc);

        // Neither window selects any event: the server paints both backgrounds itself, and
        // clicks and keys go on to Qt's window, reported at Qt's own coordinates.
        sprite_ = xcb_generate_id(c_);
        at_ = target_ = scene_.corner - scene_.holder.topLeft();
        const uint32_t spriteValues[] = {pixels};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, sprite_, holder_, int16_t(at_.x()),
                          int16_t(at_.y()), uint16_t(image.width()), uint16_t(image.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP,
                          spriteValues);
        xcb_free_pixmap(c_, pixels); // the window keeps its background
        xcb_map_window(c_, sprite_);
        const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
        xcb_configure_window(c_, holder_, XCB_CONFIG_WINDOW_STACK_MODE, above);
        xcb_map_window(c_, holder_);
        xcb_flush(c_);

        qwindow_->installEventFilter(this);
        connect(widget_.data(), &QObject::destroyed, this, [this] { Finish(false, true); });
        connect(window_.data(), &QObject::destroyed, this, [this] { Finish(false, false); });
        return true;
    }

    // The scene as described when the overlay started still stands: whatever would change
    // it reaches Qt through TControl::Live() or comes as an event of the window, and either
    // ends the overlay first. Only the move itself is checked.
    bool MoveTo(TControl* control) {
        QPoint corner;
        if (control != control_ || !PlaceIn(scene_, control->Left(), control->Top(), corner))
            return false;
        target_ = corner - scene_.holder.topLeft();
        // A tick sets Left and Top one after the other: the window moves once, when the
        // handler that moved the control ends, as Qt paints a widget once for both.
        if (TheLayer().handlerDepth == 0)
            Flush();
        return true;
    }

    void Flush() {
        if (!live_ || target_ == at_)
            return;
        at_ = target_;
        const uint32_t values[] = {uint32_t(int32_t(at_.x())), uint32_t(int32_t(at_.y()))};
        xcb_configure_window(c_, sprite_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        xcb_flush(c_);
    }

    // Qt's widget back in place (while it exists), the windows gone (while their parent
    // stands). With Qt's window's background None, the screen keeps the overlay's pixels
    // until Qt repaints the same look.
    void Finish(bool widgetStays = true, bool windowStays = true) {
        if (!live_)
            return;
        live_ = false;
        system_.OverlayEnded(this);
        if (qwindow_)
            qwindow_->removeEventFilter(this);
        if (widgetStays && widget_)
            widget_->move(control_->Left(), control_->Top());
        if (windowStays && NativeId(qwindow_) == parent_) {
            xcb_destroy_window(c_, holder_);
            xcb_flush(c_);
        }
        deleteLater();
    }

protected:
    // Input and changes of the window reach Qt with its widgets in place.
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
        case QEvent::DragEnter:
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::WindowStateChange:
        case QEvent::ScreenChangeInternal:
        case QEvent::Close:
        case QEvent::Hide:
        case QEvent::PlatformSurface:
            Finish();
            break;
        default:
            break;
        }
        return false;
    }

private:
    X11WindowSystem& system_;
    bool live_ = true;
    TControl* control_;
    QPointer<QWidget> widget_;
    QPointer<QWidget> window_;
    QPointer<QWindow> qwindow_;
    xcb_connection_t* c_;
    Scene scene_;
    xcb_window_t parent_ = 0, holder_ = 0, sprite_ = 0;
    QPoint at_, target_;
};

bool X11WindowSystem::MoveOnOverlay(TControl* control) {
    if (overlay_) {
        if (overlay_->MoveTo(control))
            return true;
        EndOverlay();
    }
    Scene scene;
    if (!Describe(control, scene))
        return false;
    xcb_connection_t* c = Connection();
    // Qt's widget takes the new place first, so that the overlay starts from what Qt has.
    control->Live()->move(control->Left(), control->Top());
    auto* overlay = new Overlay(*this, control, scene, c);
    if (!overlay->Start()) {
        delete overlay;
        return true;
    }
    overlay_ = overlay;
    TheRecording().overlayShown = true;
    return true;
}

void X11WindowSystem::OverlayEnded(Overlay* overlay) {
    if (overlay_ != overlay)
        return;
    overlay_ = nullptr;
    TheRecording().overlayShown = false;
}

void X11WindowSystem::EndOverlay() {
    if (overlay_)
        overlay_->Finish();
}

void X11WindowSystem::FlushOverlay() {
    if (overlay_)
        overlay_->Flush();
}

} // namespace vcl

#endif
