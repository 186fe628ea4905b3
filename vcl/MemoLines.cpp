#include "vcl/MemoLines.h"
#include "vcl/Internal.h"
#include "vcl/Widgets.h"
#include "vcl/core/FaceFile.h"

#include <QAbstractTextDocumentLayout>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace vcl {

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

namespace {

// A displayed line that ends where its paragraph goes on is replaced up to the paragraph's
// end: the rest of a line too wide for the memo goes with it rather than running on behind the
// new text (a wide destination's rest would otherwise end up in the next slot's line). Gives
// where the replaced text ends, for a line that ends at end.
int ReplacedEnd(const QString& text, int end) {
    if (end >= int(text.size()) || text.at(end) == QChar('\n'))
        return end;
    const int paragraphEnd = int(text.indexOf(QChar('\n'), end));
    return paragraphEnd < 0 ? int(text.size()) : paragraphEnd;
}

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

} // namespace

// Read from the face's file, not through the font database: a hidden memo's lines then need
// no fontconfig start before the first window maps.
bool CertainlyOneLine(QStringView text, const QFont& font, qreal lineWidth) {
    static const std::optional<FaceAdvances> face =
        ReadFaceAdvances(kSubstituteFaceFile, kSubstituteFace);
    const int px = font.pixelSize();
    if (!face || font.family().compare(QLatin1String(kSubstituteFace), Qt::CaseInsensitive) != 0 ||
        px <= 0 || font.italic() || font.letterSpacing() != 0 || font.wordSpacing() != 0 ||
        (font.stretch() != QFont::AnyStretch && font.stretch() != QFont::Unstretched) ||
        font.capitalization() != QFont::MixedCase ||
        font.hintingPreference() != QFont::PreferNoHinting)
        return false;
    // The largest advance, widened as far as synthetic bold widens a glyph (an em / 12) and
    // by a pixel of rounding.
    const double glyph = double(face->maxAdvance) * px / face->unitsPerEm + px / 12.0 + 1.0;
    if (double(text.size()) / 2 * glyph > lineWidth) // at least a character per two UTF-16 units
        return false;
    double width = 0;
    for (const char32_t c : text.toUcs4()) {
        // Tabs and controls take other widths, separators break the line, and a character the
        // face lacks comes from another face.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029 || c == 0xFFFC ||
            !face->Maps(c))
            return false;
        width += glyph;
    }
    return width <= lineWidth;
}

std::vector<LineSpan> BreakLines(const QString& text, const QFont& font, bool wordWrap,
                                 int wrapWidth, TAlignment alignment) {
    QTextOption option;
    option.setWrapMode(kMemoWrapMode);
    option.setAlignment(TextAlignment(alignment));
    const qreal lineWidth = std::max(0, wrapWidth - 2 * kMemoMargin);
    std::vector<LineSpan> lines;
    for (int start = 0;;) {
        int end = int(text.indexOf(QChar('\n'), start));
        if (end < 0)
            end = int(text.size());
        if (!wordWrap ||
            CertainlyOneLine(QStringView(text).mid(start, end - start), font, lineWidth)) {
            lines.push_back({start, end - start});
        } else {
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
        }
        if (end >= int(text.size()))
            break;
        start = end + 1;
    }
    return lines;
}

// --- LaidOutLines ---

LaidOutLines::~LaidOutLines() = default;

int LaidOutLines::Count() const {
    return int(Lines().size());
}

String LaidOutLines::Strings(int index) const {
    const auto& lines = Lines();
    if (index < 0 || index >= int(lines.size()))
        return String();
    return FromQ(text_.mid(lines[size_t(index)].start, lines[size_t(index)].length));
}

void LaidOutLines::SetStrings(int index, const String& text) {
    const QString replacement = ToEditorText(HeldByCp932(text));
    const auto& lines = Lines();
    if (index < 0 || index >= int(lines.size()))
        return;
    const LineSpan line = lines[size_t(index)];
    shownFrom_ = line.start;
    if (text_.mid(line.start, line.length) == replacement) {
        caret_ = line.start + line.length;
        return;
    }
    const int end = ReplacedEnd(text_, line.start + line.length);
    text_.replace(line.start, end - line.start, replacement);
    caret_ = line.start + int(replacement.size());
    linesValid_ = false;
}

String LaidOutLines::Text() const {
    return FromEditorText(text_);
}

void LaidOutLines::SetText(const String& text) {
    const QString plain = ToEditorText(HeldByCp932(text));
    if (plain == text_)
        return;
    text_ = plain;
    caret_ = 0;
    shownFrom_ = 0;
    linesValid_ = false;
}

QString LaidOutLines::TakeText() {
    lines_.clear();
    linesValid_ = false;
    return std::exchange(text_, QString());
}

const std::vector<LineSpan>& LaidOutLines::Lines() const {
    const TFont& font = *memo_->Font();
    const bool wordWrap = memo_->WordWrap();
    const int width = memo_->WrapWidth();
    const TAlignment alignment = memo_->Alignment();
    if (linesValid_ && font.Name() == fontName_ && font.Height() == fontHeight_ &&
        font.Style() == fontStyle_ && wordWrap == wordWrap_ && width == width_ &&
        alignment == alignment_)
        return lines_;
    lines_ = BreakLines(text_, ToQFont(font), wordWrap, width, alignment);
    linesValid_ = true;
    fontName_ = font.Name();
    fontHeight_ = font.Height();
    fontStyle_ = font.Style();
    wordWrap_ = wordWrap;
    width_ = width;
    alignment_ = alignment;
    return lines_;
}

void MemoStrings::UseEditor(TMemo* memo) {
    auto* own = static_cast<LaidOutLines*>(lines_.get());
    const int caret = own->Caret();
    const int shownFrom = own->ShownFrom();
    QString text = own->TakeText();
    lines_ = std::make_unique<EditorLines>(memo, std::move(text), caret, shownFrom);
}

// --- EditorLines ---

EditorLines::EditorLines(TMemo* memo, QString text, int caret, int shownFrom) : memo_(memo) {
    Wait(text, caret, shownFrom); // laid out when the editor is shown or read
}

EditorLines::~EditorLines() {
    if (auto* editor = static_cast<MemoWidget*>(memo_->widget_))
        editor->layOutWaiting = nullptr;
}

void EditorLines::Wait(const QString& text, int caret, int shownFrom) {
    waiting_ = text;
    caret_ = caret;
    shownFrom_ = shownFrom;
    memo_->Wait(TMemo::kWaitingText);
    memo_->Live<MemoWidget>()->layOutWaiting = [this] { LayOut(); };
}

QString EditorLines::PlainText() const {
    if (memo_->Waits(TMemo::kWaitingText))
        return waiting_;
    return memo_->Live<MemoWidget>()->toPlainText();
}

QTextDocument* EditorLines::Document() const {
    memo_->Widget(); // brings the font and the text that wait into the editor
    return memo_->Live<MemoWidget>()->document();
}

void EditorLines::LayOut() {
    auto* editor = memo_->Live<MemoWidget>();
    memo_->Unwait(TMemo::kWaitingText);
    editor->layOutWaiting = nullptr;
    editor->ShowText(std::exchange(waiting_, QString()), caret_, shownFrom_);
}

int EditorLines::Count() const {
    return int(DisplayLines(Document()).size());
}

String EditorLines::Strings(int index) const {
    const auto lines = DisplayLines(Document());
    if (index < 0 || index >= int(lines.size()))
        return String();
    const DisplayLine& line = lines[size_t(index)];
    return FromQ(line.block.text().mid(line.start, line.length));
}

// The replaced line takes the caret, and the view follows the line: a handler that sets lines 0
// and 1 has both in view, wherever the user left the caret and whatever lies below them.
void EditorLines::SetStrings(int index, const String& text) {
    const QString replacement = ToEditorText(HeldByCp932(text));
    QTextDocument* document = Document();
    const auto lines = DisplayLines(document);
    if (index < 0 || index >= int(lines.size()))
        return;
    const DisplayLine& line = lines[size_t(index)];
    auto* editor = memo_->Live<MemoWidget>();
    const int start = line.block.position() + line.start;
    const QString blockText = line.block.text();
    if (blockText.mid(line.start, line.length) == replacement) {
        editor->PlaceCaret(start + line.length, start);
        return;
    }
    const int end = line.block.position() + ReplacedEnd(blockText, line.start + line.length);
    const QSignalBlocker blocker(editor);
    QTextCursor cursor(document);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.insertText(replacement); // the line break that ends the line stays
    editor->PlaceCaret(cursor.position(), start);
}

String EditorLines::Text() const {
    return FromEditorText(PlainText());
}

void EditorLines::SetText(const String& text) {
    const QString plain = ToEditorText(HeldByCp932(text));
    if (plain == PlainText())
        return;
    auto* editor = memo_->Live<MemoWidget>();
    if (!editor->isVisible()) {
        Wait(plain, 0, 0);
        return;
    }
    const QSignalBlocker blocker(editor);
    editor->setPlainText(plain);
    editor->FormatText();
}

} // namespace vcl
