#include "vcl/StdCtrls.h"
#include "vcl/CodePage932.h"
#include "vcl/Internal.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleFactory>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextLayout>
#include <QValidator>

#include <climits>
#include <cmath>
#include <vector>

using vcl::FromQ;
using vcl::HeldByCp932;
using vcl::QtCall;
using vcl::ToQ;

namespace {

constexpr const char* kPasswordCharProperty = "vclPasswordChar";

QColor Rgb(unsigned rgb) {
    return QColor::fromRgb(QRgb(rgb));
}

class VclStyle : public QProxyStyle {
public:
    VclStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter && widget) {
            const int c = widget->property(kPasswordCharProperty).toInt();
            if (c > 0)
                return c;
        }
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0; // never show the last typed character
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // The classic Windows colours, which the layouts were designed with.
    QPalette standardPalette() const override {
        QPalette p(Rgb(0x000000), Rgb(0xC0C0C0), Rgb(0xFFFFFF), Rgb(0x808080), Rgb(0xA0A0A0),
                   Rgb(0x000000), Rgb(0xFFFFFF), Rgb(0xFFFFFF), Rgb(0xC0C0C0));
        p.setColor(QPalette::Midlight, Rgb(0xDFDFDF));
        p.setColor(QPalette::Shadow, Rgb(0x000000));
        p.setColor(QPalette::Highlight, Rgb(0x000080));
        p.setColor(QPalette::HighlightedText, Rgb(0xFFFFFF));
        p.setColor(QPalette::ToolTipBase, Rgb(0xFFFFE1));
        p.setColor(QPalette::ToolTipText, Rgb(0x000000));
        p.setColor(QPalette::Disabled, QPalette::WindowText, Rgb(0x808080));
        p.setColor(QPalette::Disabled, QPalette::ButtonText, Rgb(0x808080));
        p.setColor(QPalette::Disabled, QPalette::Text, Rgb(0x808080));
        return p;
    }
};

// "\r\n" and a lone "\r" become the editor's line break.
QString ToEditorText(const String& text) {
    QString s = ToQ(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QChar('\r'), QChar('\n'));
    return s;
}

String FromEditorText(const QString& text) {
    QString s = text;
    s.replace(QChar('\n'), QStringLiteral("\r\n"));
    return FromQ(s);
}

bool IsEnter(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

void Edge(QPainter& painter, QRect& rect, const QColor& topLeft, const QColor& bottomRight) {
    painter.fillRect(rect.left(), rect.top(), 1, rect.height() - 1, topLeft);
    painter.fillRect(rect.left(), rect.top(), rect.width() - 1, 1, topLeft);
    painter.fillRect(rect.right(), rect.top(), 1, rect.height(), bottomRight);
    painter.fillRect(rect.left(), rect.bottom(), rect.width(), 1, bottomRight);
    rect.adjust(1, 1, -1, -1);
}

// Qt makes no synthetic bold from 64 pixels up, so a bold face without a bold style
// (IPAPGothic) would show regular in the 48-point memo; an outline of the glyphs as wide as
// FreeType's emboldening (an em / 24) gives it the platform's bold look.
QPen BoldOutline(const QFont& f, const QColor& color) {
    QPen outline(Qt::NoPen);
    if (f.bold() && f.pixelSize() >= 64) {
        const QString family = QFontInfo(f).family();
        bool hasBold = false;
        for (const QString& style : QFontDatabase::styles(family))
            hasBold = hasBold || QFontDatabase::weight(family, style) >= QFont::Bold;
        if (!hasBold) {
            outline = QPen(color, f.pixelSize() / 24.0);
            outline.setJoinStyle(Qt::RoundJoin);
        }
    }
    return outline;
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
    frame.setMargin(vcl::kMemoMargin);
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

constexpr QTextOption::WrapMode kMemoWrapMode = QTextOption::WrapAtWordBoundaryOrAnywhere;

Qt::Alignment TextAlignment(TAlignment alignment) {
    return alignment == taCenter         ? Qt::AlignHCenter
           : alignment == taRightJustify ? Qt::AlignRight
                                         : Qt::AlignLeft;
}

// Typed, pasted and input-method text keeps only what CP932 can hold.
class MemoWidget : public QTextEdit {
public:
    bool wantReturns = true;
    bool sunken = true;
    int lineHeight = 1;
    QTextBlockFormat lineFormat;
    QPen boldOutline = QPen(Qt::NoPen);

    MemoWidget() {
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &MemoWidget::SnapToLine);
    }

    // A text set while the memo cannot be seen waits here, unlaid out, until it is shown or
    // read (a long text costs its whole layout).
    bool hasPending = false;
    QString pendingText;

    QString PlainText() const { return hasPending ? pendingText : toPlainText(); }

    void SetPending(const QString& text) {
        pendingText = text;
        hasPending = true;
    }

    void FlushPending() {
        if (!hasPending)
            return;
        hasPending = false;
        const QSignalBlocker blocker(this);
        setPlainText(pendingText);
        pendingText.clear();
        FormatText();
    }

    void UpdateBoldOutline() {
        boldOutline = BoldOutline(font(), palette().color(QPalette::Active, QPalette::Text));
    }

    void FormatText() {
        const QSignalBlocker blocker(this);
        QTextCharFormat chars;
        chars.setTextOutline(boldOutline);
        lineHeight = FormatDocument(document(), QFontMetricsF(font(), viewport()),
                                    font().pixelSize(), chars, lineFormat);
        QTextCursor typing = textCursor();
        typing.mergeCharFormat(chars);
        setTextCursor(typing);
        UpdateViewport();
    }

    // The view is a whole number of lines high; the rest of the client area shows the colour.
    void UpdateViewport() {
        const int border = sunken ? 2 : 1;
        const int client = std::max(0, height() - 2 * border);
        const int rest = client >= lineHeight ? client % lineHeight : 0;
        setViewportMargins(border, border, border, border + rest);
        SnapToLine(verticalScrollBar()->value());
    }

    // The view scrolls by whole lines, as the caret moves or the wheel turns (Qt's steps are
    // the font's line spacing, and the caret reaches a little below its line).
    void SnapToLine(int value) {
        if (viewport()->height() < lineHeight || value % lineHeight == 0)
            return;
        verticalScrollBar()->setValue((value + lineHeight / 2) / lineHeight * lineHeight);
    }

    // The border is drawn here, as the platform's edit control draws it: a sunken 3-D edge
    // of two pixels or a flat black line.
    void SetBorder(bool sunkenEdge) {
        sunken = sunkenEdge;
        UpdateViewport();
        update();
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Polish || event->type() == QEvent::Show)
            FlushPending();
        if (event->type() == QEvent::Paint) {
            QPainter painter(this);
            QRect rect = this->rect();
            if (sunken) {
                Edge(painter, rect, Rgb(0x808080), Rgb(0xFFFFFF));
                Edge(painter, rect, Rgb(0x000000), Rgb(0xDFDFDF));
            } else {
                Edge(painter, rect, Rgb(0x000000), Rgb(0x000000));
            }
            return true;
        }
        return QTextEdit::event(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        UpdateViewport();
        QTextEdit::resizeEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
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
        if (!event->text().isEmpty() && !vcl::Cp932Holds(event->text())) {
            event->accept();
            return;
        }
        QTextEdit::keyPressEvent(event);
    }
    void inputMethodEvent(QInputMethodEvent* event) override {
        if (vcl::Cp932Holds(event->commitString())) {
            QTextEdit::inputMethodEvent(event);
            return;
        }
        QInputMethodEvent kept(event->preeditString(), event->attributes());
        kept.setCommitString(vcl::DropNonCp932(event->commitString()), event->replacementStart(),
                             event->replacementLength());
        QTextEdit::inputMethodEvent(&kept);
    }
    void insertFromMimeData(const QMimeData* source) override {
        QMimeData plain;
        plain.setText(vcl::DropNonCp932(source->text()));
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

private:
    // Qt's own Enter on an empty line only drops the line's format; the memo's keeps it.
    void NewLine() {
        QTextCursor cursor = textCursor();
        cursor.insertBlock();
        setTextCursor(cursor);
        ensureCursorVisible();
    }
};

class Cp932Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        if (!vcl::Cp932Holds(input)) {
            pos = int(vcl::DropNonCp932(input.left(pos)).size());
            input = vcl::DropNonCp932(input);
        }
        return Acceptable;
    }
};

class ButtonWidget : public QPushButton {
protected:
    // Enter clicks the focused button, as the platform's buttons do.
    void keyPressEvent(QKeyEvent* event) override {
        if (IsEnter(event) && !(event->modifiers() & ~Qt::KeypadModifier)) {
            event->accept();
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

// One displayed line: its block and its part of the block's text.
struct DisplayLine {
    QTextBlock block;
    int start = 0;
    int length = 0;
};

std::vector<DisplayLine> DisplayLines(QTextDocument* document) {
    document->documentLayout()->documentSize(); // lays out the whole text
    std::vector<DisplayLine> lines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QTextLayout* layout = block.layout();
        const int count = layout ? layout->lineCount() : 0;
        if (count == 0) {
            lines.push_back({block, 0, int(block.length()) - 1});
            continue;
        }
        for (int i = 0; i < count; ++i) {
            const QTextLine line = layout->lineAt(i);
            lines.push_back({block, line.textStart(), line.textLength()});
        }
    }
    return lines;
}

// One displayed line of a text: where it starts and how long it is.
struct LineSpan {
    int start = 0;
    int length = 0;
};

// The displayed lines of a text, broken as the editor breaks them: each paragraph laid out in
// the font, at the wrap width less the margins, word by word and within a word where one does
// not fit, with the alignment. A memo never shown thus costs neither an editor nor a text
// document.
std::vector<LineSpan> BreakLines(const QString& text, const QFont& font, int wrapWidth,
                                 TAlignment alignment) {
    QTextOption option;
    option.setWrapMode(kMemoWrapMode);
    option.setAlignment(TextAlignment(alignment));
    const qreal lineWidth = std::max(0, wrapWidth - 2 * vcl::kMemoMargin);
    std::vector<LineSpan> lines;
    for (int start = 0;;) {
        int end = int(text.indexOf(QChar('\n'), start));
        if (end < 0)
            end = int(text.size());
        QTextLayout layout(text.mid(start, end - start), font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(lineWidth);
        layout.endLayout();
        if (layout.lineCount() == 0)
            lines.push_back({start, end - start});
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            lines.push_back({start + line.textStart(), line.textLength()});
        }
        if (end >= int(text.size()))
            break;
        start = end + 1;
    }
    return lines;
}

class MemoLines : public TStrings {
public:
    explicit MemoLines(TMemo* memo) : memo_(memo) {}

    int Count() const override {
        if (OwnLines())
            return int(BrokenLines().size());
        return int(DisplayLines(Document()).size());
    }

    String Strings(int index) const override {
        if (OwnLines()) {
            const auto& lines = BrokenLines();
            if (index < 0 || index >= int(lines.size()))
                return String();
            return FromQ(unmade_.mid(lines[size_t(index)].start, lines[size_t(index)].length));
        }
        const auto lines = DisplayLines(Document());
        if (index < 0 || index >= int(lines.size()))
            return String();
        const DisplayLine& line = lines[size_t(index)];
        return FromQ(line.block.text().mid(line.start, line.length));
    }

    void SetStrings(int index, const String& text) override {
        const QString replacement = ToEditorText(HeldByCp932(text));
        if (OwnLines()) {
            const auto& lines = BrokenLines();
            if (index < 0 || index >= int(lines.size()))
                return;
            const LineSpan line = lines[size_t(index)];
            if (unmade_.mid(line.start, line.length) == replacement)
                return;
            unmade_.replace(line.start, line.length, replacement); // what ends the line stays
            brokenValid_ = false;
            return;
        }
        QTextDocument* document = Document();
        const auto lines = DisplayLines(document);
        if (index < 0 || index >= int(lines.size()))
            return;
        const DisplayLine& line = lines[size_t(index)];
        if (line.block.text().mid(line.start, line.length) == replacement)
            return;
        QtCall();
        const QSignalBlocker blocker(editor_);
        QTextCursor cursor(document);
        cursor.setPosition(line.block.position() + line.start);
        cursor.setPosition(line.block.position() + line.start + line.length,
                           QTextCursor::KeepAnchor);
        cursor.insertText(replacement); // what ends the line stays
    }

    String Text() const override { return FromEditorText(PlainText()); }

    void SetText(const String& text) override {
        const QString plain = ToEditorText(HeldByCp932(text));
        if (plain == PlainText())
            return;
        if (!editor_) {
            unmade_ = plain;
            brokenValid_ = false;
            return;
        }
        QtCall();
        if (!editor_->isVisible()) {
            editor_->SetPending(plain);
            return;
        }
        const QSignalBlocker blocker(editor_);
        editor_->setPlainText(plain);
        editor_->FormatText();
    }

    // The editor just made takes the text over, and lays it out when it is shown or read.
    void Attach(MemoWidget* editor) {
        editor_ = editor;
        editor->SetPending(unmade_);
        unmade_.clear();
        broken_.clear();
        brokenValid_ = false;
    }

private:
    QString PlainText() const { return editor_ ? editor_->PlainText() : unmade_; }

    // Until the editor is made, a word-wrapping memo keeps its text and breaks it into lines
    // itself; one that does not wrap has its editor made when its lines are wanted.
    bool OwnLines() const { return !editor_ && memo_->WordWrap(); }

    QTextDocument* Document() const {
        return static_cast<MemoWidget*>(memo_->Widget())->document();
    }

    const std::vector<LineSpan>& BrokenLines() const {
        const QFont font = vcl::ToQFont(*memo_->Font());
        const int width = memo_->WrapWidth();
        if (brokenValid_ && font == brokenFont_ && width == brokenWidth_ &&
            memo_->Alignment() == brokenAlignment_)
            return broken_;
        QtCall();
        broken_ = BreakLines(unmade_, font, width, memo_->Alignment());
        brokenValid_ = true;
        brokenFont_ = font;
        brokenWidth_ = width;
        brokenAlignment_ = memo_->Alignment();
        return broken_;
    }

    TMemo* memo_;
    MemoWidget* editor_ = nullptr;
    QString unmade_; // the text until the editor is made
    mutable std::vector<LineSpan> broken_;
    mutable bool brokenValid_ = false;
    mutable QFont brokenFont_;
    mutable int brokenWidth_ = -1;
    mutable TAlignment brokenAlignment_ = taLeftJustify;
};

} // namespace

QStyle* vcl::CreateStyle() {
    return new VclStyle;
}

// --- TLabel ---

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner) {
    CreateWidgetUnlessDeferred();
    AdjustSize();
}

void TLabel::WidgetCreated() {
    auto* label = static_cast<QLabel*>(widget_);
    label->setText(ToQ(caption_));
    label->setWordWrap(wordWrap_);
    ApplyAlignment();
}

QWidget* TLabel::CreateWidget() {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setMargin(0);
    label->setIndent(0);
    return label;
}

void TLabel::SetCaption(const String& value) {
    if (value == caption_)
        return;
    caption_ = value;
    if (widget_) {
        QtCall();
        static_cast<QLabel*>(widget_)->setText(ToQ(caption_));
    }
    AdjustSize();
}

void TLabel::SetAutoSize(bool value) {
    if (value == autoSize_)
        return;
    autoSize_ = value;
    AdjustSize();
}

void TLabel::SetTransparent(bool value) {
    if (value == transparent_)
        return;
    transparent_ = value;
    ApplyColor();
}

void TLabel::SetWordWrap(bool value) {
    if (value == wordWrap_)
        return;
    wordWrap_ = value;
    if (widget_) {
        QtCall();
        static_cast<QLabel*>(widget_)->setWordWrap(wordWrap_);
    }
    AdjustSize();
}

void TLabel::SetAlignment(TAlignment value) {
    if (value == alignment_)
        return;
    alignment_ = value;
    ApplyAlignment();
}

void TLabel::ApplyAlignment() {
    if (!widget_)
        return;
    QtCall();
    static_cast<QLabel*>(widget_)->setAlignment(TextAlignment(alignment_) | Qt::AlignTop);
}

void TLabel::ApplyColor() {
    if (!widget_)
        return;
    if (transparent_) {
        QtCall();
        widget_->setAutoFillBackground(false); // the parent's background shows through
        return;
    }
    TControl::ApplyColor();
}

void TLabel::ApplyFont() {
    if (!widget_)
        return;
    TControl::ApplyFont();
    AdjustSize();
}

// A label that cannot be seen is measured when its size is read, or when it shows: a font
// set property by property, or a window never shown, costs no measurement.
void TLabel::AdjustSize() {
    if (!autoSize_)
        return;
    if (!widget_ || !widget_->isVisible()) {
        if (!sizePending_) {
            sizePending_ = true;
            BoundsChanged(); // a scrolling parent reads the new size
        }
        return;
    }
    Measure();
}

void TLabel::SyncBounds() const {
    if (sizePending_)
        const_cast<TLabel*>(this)->Measure();
}

// The platform's label is as high as its lines at the font's character height (the face
// this layout was made for has no extra leading); the width is the caption's advance.
void TLabel::Measure() {
    sizePending_ = false;
    if (!autoSize_) {
        if (geometryPending_)
            ApplyGeometry();
        return;
    }
    const QFontMetrics metrics(vcl::ToQFont(*font_));
    // An empty caption measures as one blank, as the platform's labels do.
    const QString text = caption_.empty() ? QStringLiteral(" ") : ToQ(caption_);
    int width = width_, lines = 1;
    if (wordWrap_) {
        const int wrapped =
            metrics
                .boundingRect(QRect(0, 0, std::max(1, width_), INT_MAX / 2), Qt::TextWordWrap, text)
                .height();
        lines = std::max(1, (wrapped + metrics.lineSpacing() / 2) / metrics.lineSpacing());
    } else {
        width = metrics.size(0, text).width();
        lines = int(text.count(QChar('\n'))) + 1;
    }
    const int height = lines * font_->Height();
    if (width == width_ && height == height_) {
        if (geometryPending_)
            ApplyGeometry();
        return;
    }
    width_ = width;
    height_ = height;
    ApplyGeometry();
    BoundsChanged();
}

// The widget may reach below Height so that the substitute face's descenders are not cut.
void TLabel::ApplyGeometry() {
    if (!widget_)
        return;
    if (sizePending_) { // placed again once measured
        geometryPending_ = true;
        // Placed for now, so that showing it does not have Qt size it by laying out its text.
        TControl::ApplyGeometry();
        return;
    }
    geometryPending_ = false;
    QtCall();
    int height = std::max(0, height_);
    if (autoSize_) {
        const QFontMetrics metrics(vcl::ToQFont(*font_)); // the widget's may still wait
        height = std::max(height,
                          metrics.height() * std::max(1, height_ / std::max(1, font_->Height())));
    }
    widget_->setGeometry(left_, top_, std::max(0, width_), height);
}

// --- TMemo ---

TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner) {
    color_ = clWindow;
    width_ = 185; // the platform's default sizes
    height_ = 89;
    lines_ = std::make_unique<MemoLines>(this);
    CreateWidgetUnlessDeferred();
}

void TMemo::WidgetCreated() {
    static_cast<MemoWidget*>(widget_)->wantReturns = wantReturns_;
    ApplyScrollBars();
    ApplyReadOnly();
    ApplyBorder();
    ApplyWrap();
    ApplyAlignment();
    // Last, so that the editor lays the text out once, as set up.
    static_cast<MemoLines*>(lines_.get())->Attach(static_cast<MemoWidget*>(widget_));
}

// A word-wrapping memo lays out its lines without an editor; the editor is made when the
// memo first shows, or when it is needed before.
bool TMemo::SelfDeferred() const {
    return !widget_ && !visible_ && wordWrap_;
}

void TMemo::ApplyVisible() {
    if (!widget_) {
        if (visible_ && !FormDeferred()) {
            EnsureWidget(); // shown as it is placed
            UpdateTabChain();
        }
        return;
    }
    TWinControl::ApplyVisible();
}

TMemo::~TMemo() = default;

TStrings* TMemo::Lines() const {
    return lines_.get();
}

QWidget* TMemo::CreateWidget() {
    auto* editor = new MemoWidget;
    editor->setAcceptRichText(false);
    editor->setFrameShape(QFrame::NoFrame);
    editor->setTabChangesFocus(true);
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->setWordWrapMode(kMemoWrapMode);
    editor->document()->setDocumentMargin(vcl::kMemoMargin);
    editor->document()->setUndoRedoEnabled(true);
    vcl::WatchMouse(editor->viewport(), this);
    return editor;
}

void TMemo::ApplyFont() {
    if (!widget_)
        return;
    TWinControl::ApplyFont();
    auto* editor = static_cast<MemoWidget*>(widget_);
    editor->document()->setDefaultFont(editor->font());
    editor->UpdateBoldOutline();
    editor->FormatText();
}

void TMemo::SyncWidget() const {
    TWinControl::SyncWidget(); // the font first: the text is laid out with it
    if (widget_)
        static_cast<MemoWidget*>(widget_)->FlushPending();
}

void TMemo::ApplyGeometry() {
    TWinControl::ApplyGeometry();
    ApplyWrap();
}

void TMemo::SetReadOnly(bool value) {
    if (value == readOnly_)
        return;
    readOnly_ = value;
    ApplyReadOnly();
}

void TMemo::ApplyReadOnly() {
    if (!widget_)
        return;
    QtCall();
    auto* editor = static_cast<QTextEdit*>(widget_);
    editor->setReadOnly(readOnly_);
    if (readOnly_) // the caret still moves and text can be selected
        editor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void TMemo::SetWordWrap(bool value) {
    if (value == wordWrap_)
        return;
    wordWrap_ = value;
    ApplyWrap();
}

// The text wraps at the client width: the memo's width less its border and scroll bar.
void TMemo::ApplyWrap() {
    if (!widget_)
        return;
    QtCall();
    auto* editor = static_cast<QTextEdit*>(widget_);
    if (!wordWrap_) {
        editor->setLineWrapMode(QTextEdit::NoWrap);
        return;
    }
    editor->setLineWrapMode(QTextEdit::FixedPixelWidth);
    editor->setLineWrapColumnOrWidth(WrapWidth());
}

int TMemo::WrapWidth() const {
    int width = width_ - 2 * FrameWidth();
    if (scrollBars_ == ssVertical || scrollBars_ == ssBoth)
        width -= QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget_);
    return std::max(1, width);
}

void TMemo::SetAlignment(TAlignment value) {
    if (value == alignment_)
        return;
    alignment_ = value;
    ApplyAlignment();
}

void TMemo::ApplyAlignment() {
    if (!widget_)
        return;
    QtCall();
    QTextDocument* document = static_cast<QTextEdit*>(widget_)->document();
    QTextOption option = document->defaultTextOption();
    option.setAlignment(TextAlignment(alignment_));
    document->setDefaultTextOption(option);
}

void TMemo::SetScrollBars(TScrollStyle value) {
    if (value == scrollBars_)
        return;
    scrollBars_ = value;
    ApplyScrollBars();
}

void TMemo::ApplyScrollBars() {
    if (!widget_)
        return;
    QtCall();
    auto* editor = static_cast<QTextEdit*>(widget_);
    const bool h = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth;
    const bool v = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
    editor->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    editor->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    ApplyWrap();
}

void TMemo::SetWantReturns(bool value) {
    if (value == wantReturns_)
        return;
    wantReturns_ = value;
    if (widget_)
        static_cast<MemoWidget*>(widget_)->wantReturns = wantReturns_;
}

void TMemo::SetCtl3D(bool value) {
    if (value == ctl3D_)
        return;
    ctl3D_ = value;
    ApplyBorder();
    ApplyWrap();
}

void TMemo::ApplyBorder() {
    if (!widget_)
        return;
    QtCall();
    static_cast<MemoWidget*>(widget_)->SetBorder(ctl3D_);
}

// --- TEdit ---

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
    color_ = clWindow;
    width_ = 121;
    height_ = 21;
    CreateWidgetUnlessDeferred();
}

void TEdit::WidgetCreated() {
    auto* edit = static_cast<QLineEdit*>(widget_);
    {
        const QSignalBlocker blocker(edit);
        edit->setText(ToQ(text_));
    }
    text_.clear();
    edit->setReadOnly(readOnly_);
    if (passwordChar_)
        ApplyPasswordChar();
}

QWidget* TEdit::CreateWidget() {
    auto* edit = new QLineEdit;
    edit->setValidator(new Cp932Validator(edit));
    return edit;
}

String TEdit::Text() const {
    if (!widget_)
        return text_;
    return FromQ(static_cast<QLineEdit*>(widget_)->text());
}

void TEdit::SetText(const String& given) {
    const String value = HeldByCp932(given);
    if (!widget_) {
        text_ = value;
        return;
    }
    auto* edit = static_cast<QLineEdit*>(widget_);
    const QString text = ToQ(value);
    if (text == edit->text())
        return;
    QtCall();
    const QSignalBlocker blocker(edit);
    edit->setText(text);
}

void TEdit::SetPasswordChar(char value) {
    if (value == passwordChar_)
        return;
    passwordChar_ = value;
    ApplyPasswordChar();
}

void TEdit::ApplyPasswordChar() {
    if (!widget_)
        return;
    QtCall();
    auto* edit = static_cast<QLineEdit*>(widget_);
    edit->setProperty(kPasswordCharProperty, int(static_cast<unsigned char>(passwordChar_)));
    edit->setEchoMode(passwordChar_ ? QLineEdit::Password : QLineEdit::Normal);
    // The entry field reads its password character from the style when the style changes.
    QEvent styleChange(QEvent::StyleChange);
    QCoreApplication::sendEvent(edit, &styleChange);
}

void TEdit::SetReadOnly(bool value) {
    if (value == readOnly_)
        return;
    readOnly_ = value;
    if (!widget_)
        return;
    QtCall();
    static_cast<QLineEdit*>(widget_)->setReadOnly(readOnly_);
}

// --- TButton ---

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
    width_ = 75;
    height_ = 25;
    CreateWidgetUnlessDeferred();
}

void TButton::WidgetCreated() {
    auto* button = static_cast<QPushButton*>(widget_);
    QObject::connect(button, &QPushButton::clicked, button,
                     [this] { DispatchEvent(OnClick, this); });
    button->setText(ToQ(caption_));
    button->setDefault(default_);
}

QWidget* TButton::CreateWidget() {
    auto* button = new ButtonWidget;
    button->setAutoDefault(false);
    return button;
}

void TButton::ApplyColor() {
    if (!widget_)
        return;
    QtCall();
    // Push buttons keep the button face whatever Color says, as on the platform.
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::Button, vcl::ToQColor(clBtnFace));
    widget_->setPalette(palette);
}

void TButton::SetCaption(const String& value) {
    if (value == caption_)
        return;
    caption_ = value;
    if (!widget_)
        return;
    QtCall();
    static_cast<QPushButton*>(widget_)->setText(ToQ(caption_));
}

void TButton::SetDefault(bool value) {
    if (value == default_)
        return;
    default_ = value;
    if (!widget_)
        return;
    QtCall();
    static_cast<QPushButton*>(widget_)->setDefault(default_); // the thicker frame
}

void TButton::SetCancel(bool value) {
    cancel_ = value;
}

void TButton::Click() {
    if (enabled_)
        DispatchEvent(OnClick, this);
}
