// The text caret stops blinking after a while without input and stays shown, as the GNOME
// desktop's does (its cursor-blink-timeout, 10 s): a lock window may wait for hours, and each
// blink wakes the program and the X server twice a second. Any key, click or focus change
// brings the blinking back.

#include "vcl/Internal.h"
#include "vcl/testing/Seam.h"

#include <QApplication>
#include <QEvent>
#include <QStyleHints>
#include <QTimer>

namespace {

class CaretRest : public QObject {
public:
    CaretRest() {
        rest_.setSingleShot(true);
        rest_.setInterval(10000);
        connect(&rest_, &QTimer::timeout, this, [this] { Rest(); });
        rest_.start();
    }

    void SetInterval(int ms) {
        rest_.setInterval(ms);
        rest_.start();
    }

    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::FocusIn:
            Wake();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Rest() {
        QStyleHints* hints = QGuiApplication::styleHints();
        if (resting_ || hints->cursorFlashTime() <= 0)
            return; // blinking is off anyway
        resting_ = true;
        flashTime_ = hints->cursorFlashTime();
        hints->setCursorFlashTime(0); // the caret stays shown
    }

    void Wake() {
        if (resting_) {
            resting_ = false;
            QStyleHints* hints = QGuiApplication::styleHints();
            // Somebody else's setting since the rest began stays.
            if (hints->cursorFlashTime() == 0)
                hints->setCursorFlashTime(flashTime_);
        }
        rest_.start();
    }

    QTimer rest_;
    bool resting_ = false;
    int flashTime_ = 0;
};

CaretRest* theRest = nullptr;

} // namespace

void vcl::RestCaretWhenIdle() {
    if (theRest)
        return;
    theRest = new CaretRest;
    qApp->installEventFilter(theRest);
}

void vcl::seam::SetCaretRestAfter(int ms) {
    RestCaretWhenIdle();
    theRest->SetInterval(ms);
}
