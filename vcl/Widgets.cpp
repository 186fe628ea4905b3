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

#include <cmath>
#include <map>
#include <utility>

namespace vcl {

QColor Rgb(unsigned rgb) {
    return QColor::fromRgb(QRgb(rgb));
}

namespace {

const QColor kHighlight = Rgb(0xFFFFFF); // button highlight
const QColor kShadow = Rgb(0x808080);    // button shadow

// Qt's FreeType engine makes a face without a bold style (IPAPGothic) bold itself, by an em / 24,
// below 64 pixels.
constexpr int kLargestSynthesizedBold = 63;

bool SynthesizedBold(const QFont& f) {
    if (!f.bold())
        return false;
    static std::map<QString, bool> faceHasBold;
    const QString family = QFontInfo(f).family();
    auto known = faceHasBold.find(family);
    if (known == faceHasBold.end()) {
        bool hasBold = false;
        for (const QString& style : QFontDatabase::styles(family))
            hasBold = hasBold || QFontDatabase::weight(family, style) >= QFont::Bold;
        known = faceHasBold.emplace(family, hasBold).first;
    }
    return !known->second;
}

// From 64 pixels up Qt makes no synthetic bold, so a bold face without a bold style would show
// regular in the 48-point memo; an outline of the glyphs as wide as FreeType's emboldening (an
// em / 24) gives it the platform's bold look. Below that, at a device pixel ratio above 1, Qt
// embolds its scaled glyphs by the unscaled size only: the text looks regular at 2x. Drawn as
// outlines (any outline pen has Qt do that), the glyphs are embolded at the size they show, so
// a pen that draws nothing makes them bold.
QPen BoldOutline(const QFont& f, const QColor& color, qreal ratio) {
    const int px = f.pixelSize();
    if (px > kLargestSynthesizedBold) {
        if (SynthesizedBold(f)) {
            QPen outline(color, px / 24.0);
            outline.setJoinStyle(Qt::RoundJoin);
            return outline;
        }
    } else if (ratio > 1 && SynthesizedBold(f)) {
        return QPen(Qt::transparent, 0);
    }
    return QPen(Qt::NoPen);
}

} // namespace

void DrawTextBold(QPainter* painter, const QRect& rect,
                  const std::function<void(const QRect&)>& draw) {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QFont font = painter->font();
    if (ratio <= 1 || !font.bold()) {
        draw(rect);
        return;
    }
    const int px = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    if (px * ratio > kLargestSynthesizedBold || !SynthesizedBold(font)) {
        draw(rect);
        return;
    }
    painter->save();
    painter->scale(1 / ratio, 1 / ratio);
    QFont deviceSize = font;
    deviceSize.setPointSizeF(px * ratio * 72.0 / painter->device()->logicalDpiY());
    painter->setFont(deviceSize);
    draw(QRectF(rect.x() * ratio, rect.y() * ratio, rect.width() * ratio, rect.height() * ratio)
             .toRect());
    painter->restore();
}

Qt::Alignment TextAlignment(TAlignment alignment) {
    return alignment == taCenter         ? Qt::AlignHCenter
           : alignment == taRightJustify ? Qt::AlignRight
                                         : Qt::AlignLeft;
}

bool IsEnter(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

void Frame3D(QPainter& painter, QRect& rect, const QColor& topLeft, const QColor& bottomRight) {
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    painter.fillRect(rect.left(), rect.top(), 1, rect.height() - 1, topLeft);
    painter.fillRect(rect.left(), rect.top(), rect.width() - 1, 1, topLeft);
    painter.fillRect(rect.right(), rect.top(), 1, rect.height(), bottomRight);
    painter.fillRect(rect.left(), rect.bottom(), rect.width(), 1, bottomRight);
    rect.adjust(1, 1, -1, -1);
}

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

MemoWidget::MemoWidget() {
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
    if (event->type() == QEvent::PaletteChange)
        HideInactiveSelection();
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

void MemoWidget::UpdateBoldOutline() {
    boldOutline =
        BoldOutline(font(), palette().color(QPalette::Active, QPalette::Text), devicePixelRatioF());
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

// --- EditWidget ---

EditWidget::EditWidget() {
    setMaxLength(0x7FFFFFFE); // the platform's field has no limit of its own
    flush_.setSingleShot(true);
    flush_.setInterval(0);
    connect(&flush_, &QTimer::timeout, this, &EditWidget::Flush);
}

void EditWidget::SetTypedOnly(bool on) {
    typedOnly = on;
    setAcceptDrops(!on);
}

void EditWidget::Flush() {
    flush_.stop();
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
        Flush();
        break;
    default:
        break;
    }
    return QLineEdit::event(event);
}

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
        event->accept();
        return;
    }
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
    if (!Accept(commit))
        commit.clear();
    QInputMethodEvent kept(event->preeditString(), event->attributes());
    kept.setCommitString(commit, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&kept);
}

// The middle button pastes the primary selection on X11.
void EditWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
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
    menu->setAttribute(Qt::WA_DeleteOnClose);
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
            menu->removeAction(action);
            delete action;
            break;
        }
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
        secret_.MoveTo(maskStart_ + std::size_t(cursorPositionAt(event->position().toPoint())),
                       false);
        MaskedInsert(text);
        ShowMasked();
        event->acceptProposedAction();
        return;
    }
    QMimeData held;
    held.setText(text);
    QDropEvent kept(event->position(), event->possibleActions(), &held, event->buttons(),
                    event->modifiers());
    kept.setDropAction(event->dropAction());
    QLineEdit::dropEvent(&kept);
    event->setDropAction(kept.dropAction());
    event->setAccepted(kept.isAccepted());
}

// --- ButtonWidget ---

void ButtonWidget::keyPressEvent(QKeyEvent* event) {
    if (IsEnter(event) && !(event->modifiers() & ~Qt::KeypadModifier)) {
        event->accept();
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

// --- Panel, bevel and image widgets ---

void PanelWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRect rect = this->rect();
    painter.fillRect(rect, ToQColor(panel_->Color()));
    auto bevel = [&](TPanelBevel kind) {
        if (kind == bvNone)
            return;
        const bool lowered = kind == bvLowered;
        for (int i = 0; i < panel_->BevelWidth(); ++i)
            Frame3D(painter, rect, lowered ? kShadow : kHighlight, lowered ? kHighlight : kShadow);
    };
    bevel(panel_->BevelOuter());
    bevel(panel_->BevelInner());
    if (panel_->Caption().empty())
        return;
    const Qt::Alignment h = TextAlignment(panel_->Alignment());
    painter.setFont(font());
    painter.setPen(ToQColor(panel_->Font()->Color()));
    DrawTextBold(&painter, rect, [&](const QRect& at) {
        painter.drawText(at, int(h | Qt::AlignVCenter | Qt::TextSingleLine),
                         ToQ(panel_->Caption()));
    });
}

void BevelWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor first = bevel_->Style() == bsLowered ? kShadow : kHighlight;
    QColor second = bevel_->Style() == bsLowered ? kHighlight : kShadow;
    const int w = width(), h = height();
    switch (bevel_->Shape()) {
    case bsBox: {
        QRect rect = this->rect();
        Frame3D(painter, rect, first, second);
        break;
    }
    case bsFrame: {
        // An etched groove: the light rectangle one pixel down and right of the dark one.
        QRect inner(1, 1, w - 1, h - 1);
        Frame3D(painter, inner, second, second);
        QRect outer(0, 0, w - 1, h - 1);
        Frame3D(painter, outer, first, first);
        break;
    }
    case bsTopLine:
        painter.fillRect(0, 0, w, 1, first);
        painter.fillRect(0, 1, w, 1, second);
        break;
    case bsBottomLine:
        painter.fillRect(0, h - 2, w, 1, first);
        painter.fillRect(0, h - 1, w, 1, second);
        break;
    case bsLeftLine:
        painter.fillRect(0, 0, 1, h, first);
        painter.fillRect(1, 0, 1, h, second);
        break;
    case bsRightLine:
        painter.fillRect(w - 2, 0, 1, h, first);
        painter.fillRect(w - 1, 0, 1, h, second);
        break;
    }
}

void ImageWidget::paintEvent(QPaintEvent*) {
    if (pixmap_.isNull())
        return;
    QPainter painter(this);
    if (image_->Stretch())
        painter.drawPixmap(rect(), pixmap_);
    else if (image_->Center())
        painter.drawPixmap((width() - pixmap_.width()) / 2, (height() - pixmap_.height()) / 2,
                           pixmap_);
    else
        painter.drawPixmap(0, 0, pixmap_); // at the top-left corner, unscaled
}

} // namespace vcl
