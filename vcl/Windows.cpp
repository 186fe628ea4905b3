#include "vcl/Windows.h"
#include "vcl/Internal.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>

namespace {
int displayCount = 0;
int beeps = 0;
bool blanked = false;

// The pointer is hidden over every window of the program while the count is below 0: an
// override cursor wins over every widget's own cursor, whatever the mouse does.
void UpdatePointer() {
    const bool hide = displayCount < 0;
    if (hide == blanked || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (hide)
        QApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    else
        QApplication::restoreOverrideCursor();
    blanked = hide;
}
} // namespace

int ShowCursor(bool bShow) {
    displayCount += bShow ? 1 : -1;
    UpdatePointer();
    return displayCount;
}

bool MessageBeep(unsigned) {
    ++beeps;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
    return true;
}

namespace vcl {
void RefreshPointer() {
    // A window mapped after the pointer went blank shows the X server's default cursor until
    // the override is applied to it too.
    if (blanked)
        QGuiApplication::changeOverrideCursor(QCursor(Qt::BlankCursor));
}
int CursorCount() {
    return displayCount;
}
void ResetCursorCount() {
    displayCount = 0;
    UpdatePointer();
}
int BeepCount() {
    return beeps;
}
} // namespace vcl
