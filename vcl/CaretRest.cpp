// The text caret stops blinking after a while without input and stays shown, as the GNOME
// desktop's does (its cursor-blink-timeout, 10 s): a lock window may wait for hours, and each
// blink wakes the program and the X server twice a second. Any key, click or focus change
// brings the blinking back (the controls' event filter tells CaretInput: an application-wide
// filter would see every event of the away display's ticks).

#include "vcl/Internal.h"
#include "vcl/testing/Seam.h"

#include <QApplication>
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

private:
    void Rest() {
        QStyleHints* hints = QGuiApplication::styleHints();
        if (resting_ || hints->cursorFlashTime() <= 0)
            return; // blinking is off anyway
        resting_ = true;
        flashTime_ = hints->cursorFlashTime();
        hints->setCursorFlashTime(0); // the caret stays shown
    }

    QTimer rest_;
    bool resting_ = false;
    int flashTime_ = 0;
};

CaretRest* theRest = nullptr;

} // namespace

void vcl::RestCaretWhenIdle() {
    if (!theRest)
        theRest = new CaretRest;
}

void vcl::CaretInput() {
    if (theRest)
        theRest->Wake();
}

void vcl::seam::SetCaretRestAfter(int ms) {
    RestCaretWhenIdle();
    theRest->SetInterval(ms);
}
