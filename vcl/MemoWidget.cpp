// The memo's editor.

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
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace vcl {

// The platform's edit control: each line is as high as the font's characters, the first
// starts at the top of the client area, and only whole lines show. Qt's own line is
// ascent + descent, taller for the substitute face, so a proportional line height brings
// it down to the character height; its baseline stays at the ascent, where the glyphs fit,
// and what reaches below the line is cut at the bottom. Set outside the undo history, so
// that no undo takes the format away; a new text or font starts a fresh history. Gives the
// line height.
int FormatDocument(QTextDocument* doc, const QFontMetricsF& metrics, int pixelSize,
                   const QTextCharFormat& chars, QTextBlockFormat& lineFormat) {
    const int lineHeight = std::max(1, pixelSize > 0 ? pixelSize : int(metrics.height()));
    const qreal natural =
        std::ceil(metrics.ascent() + metrics.descent() + std::max<qreal>(metrics.leading(), 0));
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextFrameFormat frame = doc->rootFrame()->frameFormat();
    frame.setMargin(kMemoMargin);
    frame.setTopMargin(0);
    frame.setBottomMargin(0);
    doc->rootFrame()->setFrameFormat(frame);
    lineFormat.setLineHeight(100.0 * lineHeight / std::max<qreal>(natural, 1),
                             QTextBlockFormat::ProportionalHeight);
    QTextCursor all(doc);
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(lineFormat);
    all.mergeCharFormat(chars);
    doc->setUndoRedoEnabled(undo);
    return lineHeight;
}
// --- MemoWidget ---

MemoWidget::MemoWidget(bool sunkenEdge, bool wantsReturns)
    : wantReturns(wantsReturns), sunken(sunkenEdge) {
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(kMemoWrapMode);
    document()->setDocumentMargin(kMemoMargin);
    document()->setUndoRedoEnabled(true);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &MemoWidget::SnapToLine);
    HideInactiveSelection();
    UpdateViewport();
}

void MemoWidget::HideInactiveSelection() {
    QPalette p = palette();
    const QColor base = p.color(QPalette::Active, QPalette::Base);
    const QColor text = p.color(QPalette::Active, QPalette::Text);
    if (p.color(QPalette::Inactive, QPalette::Highlight) == base &&
        p.color(QPalette::Inactive, QPalette::HighlightedText) == text)
        return;
    p.setColor(QPalette::Inactive, QPalette::Highlight, base);
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, text);
    setPalette(p);
}

void MemoWidget::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        document()->setDefaultFont(font());
        UpdateBoldOutline();
        FormatText();
    } else if (event->type() == QEvent::PaletteChange) {
        HideInactiveSelection();
        // The outline is drawn in the text colour.
        if (UpdateBoldOutline())
            FormatText();
    }
}

void MemoWidget::PlaceCaret(int position, int shownFrom) {
    // Qt scrolls to the caret as it places it; the view moves from where it was.
    int top = verticalScrollBar()->value() / lineHeight;
    const QTextCursor current = textCursor();
    if (current.position() != position || current.hasSelection()) {
        QTextCursor caret(document());
        caret.setPosition(position);
        setTextCursor(caret);
    }
    // Qt scrolled for the view as it last laid it out, which a hidden memo may not have
    // caught up with; the memo's own measures decide.
    QTextDocument* doc = document();
    doc->documentLayout()->documentSize();
    const QTextBlock shownBlock = doc->findBlock(shownFrom);
    int line = 0;
    for (QTextBlock block = doc->begin(); block.isValid() && block != shownBlock;
         block = block.next())
        line += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    if (const QTextLayout* layout = shownBlock.layout(); layout && layout->lineCount() > 0) {
        const QTextLine at = layout->lineForTextPosition(shownFrom - shownBlock.position());
        line += at.isValid() ? at.lineNumber() : layout->lineCount() - 1;
    }
    const int inView = std::max(1, (height() - 2 * BorderWidth()) / lineHeight);
    if (line < top)
        top = line;
    else if (line >= top + inView)
        top = line - inView + 1;
    if (verticalScrollBar()->value() != top * lineHeight)
        verticalScrollBar()->setValue(top * lineHeight);
}

bool MemoWidget::UpdateBoldOutline() {
    const QColor color = palette().color(QPalette::Active, QPalette::Text);
    const qreal ratio = devicePixelRatioF();
    if (ratio == outlineRatio_ && color == outlineColor_ && font() == outlineFont_)
        return false;
    outlineFont_ = font();
    outlineColor_ = color;
    outlineRatio_ = ratio;
    const QPen outline = BoldOutline(outlineFont_, color, ratio);
    if (outline == boldOutline)
        return false;
    boldOutline = outline;
    return true;
}

void MemoWidget::FormatText() {
    const QSignalBlocker blocker(this);
    // A new font or text keeps the first line in view: Qt would scroll to the caret, which a
    // replaced line that ends in a wrap leaves on the line below it.
    const int top = verticalScrollBar()->value() / lineHeight;
    QTextCharFormat chars;
    chars.setTextOutline(boldOutline);
    lineHeight = FormatDocument(document(), QFontMetricsF(font(), viewport()), font().pixelSize(),
                                chars, lineFormat);
    QTextCursor typing = textCursor();
    typing.mergeCharFormat(chars);
    setTextCursor(typing);
    verticalScrollBar()->setValue(top * lineHeight);
    UpdateViewport();
}

void MemoWidget::ShowText(const QString& text, int caret, int shownFrom) {
    const QSignalBlocker blocker(this);
    setPlainText(text);
    FormatText();
    const int last = document()->characterCount() - 1;
    PlaceCaret(std::clamp(caret, 0, last), std::clamp(shownFrom, 0, last));
}

void MemoWidget::UpdateViewport() {
    const int border = BorderWidth();
    const int client = std::max(0, height() - 2 * border);
    const int rest = client >= lineHeight ? client % lineHeight : 0;
    setViewportMargins(border, border, border, border + rest);
    SnapToLine(verticalScrollBar()->value());
}

void MemoWidget::SnapToLine(int value) {
    if (viewport()->height() < lineHeight || value % lineHeight == 0)
        return;
    verticalScrollBar()->setValue((value + lineHeight / 2) / lineHeight * lineHeight);
}

void MemoWidget::SetBorder(bool sunkenEdge) {
    sunken = sunkenEdge;
    UpdateViewport();
    update();
}

bool MemoWidget::event(QEvent* event) {
    // After the controls' filter, which brings a font that waits.
    if ((event->type() == QEvent::Polish || event->type() == QEvent::Show) && layOutWaiting)
        std::exchange(layOutWaiting, nullptr)();
    if (event->type() == QEvent::Paint) {
        QPainter painter(this);
        QRect rect = this->rect();
        if (sunken) {
            Frame3D(painter, rect, kShadow, kHighlight);
            Frame3D(painter, rect, Rgb(0x000000), Rgb(0xDFDFDF));
        } else {
            Frame3D(painter, rect, Rgb(0x000000), Rgb(0x000000));
        }
        return true;
    }
    return QTextEdit::event(event);
}

void MemoWidget::resizeEvent(QResizeEvent* event) {
    UpdateViewport();
    QTextEdit::resizeEvent(event);
}

// Qt scrolls to the caret when a new text first shows; the view PlaceCaret chose stays.
void MemoWidget::showEvent(QShowEvent* event) {
    const int view = verticalScrollBar()->value();
    QTextEdit::showEvent(event);
    verticalScrollBar()->setValue(view);
}

void MemoWidget::keyPressEvent(QKeyEvent* event) {
    // A line feed (Ctrl+Enter, or the Linefeed key) makes a new line, as in the
    // platform's memo, also without WantReturns.
    if (event->text() == QStringLiteral("\n") && !isReadOnly()) {
        NewLine();
        event->accept();
        return;
    }
    if (IsEnter(event) && !(event->modifiers() & Qt::ControlModifier)) {
        if (!wantReturns) {
            event->ignore(); // the form's default button
            return;
        }
        if (!isReadOnly())
            NewLine();
        event->accept();
        return;
    }
    if (!event->text().isEmpty() && !Cp932Holds(event->text())) {
        QKeyEvent held(event->type(), event->key(), event->modifiers(), HeldByCp932(event->text()),
                       event->isAutoRepeat(), event->count());
        QTextEdit::keyPressEvent(&held);
        event->setAccepted(held.isAccepted());
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void MemoWidget::inputMethodEvent(QInputMethodEvent* event) {
    if (Cp932Holds(event->commitString())) {
        QTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent kept(event->preeditString(), event->attributes());
    kept.setCommitString(HeldByCp932(event->commitString()), event->replacementStart(),
                         event->replacementLength());
    QTextEdit::inputMethodEvent(&kept);
}

// A read-only memo offers no menu: nothing in it is the user's to edit, and a menu would stay
// open over whatever the memo shows on.
void MemoWidget::contextMenuEvent(QContextMenuEvent* event) {
    if (isReadOnly()) {
        event->accept();
        return;
    }
    QTextEdit::contextMenuEvent(event);
}

void MemoWidget::insertFromMimeData(const QMimeData* source) {
    QMimeData plain;
    plain.setText(HeldByCp932(source->text()));
    QTextEdit::insertFromMimeData(&plain);
    // Pasted lines come with Qt's plain format: they get the memo's, in the same undo step.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        if (format.lineHeightType() != lineFormat.lineHeightType() ||
            format.lineHeight() != lineFormat.lineHeight()) {
            QTextCursor all(document());
            all.joinPreviousEditBlock();
            all.select(QTextCursor::Document);
            all.mergeBlockFormat(lineFormat);
            all.endEditBlock();
            break;
        }
    }
}

void MemoWidget::NewLine() {
    QTextCursor cursor = textCursor();
    cursor.insertBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

} // namespace vcl
