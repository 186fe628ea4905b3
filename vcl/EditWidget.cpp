// The entry field's editor.

#include "vcl/Widgets.h"

#include "vcl/Internal.h"
#include "vcl/Windows.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <cmath>
#include <map>
#include <utility>

namespace vcl {

// --- EditWidget ---

EditWidget::EditWidget() {
    setMaxLength(0x7FFFFFFE); // the platform's field has no limit of its own
    // A zero interval fires once the events already queued are handled, so a burst of keys ends in
    // a single insert() instead of one for each character.
    flush_.setSingleShot(true);
    flush_.setInterval(0);
    connect(&flush_, &QTimer::timeout, this, &EditWidget::Flush);
}

void EditWidget::SetTypedOnly(bool on) {
    // Turning drops off covers dragging alone; PasteFrom, the middle button, dropEvent and the
    // context menu each test typedOnly for themselves.
    typedOnly = on;
    setAcceptDrops(!on);
}

void EditWidget::Flush() {
    flush_.stop();
    // The exchange empties waiting_ before insert() runs, so a Flush reached again from inside the
    // insertion finds nothing and cannot put the same characters in twice.
    if (!waiting_.isEmpty())
        insert(std::exchange(waiting_, QString()));
}

// Whatever else reaches the field comes after the characters typed before it.
bool EditWidget::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyRelease:
        if (masked_)
            WipeShared(static_cast<QKeyEvent*>(event)->text());
        // Qt measures where the caret is at every release; the insertion will put it anew.
        if (!waiting_.isEmpty()) {
            event->accept();
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::FocusOut:
    case QEvent::Hide:
    case QEvent::DragEnter:
    case QEvent::Drop:
        // These events read or move the caret, or leave the field, so the waiting characters must
        // go in first. With "ab" waiting, a click inserts them at the old caret and then moves it.
        Flush();
        break;
    default:
        break;
    }
    return QLineEdit::event(event);
}

// A caret's blink paints a narrow strip; the style needs to know it to clip its frame.
void EditWidget::paintEvent(QPaintEvent* event) {
    // An update of several rectangles leaves a null rectangle here, the same value paintStrip_ has
    // outside painting, so the strip counts only while QLineEdit paints.
    paintStrip_ = event->region().rectCount() == 1 ? event->rect() : QRect();
    QLineEdit::paintEvent(event);
    paintStrip_ = QRect();
}

// May rewrite the text in place, so callers must insert what they get back and not their original.
// A password is refused whole with a beep, since a silently altered one would no longer be what
// the user entered; other fields take what HeldByCp932 returns.
bool EditWidget::Accept(QString& text) const {
    if (Cp932Holds(text))
        return true;
    if (IsPassword()) {
        MessageBeep(0);
        return false;
    }
    text = HeldByCp932(text);
    return true;
}

void EditWidget::PasteFrom(const QString& text) {
    if (typedOnly || isReadOnly())
        return;
    QString held = text;
    if (held.isEmpty() || !Accept(held))
        return;
    // Typed characters go in ahead of the pasted ones: "ab" still waiting and "cd" pasted give
    // "abcd". A paste refused above leaves them waiting for the timer.
    Flush();
    if (masked_) {
        MaskedInsert(held);
        ShowMasked();
        return;
    }
    insert(held);
}

void EditWidget::keyPressEvent(QKeyEvent* event) {
    if (masked_) {
        MaskedKey(event);
        return;
    }
    const QString text = event->text();
    // The first whole code point is judged, not the first QChar: U+20BB7 arrives as the pair D842
    // DFB7, and half a pair would not count as printable. Empty text gives 0, which is not
    // printable either.
    const char32_t first = text.isEmpty() ? 0 : QStringView(text).toUcs4().value(0);
    const bool typed =
        QChar::isPrint(first) && !isReadOnly() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typed) {
        QString held = text;
        if (Accept(held)) {
            waiting_ += held;
            if (!flush_.isActive())
                flush_.start();
        }
        // Accepted even when Accept refused the character, so that the key does not travel on to
        // the parent widget.
        event->accept();
        return;
    }
    // Editing keys must find the waiting text in place: "ab" followed at once by Backspace has to
    // leave "a".
    Flush();
    if (event->matches(QKeySequence::Paste)) { // Ctrl+V, Shift+Insert
        PasteFrom(QGuiApplication::clipboard()->text());
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void EditWidget::inputMethodEvent(QInputMethodEvent* event) {
    Flush();
    QString commit = event->commitString();
    // QLineEdit never sees the composition in a masked field, so text still being composed is not
    // shown in clear; just the committed part is taken.
    if (masked_) {
        if (!commit.isEmpty() && Accept(commit))
            MaskedInsert(commit);
        WipeShared(commit);
        ShowMasked();
        event->accept();
        return;
    }
    if (commit.isEmpty() || Cp932Holds(commit)) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // A refused commit is emptied but the event still goes on, because QLineEdit also needs its
    // preedit text and attributes to keep the composition display current.
    if (!Accept(commit))
        commit.clear();
    QInputMethodEvent kept(event->preeditString(), event->attributes());
    kept.setCommitString(commit, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&kept);
}

// The middle button pastes the primary selection on X11.
void EditWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        // The selection is dropped first so that the paste adds to the text instead of replacing
        // what is selected; secret_ keeps a selection of its own, which has to go too. The event
        // is accepted even if nothing is pasted, which keeps QLineEdit from pasting by itself.
        if (!typedOnly && !isReadOnly()) {
            deselect();
            if (masked_)
                secret_.MoveTo(secret_.Cursor(), false);
            PasteFrom(QGuiApplication::clipboard()->text(QClipboard::Selection));
        }
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
    // Comes after QLineEdit's handling, since the caret to take over is the one it has just set.
    if (masked_) {
        TakeMaskedCaret();
        ShowMasked();
    }
}

void EditWidget::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    if (masked_)
        TakeMaskedCaret();
}

void EditWidget::mouseMoveEvent(QMouseEvent* event) {
    QLineEdit::mouseMoveEvent(event);
    if (masked_)
        TakeMaskedCaret();
}

void EditWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    QLineEdit::mouseDoubleClickEvent(event);
    if (masked_)
        TakeMaskedCaret();
}

void EditWidget::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    if (masked_)
        ShowMasked();
}

// The toolkit's own menu, with its paste going through the field's rules, or gone.
void EditWidget::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    // popup() returns while the menu is still open, so the menu has to delete itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Actions are found by the toolkit's own translated label, compared as a prefix because a
    // shortcut may follow it. An empty label would be a prefix of every action, hence the isEmpty
    // tests.
    const QString paste = QLineEdit::tr("&Paste");
    if (masked_) {
        // Qt's own delete and select-all would act on the masks alone.
        const QString remove = QLineEdit::tr("Delete");
        const QString all = QLineEdit::tr("Select All");
        for (QAction* action : menu->actions()) {
            const bool isRemove = !remove.isEmpty() && action->text().startsWith(remove);
            if (!isRemove && (all.isEmpty() || !action->text().startsWith(all)))
                continue;
            QObject::disconnect(action, &QAction::triggered, this, nullptr);
            action->setEnabled(isRemove ? secret_.HasSelection() && !isReadOnly()
                                        : secret_.Length() > 0);
            connect(action, &QAction::triggered, this, [this, isRemove] {
                if (isRemove)
                    secret_.DeleteSelection();
                else
                    secret_.SelectAll();
                ShowMasked();
            });
        }
    }
    for (QAction* action : menu->actions()) {
        if (paste.isEmpty() || !action->text().startsWith(paste))
            continue;
        if (typedOnly) {
            // Deleting inside the loop works because actions() returned a separate list and the
            // break ends the walk at once.
            menu->removeAction(action);
            delete action;
            break;
        }
        // With the old connection left in place, QLineEdit would paste as well, past the checks in
        // PasteFrom.
        QObject::disconnect(action, &QAction::triggered, this, nullptr);
        connect(action, &QAction::triggered, this,
                [this] { PasteFrom(QGuiApplication::clipboard()->text()); });
        break;
    }
    menu->popup(event->globalPos());
    event->accept();
}

void EditWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (typedOnly) {
        event->ignore();
        return;
    }
    QLineEdit::dragEnterEvent(event);
}

void EditWidget::dropEvent(QDropEvent* event) {
    QString text = event->mimeData()->text();
    if (typedOnly || isReadOnly() || !Accept(text)) {
        event->ignore();
        return;
    }
    if (masked_) {
        // The position under the pointer counts from the first mask shown, so maskStart_ is added:
        // with maskStart_ 5, a drop at position 3 goes to 8 in secret_.
        secret_.MoveTo(maskStart_ + std::size_t(cursorPositionAt(event->position().toPoint())),
                       false);
        MaskedInsert(text);
        ShowMasked();
        event->acceptProposedAction();
        return;
    }
    // The source's data cannot be changed, so QLineEdit gets a second event carrying the accepted
    // text. Its action and acceptance are copied back afterwards, since the drag source learns the
    // outcome from the original event.
    QMimeData held;
    held.setText(text);
    QDropEvent kept(event->position(), event->possibleActions(), &held, event->buttons(),
                    event->modifiers());
    kept.setDropAction(event->dropAction());
    QLineEdit::dropEvent(&kept);
    event->setDropAction(kept.dropAction());
    event->setAccepted(kept.isAccepted());
}

} // namespace vcl
