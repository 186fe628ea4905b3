// The password field's own editing: its text never reaches Qt (see EditWidget in
// vcl/Widgets.h). Qt keeps the caret's place for clicks and drags; the keys that change the
// text or move the caret are handled here, on the secret.

#include "vcl/Internal.h"
#include "vcl/Widgets.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QSignalBlocker>

#include <algorithm>

namespace vcl {

namespace {

// What Qt holds instead of each character; the field shows its password character for it.
constexpr char16_t kMask = u'*';

// The keys a masked field leaves to Qt: they change no text (Enter clicks the default button).
bool LeftToQt(const QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    default:
        return false;
    }
}

} // namespace

String EditWidget::Text() {
    Flush();
    return masked_ ? secret_.Copy() : FromQ(text());
}

void EditWidget::SetTextFromCode(const String& value) {
    Flush();
    if (masked_) {
        secret_.Clear();
        secret_.Insert(value);
        ShowMasked();
        return;
    }
    const QString text = ToQ(value);
    if (text == this->text())
        return;
    const QSignalBlocker blocker(this);
    setText(text);
}

void EditWidget::SetMasked(bool on) {
    Flush();
    if (on == masked_)
        return;
    if (on) {
        const QString held = text();
        secret_.Clear();
        MaskedInsert(held);
        WipeShared(held);
        masked_ = true;
        maskStart_ = 0;
        setAttribute(Qt::WA_InputMethodEnabled, false);
        ShowMasked();
        return;
    }
    masked_ = false;
    const String held = secret_.Copy();
    secret_.Clear();
    const QSignalBlocker blocker(this);
    setText(ToQ(held));
}

// Enough masks to fill the field twice over, whatever the length of the secret: all that Qt
// lays out and draws.
std::size_t EditWidget::MaskWindow() const {
    const int advance = std::max(1, fontMetrics().horizontalAdvance(QChar(kMask)));
    return std::size_t(2 * (std::max(width(), 1) / advance + 1) + 8);
}

void EditWidget::ShowMasked() {
    const std::size_t length = secret_.Length();
    const std::size_t window = MaskWindow();
    const std::size_t caret = secret_.Cursor();
    if (length <= window) {
        maskStart_ = 0;
    } else {
        // The stretch moves only when the caret comes near an edge that is not the text's own.
        const std::size_t margin = window / 4;
        const bool startOk = maskStart_ == 0 || caret >= maskStart_ + margin;
        const bool endOk = maskStart_ + window == length || caret + margin <= maskStart_ + window;
        if (maskStart_ + window > length || caret < maskStart_ || caret > maskStart_ + window ||
            !startOk || !endOk)
            maskStart_ = std::min(length - window, caret > window / 2 ? caret - window / 2 : 0);
    }
    const qsizetype shown = qsizetype(std::min(length, window));
    const QSignalBlocker blocker(this);
    if (text().size() != shown || text().count(QChar(kMask)) != shown)
        setText(QString(shown, QChar(kMask)));
    const auto local = [this, shown](std::size_t at) {
        return int(std::clamp<qsizetype>(qsizetype(at) - qsizetype(maskStart_), 0, shown));
    };
    if (secret_.HasSelection()) {
        const int anchor = local(secret_.Anchor());
        const int cursor = local(caret);
        setSelection(anchor, cursor - anchor); // the caret at its own end
    } else {
        setCursorPosition(local(caret));
    }
}

void EditWidget::TakeMaskedCaret() {
    const std::size_t cursor = maskStart_ + std::size_t(cursorPosition());
    std::size_t anchor = cursor;
    if (hasSelectedText()) {
        const int start = selectionStart();
        anchor =
            maskStart_ + std::size_t(cursorPosition() == start ? start + selectionLength() : start);
    }
    secret_.MoveTo(anchor, false);
    secret_.MoveTo(cursor, true);
}

// UTF-16 to UTF-8 in a small buffer on the stack, wiped, so that no heap copy is made.
void EditWidget::MaskedInsert(QStringView text) {
    char chunk[256];
    std::size_t used = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode()))
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        else if (QChar::isSurrogate(c))
            c = 0xFFFD;
        if (used + 4 > sizeof chunk) {
            secret_.Insert({chunk, used});
            used = 0;
        }
        if (c < 0x80) {
            chunk[used++] = char(c);
        } else if (c < 0x800) {
            chunk[used++] = char(0xC0 | (c >> 6));
            chunk[used++] = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            chunk[used++] = char(0xE0 | (c >> 12));
            chunk[used++] = char(0x80 | ((c >> 6) & 0x3F));
            chunk[used++] = char(0x80 | (c & 0x3F));
        } else {
            chunk[used++] = char(0xF0 | (c >> 18));
            chunk[used++] = char(0x80 | ((c >> 12) & 0x3F));
            chunk[used++] = char(0x80 | ((c >> 6) & 0x3F));
            chunk[used++] = char(0x80 | (c & 0x3F));
        }
    }
    if (used)
        secret_.Insert({chunk, used});
    Wipe(chunk, sizeof chunk);
}

bool EditWidget::MaskedKey(QKeyEvent* event) {
    const QString text = event->text();
    const std::size_t caret = secret_.Cursor();
    const std::size_t end = secret_.Length();
    const bool editable = !isReadOnly();
    const auto matches = [event](std::initializer_list<QKeySequence::StandardKey> keys) {
        return std::any_of(keys.begin(), keys.end(),
                           [event](QKeySequence::StandardKey key) { return event->matches(key); });
    };
    // Nothing in a hidden text is a word: a word's step goes to the start or the end.
    if (event->matches(QKeySequence::SelectAll)) {
        secret_.SelectAll();
    } else if (matches({QKeySequence::SelectStartOfLine, QKeySequence::SelectStartOfBlock,
                        QKeySequence::SelectStartOfDocument, QKeySequence::SelectPreviousWord})) {
        secret_.MoveTo(0, true);
    } else if (matches({QKeySequence::SelectEndOfLine, QKeySequence::SelectEndOfBlock,
                        QKeySequence::SelectEndOfDocument, QKeySequence::SelectNextWord})) {
        secret_.MoveTo(end, true);
    } else if (event->matches(QKeySequence::SelectPreviousChar)) {
        secret_.MoveTo(caret ? caret - 1 : 0, true);
    } else if (event->matches(QKeySequence::SelectNextChar)) {
        secret_.MoveTo(caret + 1, true);
    } else if (matches({QKeySequence::MoveToStartOfLine, QKeySequence::MoveToStartOfBlock,
                        QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToPreviousWord})) {
        secret_.MoveTo(0, false);
    } else if (matches({QKeySequence::MoveToEndOfLine, QKeySequence::MoveToEndOfBlock,
                        QKeySequence::MoveToEndOfDocument, QKeySequence::MoveToNextWord})) {
        secret_.MoveTo(end, false);
    } else if (event->matches(QKeySequence::MoveToPreviousChar)) {
        secret_.MoveTo(secret_.HasSelection() ? secret_.SelectionStart()
                       : caret                ? caret - 1
                                              : 0,
                       false);
    } else if (event->matches(QKeySequence::MoveToNextChar)) {
        secret_.MoveTo(secret_.HasSelection() ? secret_.SelectionEnd() : caret + 1, false);
    } else if (!editable && !LeftToQt(event)) {
        event->ignore();
        WipeShared(text);
        return false;
    } else if (event->matches(QKeySequence::DeleteCompleteLine)) {
        secret_.SelectAll();
        secret_.DeleteSelection();
    } else if (matches({QKeySequence::DeleteStartOfWord})) {
        secret_.DeleteToStart();
    } else if (matches({QKeySequence::DeleteEndOfWord, QKeySequence::DeleteEndOfLine})) {
        secret_.DeleteToEnd();
    } else if (event->matches(QKeySequence::Delete)) {
        secret_.DeleteForward();
    } else if (event->key() == Qt::Key_Backspace &&
               !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        secret_.DeleteBackward();
    } else if (event->matches(QKeySequence::Paste)) {
        PasteFrom(QGuiApplication::clipboard()->text());
    } else if (matches({QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Copy,
                        QKeySequence::Cut})) {
        // Nothing to undo, and a password is not copied.
    } else if (LeftToQt(event)) {
        QLineEdit::keyPressEvent(event);
        return true;
    } else {
        // The first character without a copy of the text.
        char32_t first = text.isEmpty() ? 0 : text[0].unicode();
        if (text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
            first = QChar::surrogateToUcs4(text[0], text[1]);
        const bool typed =
            QChar::isPrint(first) &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (!typed) {
            event->ignore();
            WipeShared(text);
            return false;
        }
        QString held = text;
        if (Accept(held))
            MaskedInsert(held);
    }
    WipeShared(text);
    ShowMasked();
    event->accept();
    return true;
}

} // namespace vcl
