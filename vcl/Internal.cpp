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

QString ToQ(const String& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

String FromQ(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return String(bytes.constData(), size_t(bytes.size()));
}

QFont ToQFont(const TFont& font) {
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

bool Cp932Holds(const QString& text) {
    if (text.isEmpty())
        return true;
    return Cp932Encodable(FromQ(text));
}

void WipeShared(const QString& text) {
    QString shared = text; // shares the buffer, copies nothing
    if (!shared.isEmpty() && shared.data_ptr().isMutable())
        Wipe(const_cast<QChar*>(shared.constData()), std::size_t(shared.size()) * sizeof(QChar));
}

QString HeldByCp932(const QString& text) {
    if (Cp932Holds(text))
        return text;
    QString out;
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
    text.replace(QChar('&'), QStringLiteral("&&"));
    return text;
}

namespace {
QHash<const QObject*, TControl*>& ControlMap() {
    return TheLayer().controls;
}
QHash<const QObject*, TPopupMenu*>& Menus() {
    return TheLayer().menus;
}
} // namespace

void RegisterWidget(QObject* object, TControl* control) {
    ControlMap().insert(object, control);
}
void UnregisterWidget(QObject* object) {
    ControlMap().remove(object);
}
TControl* ControlOf(const QObject* object) {
    return ControlMap().value(object, nullptr);
}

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
void UnregisterMenu(QMenu* menu) {
    Menus().remove(menu);
}
TPopupMenu* PopupOf(const QObject* menu) {
    return Menus().value(menu, nullptr);
}

TForm* ParentForm(const TControl* control) {
    for (const TControl* c = control; c; c = c->Parent()) {
        if (auto* form = dynamic_cast<const TForm*>(c))
            return const_cast<TForm*>(form);
    }
    return nullptr;
}

} // namespace vcl
