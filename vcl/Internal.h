#pragma once
// Shared parts of the layer's Qt side. Included only by the layer and its testing library.

#include "vcl/Controls.h"
#include "vcl/Layer.h"
#include "vcl/core/CodePage932.h"

#include <QColor>

#include <QFont>
#include <QString>
#include <algorithm>

class QObject;
class QMenu;
class TMenuItem;
class TPopupMenu;

namespace vcl {

// A stable sort without a buffer, for the short lists of a handler's changes: a tick of the
// away display sorts two controls, a hundred times a second.
template <class It, class Less> void SortShortList(It first, It last, Less less) {
    for (It i = first; i != last; ++i)
        for (It j = i; j != first && less(*j, *(j - 1)); --j)
            std::iter_swap(j, j - 1);
}

// The conversions are inline: a memo's lines and every font and text change ask for them.
inline QString ToQ(const String& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
inline String FromQ(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return String(bytes.constData(), size_t(bytes.size()));
}
inline QColor ToQColor(TColor color) {
    return QColor::fromRgb(QRgb(ColorToRGB(color)));
}
inline QFont ToQFont(const TFont& font) {
    // Named by its substitute: a family that fontconfig does not know sends every new size
    // and style through fontconfig's fallback sorting first.
    QFont result(QFont::substitute(ToQ(font.Name())));
    result.setPixelSize(font.Height() > 0 ? font.Height() : 1);
    result.setBold(font.Style() & fsBold);
    result.setItalic(font.Style() & fsItalic);
    result.setUnderline(font.Style() & fsUnderline);
    result.setStrikeOut(font.Style() & fsStrikeOut);
    // The substitute face carries no hinting of its own, so hinting would mean FreeType's
    // auto-hinter, which loads dozens of reference glyphs per size before the first character.
    result.setHintingPreference(QFont::PreferNoHinting);
    return result;
}

// Whether CP932 can hold every character.
bool Cp932Holds(const QString& text);
// Overwrites the characters of text where they are held, in every string that shares them (a
// key event's text, a copy of it); a literal, which no one can write, is left as it is.
void WipeShared(const QString& text);
// Text from code as a control holding CP932 keeps it: "?" for each character CP932 cannot hold,
// as the platform's conversion hands text to an ANSI control. Inline: most text is held as it
// is.
String HeldByCp932Replaced(const String& text);
inline String HeldByCp932(const String& text) {
    return Cp932Encodable(text) ? text : HeldByCp932Replaced(text);
}
// The same for text the user types or pastes: "?" for each character CP932 cannot hold.
QString HeldByCp932(const QString& text);

// A caption shown as it is written: "&" is no accelerator mark (the captions come from what
// the user typed, and the program's own have no accelerators).
QString LiteralCaption(const String& caption);

// The control a Qt object mirrors (its widget or an inner part such as a viewport). Inline:
// the controls' event filter asks for every event.
inline void RegisterWidget(QObject* object, TControl* control) {
    TheLayer().controls.insert(object, control);
}
inline void UnregisterWidget(QObject* object) {
    TheLayer().controls.remove(object);
}
inline TControl* ControlOf(const QObject* object) {
    return TheLayer().controls.value(object, nullptr);
}
// The control of the widget or of its nearest ancestor that mirrors one.
TControl* ControlAt(const QObject* object);

// The popup menu a QMenu belongs to.
void RegisterMenu(QMenu* menu, TPopupMenu* popup);
void UnregisterMenu(QMenu* menu);
TPopupMenu* PopupOf(const QObject* menu);
class QAction* ActionOf(TMenuItem* item);

// The form a control lies on, or nullptr.
TForm* ParentForm(const TControl* control);

// Fixed frame metrics of a bordered form: outer = client + (2 * kFrame, kFrame + kCaption +
// kFrame).
constexpr int kFrame = 4;
constexpr int kCaption = 19;

// The face that stands in for the platform's "ＭＳ Ｐゴシック" (Debian's fonts-ipafont-gothic),
// and its file, read without the font database where that is enough.
inline constexpr const char* kSubstituteFace = "IPAPGothic";
inline constexpr const char* kSubstituteFaceFile =
    "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";

// Margin between a memo's border and its text at the left and right; the first line starts
// at the top.
constexpr int kMemoMargin = 2;

// Counters of the user functions.
int CursorCount();
void RefreshPointer(); // after a window shows
// The caret stops blinking after 10 s without a key, a click or a focus change (CaretRest.cpp).
void RestCaretWhenIdle();
void CaretInput(); // a key, a click or a focus change on a control
void ResetCursorCount();
int BeepCount();

} // namespace vcl

class QStyle;
namespace vcl {
// The application style: Fusion, with the password characters of the entry fields.
QStyle* CreateStyle();
// Installs the layer's mouse handling on an inner part of a control (a viewport).
void WatchMouse(QObject* object, TControl* control);
} // namespace vcl
