/*
 * Fits text to CP932, overwrites shared text, and finds the control, popup or form behind an
 * object. The replacing functions meet in the QString HeldByCp932, which tests one character at a
 * time. ControlAt and PopupOf read maps in TheLayer(), so they find only what was registered
 * before.
 */
#include "vcl/Internal.h"
#include "vcl/Forms.h"
#include "vcl/Layer.h"
#include "vcl/Menus.h"
#include "vcl/SecretText.h"
#include "vcl/core/CodePage932.h"

#include <QHash>
#include <QMenu>
#include <QObject>

namespace vcl {

bool Cp932Holds(const QString& text) {
    if (text.isEmpty())
        return true;
    return Cp932Encodable(FromQ(text));
}

void WipeShared(const QString& text) {
    QString shared = text; // shares the buffer, copies nothing
    // constData() does not detach; data() would detach a shared string, and only the fresh copy
    // would be wiped.
    if (!shared.isEmpty() && shared.data_ptr().isMutable())
        Wipe(const_cast<QChar*>(shared.constData()), std::size_t(shared.size()) * sizeof(QChar));
}

QString HeldByCp932(const QString& text) {
    if (Cp932Holds(text))
        return text;
    QString out;
    // By code point, so a surrogate pair gives one "?", not two.
    const QList<uint> codePoints = text.toUcs4();
    for (uint codePoint : codePoints) {
        const char32_t c = char32_t(codePoint);
        const QString one = QString::fromUcs4(&c, 1);
        out += Cp932Holds(one) ? one : QStringLiteral("?");
    }
    return out;
}

String HeldByCp932Replaced(const String& text) {
    return FromQ(HeldByCp932(ToQ(text)));
}

QString LiteralCaption(const String& caption) {
    QString text = ToQ(caption);
    // "R&D" becomes "R&&D", which Qt draws as "R&D".
    text.replace(QChar('&'), QStringLiteral("&&"));
    return text;
}

namespace {
QHash<const QObject*, TPopupMenu*>& Menus() {
    return TheLayer().menus;
}
} // namespace

TControl* ControlAt(const QObject* object) {
    for (; object; object = object->parent()) {
        if (TControl* control = ControlOf(object))
            return control;
    }
    return nullptr;
}

void RegisterMenu(QMenu* menu, TPopupMenu* popup) {
    Menus().insert(menu, popup);
}
// The key is a bare address, so an entry outliving its menu could answer for a later object there.
void UnregisterMenu(QMenu* menu) {
    Menus().remove(menu);
}
TPopupMenu* PopupOf(const QObject* menu) {
    return Menus().value(menu, nullptr);
}

TForm* ParentForm(const TControl* control) {
    // Starts at the control itself, so a form yields itself.
    for (const TControl* c = control; c; c = c->Parent()) {
        if (auto* form = dynamic_cast<const TForm*>(c))
            return const_cast<TForm*>(form);
    }
    return nullptr;
}

} // namespace vcl
