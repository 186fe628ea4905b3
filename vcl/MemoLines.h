#pragma once
// A memo's Lines. Without an editor the memo keeps its text and breaks it into displayed
// lines with text layouts; once its editor is made, the lines are those of the editor's
// document. The memo swaps the one for the other once, as the editor is made.

#include "vcl/StdCtrls.h"

#include <QFont>
#include <QString>

#include <memory>
#include <vector>

class QTextDocument;

namespace vcl {

class MemoWidget;

// "\r\n" and a lone "\r" become the editor's line break, and back.
QString ToEditorText(const String& text);
String FromEditorText(const QString& text);

// One displayed line of a text: where it starts and how long it is.
struct LineSpan {
    int start = 0;
    int length = 0;
};

// Whether a paragraph certainly takes a single line of that width in the font, as far as the
// substitute face's own file tells: false whenever it cannot tell.
bool CertainlyOneLine(QStringView text, const QFont& font, qreal lineWidth);

// The displayed lines of a text, broken as the editor breaks them: each paragraph laid out in
// the font, at the wrap width less the margins, word by word and within a word where one does
// not fit, with the alignment; without word wrap, one line per paragraph.
std::vector<LineSpan> BreakLines(const QString& text, const QFont& font, bool wordWrap,
                                 int wrapWidth, TAlignment alignment);

// A memo without an editor: a memo never shown costs neither an editor nor a text document.
class LaidOutLines : public TStrings {
public:
    explicit LaidOutLines(const TMemo* memo) : memo_(memo) {}
    ~LaidOutLines() override;
    int Count() const override;
    String Strings(int index) const override;
    void SetStrings(int index, const String& text) override;
    String Text() const override;
    void SetText(const String& text) override;
    // The text, handed over to the editor just made, where the caret is in it, and where the
    // line the view must show starts.
    QString TakeText();
    int Caret() const { return caret_; }
    int ShownFrom() const { return shownFrom_; }

private:
    const std::vector<LineSpan>& Lines() const;

    const TMemo* memo_;
    QString text_;
    int caret_ = 0;     // after the line replaced last, as the editor will have it
    int shownFrom_ = 0; // where the line replaced last starts
    // The lines as last broken, and what they were broken for.
    mutable std::vector<LineSpan> lines_;
    mutable bool linesValid_ = false;
    // The font by the memo's own terms, so that a read makes no Qt font unless it changed.
    mutable String fontName_;
    mutable int fontHeight_ = 0;
    mutable TFontStyles fontStyle_ = 0;
    mutable bool wordWrap_ = true;
    mutable int width_ = -1;
    mutable TAlignment alignment_ = taLeftJustify;
};

// A memo with its editor: the lines of the editor's document. A text set while the memo
// cannot be seen waits here, unlaid out, until it is shown or read (a long text costs its
// whole layout).
class EditorLines : public TStrings {
public:
    EditorLines(TMemo* memo, QString text, int caret, int shownFrom);
    ~EditorLines() override;
    int Count() const override;
    String Strings(int index) const override;
    void SetStrings(int index, const String& text) override;
    String Text() const override;
    void SetText(const String& text) override;
    // Puts a text that waits into the editor (its font is in place by then): as the editor is
    // polished or shown (MemoWidget::layOutWaiting), or as the text is read before.
    void LayOut();

private:
    void Wait(const QString& text, int caret, int shownFrom);
    QString PlainText() const;
    // The document laid out with everything that waits.
    QTextDocument* Document() const;

    TMemo* memo_;
    QString waiting_;
    // Where the caret goes once the text that waits is laid out, and the line then in view.
    int caret_ = 0;
    int shownFrom_ = 0;
};

// The memo's Lines for its whole life, on the lines of the moment.
class MemoStrings : public TStrings {
public:
    explicit MemoStrings(std::unique_ptr<TStrings> lines) : lines_(std::move(lines)) {}
    int Count() const override { return lines_->Count(); }
    String Strings(int index) const override { return lines_->Strings(index); }
    void SetStrings(int index, const String& text) override { lines_->SetStrings(index, text); }
    String Text() const override { return lines_->Text(); }
    void SetText(const String& text) override { lines_->SetText(text); }

    TStrings* Current() const { return lines_.get(); }
    // The memo's editor is made (its own state in it): the lines move into it, with the caret
    // and the line in view, to be laid out as it is polished or shown.
    void UseEditor(TMemo* memo);

private:
    std::unique_ptr<TStrings> lines_;
};

} // namespace vcl
