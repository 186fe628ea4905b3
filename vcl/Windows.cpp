#include "vcl/Windows.h"
#include "vcl/Internal.h"
#include "vcl/Layer.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>

namespace {
// The pointer is hidden over every window of the program while the count is below 0: an
// override cursor wins over every widget's own cursor, whatever the mouse does.
void UpdatePointer() {
    vcl::Layer& layer = vcl::TheLayer();
    const bool hide = layer.cursorCount < 0;
    if (hide == layer.pointerBlank || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (hide)
        QApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    else
        QApplication::restoreOverrideCursor();
    layer.pointerBlank = hide;
}
} // namespace

int ShowCursor(bool bShow) {
    vcl::TheLayer().cursorCount += bShow ? 1 : -1;
    UpdatePointer();
    return vcl::TheLayer().cursorCount;
}

bool MessageBeep(unsigned) {
    ++vcl::TheLayer().beeps;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
    return true;
}

namespace vcl {
void RefreshPointer() {
    // A window mapped after the pointer went blank shows the X server's default cursor until
    // the override is applied to it too.
    if (TheLayer().pointerBlank)
        QGuiApplication::changeOverrideCursor(QCursor(Qt::BlankCursor));
}
int CursorCount() {
    return TheLayer().cursorCount;
}
void ResetCursorCount() {
    TheLayer().cursorCount = 0;
    UpdatePointer();
}
int BeepCount() {
    return TheLayer().beeps;
}
} // namespace vcl
