#include "vcl/StdCtrls.h"
#include "vcl/Application.h"
#include "vcl/Internal.h"
#include "vcl/MemoLines.h"
#include "vcl/Widgets.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextDocument>

#include <climits>
#include <utility>

using vcl::FromQ;
using vcl::HeldByCp932;
using vcl::ToQ;

namespace {

// The text wraps at the client width: the memo's width less its border and scroll bar. Inline,
// so that placing a memo is one call.
[[gnu::always_inline]] inline void WrapIn(QTextEdit* editor, bool wordWrap, int width) {
    if (!wordWrap) {
        editor->setLineWrapMode(QTextEdit::NoWrap);
        return;
    }
    editor->setLineWrapMode(QTextEdit::FixedPixelWidth);
    editor->setLineWrapColumnOrWidth(width);
}

} // namespace

// --- TLabel ---

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner) {
    isGraphic_ = true;
    sizesToFont_ = true;
    MakeWidgetUnlessWaiting();
    AdjustSize();
}

TLabel::~TLabel() {
    SetFocusControl(nullptr);
}

// A label with a buddy takes "&" as a mnemonic mark, so it is doubled there.
void TLabel::ApplyCaption() {
    if (auto* label = Live<QLabel>())
        label->setText(focusControl_ ? vcl::LiteralCaption(caption_) : ToQ(caption_));
}

void TLabel::SetFocusControl(TWinControl* control) {
    if (control == focusControl_)
        return;
    if (focusControl_ && focusControl_->focusLabel_ == this)
        focusControl_->focusLabel_ = nullptr;
    focusControl_ = control;
    if (focusControl_)
        focusControl_->focusLabel_ = this;
    ApplyFocusControl();
    ApplyCaption();
}

void TLabel::ApplyFocusControl() {
    auto* label = Live<QLabel>();
    if (!label)
        return;
    label->setBuddy(focusControl_ && focusControl_->HasWidget() ? focusControl_->Live() : nullptr);
}

QWidget* TLabel::CreateWidget() {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setMargin(0);
    label->setIndent(0);
    widget_ = label; // the label's own state, through Live()
    ApplyCaption();
    label->setWordWrap(wordWrap_);
    ApplyAlignment();
    ApplyFocusControl();
    return label;
}

void TLabel::SetCaption(const String& value) {
    if (!Change(caption_, value))
        return;
    if (RecordOwn(kOwnCaption)) {
        // Measured when read, or as the caption reaches Qt.
        if (autoSize_ && !Waits(kWaitingSize)) {
            Wait(kWaitingSize);
            Record(kRecordedBounds);
        }
        return;
    }
    CaptionChanged();
}

void TLabel::CaptionChanged() {
    ApplyCaption();
    if (focusControl_) // Qt tells the label's own new name
        focusControl_->AccessibleNameChanged();
    AdjustSize();
}

void TLabel::ApplyRecordedOwn() {
    if (std::exchange(recordedOwn_, 0) & kOwnCaption)
        CaptionChanged();
}

void TLabel::SetAutoSize(bool value) {
    if (Change(autoSize_, value))
        AdjustSize();
}

void TLabel::SetTransparent(bool value) {
    if (Change(transparent_, value))
        ApplyColor();
}

void TLabel::SetWordWrap(bool value) {
    if (!Change(wordWrap_, value))
        return;
    if (auto* label = Live<QLabel>())
        label->setWordWrap(wordWrap_);
    AdjustSize();
}

void TLabel::SetAlignment(TAlignment value) {
    if (Change(alignment_, value))
        ApplyAlignment();
}

void TLabel::ApplyAlignment() {
    if (auto* label = Live<QLabel>())
        label->setAlignment(vcl::TextAlignment(alignment_) | Qt::AlignTop);
}

void TLabel::ApplyColor() {
    QWidget* widget = Live();
    if (!widget)
        return;
    if (transparent_) {
        widget->setAutoFillBackground(false); // the parent's background shows through
        return;
    }
    TControl::ApplyColor();
}

void TLabel::ApplyFont() {
    if (!HasWidget())
        return;
    TControl::ApplyFont();
    AdjustSize();
}

void TLabel::ApplyWaiting(unsigned bit) {
    if (bit == kWaitingSize)
        Measure();
    else if (bit == kWaitingGeometry)
        ApplyGeometry();
    else
        TControl::ApplyWaiting(bit);
}

// A label that cannot be seen is measured when its size is read, or when it shows: a font
// set property by property, or a window never shown, costs no measurement.
void TLabel::AdjustSize() {
    if (!autoSize_)
        return;
    const QWidget* widget = Live();
    if (!widget || !widget->isVisible()) {
        if (!Waits(kWaitingSize)) {
            Wait(kWaitingSize);
            BoundsChanged(); // a scrolling parent reads the new size
        }
        return;
    }
    Measure();
}

// The platform's label is as high as its lines at the font's character height (the face
// this layout was made for has no extra leading); the width is the caption's advance.
void TLabel::Measure() {
    Unwait(kWaitingSize);
    if (!autoSize_) {
        if (Waits(kWaitingGeometry))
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
        if (Waits(kWaitingGeometry))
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
    if (!HasWidget())
        return;
    if (Waits(kWaitingSize)) { // placed again once measured
        Wait(kWaitingGeometry);
        // Placed for now, so that showing it does not have Qt size it by laying out its text.
        TControl::ApplyGeometry();
        return;
    }
    Unwait(kWaitingGeometry);
    int height = std::max(0, height_);
    if (autoSize_) {
        const QFontMetrics metrics(vcl::ToQFont(*font_)); // the widget's may still wait
        height = std::max(height,
                          metrics.height() * std::max(1, height_ / std::max(1, font_->Height())));
    }
    Live()->setGeometry(left_, top_, std::max(0, width_), height);
}

// --- TMemo ---

TMemo::TMemo(TComponent* AOwner)
    : TWinControl(AOwner),
      lines_(std::make_unique<vcl::MemoStrings>(std::make_unique<vcl::LaidOutLines>(this))) {
    color_ = clWindow;
    width_ = 185; // the platform's default sizes
    height_ = 89;
    // A word-wrapping memo lays out its lines without an editor; the editor is made when the
    // memo first shows, or when it is needed before.
    widgetWaitsForShow_ = wordWrap_;
    MakeWidgetUnlessWaiting();
}

TMemo::~TMemo() = default;

// A text that waits is laid out by the editor itself as it is polished or shown, or here when
// it is read before.
void TMemo::ApplyWaiting(unsigned bit) {
    if (bit == kWaitingText)
        static_cast<vcl::EditorLines*>(lines_->Current())->LayOut();
    else
        TWinControl::ApplyWaiting(bit);
}

TStrings* TMemo::Lines() const {
    return lines_.get();
}

// The editor follows its own font and text colour (vcl::MemoWidget).
QWidget* TMemo::CreateWidget() {
    auto* editor = new vcl::MemoWidget(ctl3D_, wantReturns_);
    widget_ = editor; // the memo's own state, through Live()
    ApplyScrollBars();
    ApplyReadOnly();
    ApplyWrap();
    ApplyAlignment();
    // Last, so that the editor lays the text out once, as set up.
    lines_->UseEditor(this);
    return editor;
}

// The place and the wrap width with it, in one call: a hidden editor gets no resize event.
void TMemo::ApplyGeometry() {
    auto* editor = Live<QTextEdit>();
    if (!editor)
        return;
    editor->setGeometry(left_, top_, std::max(0, width_), std::max(0, height_));
    WrapIn(editor, wordWrap_, WrapWidth());
}

void TMemo::SetReadOnly(bool value) {
    if (Change(readOnly_, value) && !RecordOwn(kOwnReadOnly))
        ApplyReadOnly();
}

void TMemo::ApplyRecordedOwn() {
    if (std::exchange(recordedOwn_, 0) & kOwnReadOnly)
        ApplyReadOnly();
}

void TMemo::ApplyReadOnly() {
    auto* editor = Live<QTextEdit>();
    if (!editor)
        return;
    editor->setReadOnly(readOnly_);
    if (readOnly_) // the caret still moves and text can be selected
        editor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void TMemo::SetWordWrap(bool value) {
    if (!Change(wordWrap_, value))
        return;
    widgetWaitsForShow_ = wordWrap_;
    ApplyWrap();
}

void TMemo::ApplyWrap() {
    if (auto* editor = Live<QTextEdit>())
        WrapIn(editor, wordWrap_, WrapWidth());
}

int TMemo::ScrollBarExtent() const {
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget_);
}

void TMemo::SetAlignment(TAlignment value) {
    if (Change(alignment_, value))
        ApplyAlignment();
}

void TMemo::ApplyAlignment() {
    auto* editor = Live<QTextEdit>();
    if (!editor)
        return;
    QTextDocument* document = editor->document();
    QTextOption option = document->defaultTextOption();
    option.setAlignment(vcl::TextAlignment(alignment_));
    document->setDefaultTextOption(option);
}

void TMemo::SetScrollBars(TScrollStyle value) {
    if (Change(scrollBars_, value))
        ApplyScrollBars();
}

void TMemo::ApplyScrollBars() {
    auto* editor = Live<QTextEdit>();
    if (!editor)
        return;
    const bool h = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth;
    const bool v = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
    editor->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    editor->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    ApplyWrap();
}

void TMemo::SetWantReturns(bool value) {
    if (!Change(wantReturns_, value))
        return;
    if (auto* editor = Live<vcl::MemoWidget>())
        editor->wantReturns = wantReturns_;
}

void TMemo::SetCtl3D(bool value) {
    if (!Change(ctl3D_, value))
        return;
    ApplyBorder();
    ApplyWrap();
}

void TMemo::ApplyBorder() {
    if (auto* editor = Live<vcl::MemoWidget>())
        editor->SetBorder(ctl3D_);
}

// --- TEdit ---

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
    color_ = clWindow;
    width_ = 121;
    height_ = 21;
    MakeWidgetUnlessWaiting();
}

QWidget* TEdit::CreateWidget() {
    auto* edit = new vcl::EditWidget;
    widget_ = edit; // the field's own state, through Live()
    {
        const QSignalBlocker blocker(edit);
        edit->setText(ToQ(text_));
    }
    vcl::Wipe(text_);
    edit->setReadOnly(readOnly_);
    edit->SetTypedOnly(typedOnly_);
    if (passwordChar_)
        ApplyPasswordChar();
    return edit;
}

String TEdit::Text() const {
    auto* edit = Live<vcl::EditWidget>();
    if (!edit)
        return text_;
    return edit->Text();
}

void TEdit::SetText(const String& given) {
    String value = HeldByCp932(given);
    auto* edit = Live<vcl::EditWidget>();
    if (!edit) {
        vcl::Wipe(text_);
        text_ = value;
    } else {
        edit->SetTextFromCode(value);
    }
    vcl::Wipe(value); // a password field's text
}

void TEdit::SetPasswordChar(char value) {
    if (Change(passwordChar_, value))
        ApplyPasswordChar();
}

void TEdit::ApplyPasswordChar() {
    auto* edit = Live<QLineEdit>();
    if (!edit)
        return;
    edit->setProperty(vcl::kPasswordCharProperty, int(static_cast<unsigned char>(passwordChar_)));
    edit->setEchoMode(passwordChar_ ? QLineEdit::Password : QLineEdit::Normal);
    static_cast<vcl::EditWidget*>(edit)->SetMasked(passwordChar_ != 0);
    // The entry field reads its password character from the style when the style changes.
    QEvent styleChange(QEvent::StyleChange);
    QCoreApplication::sendEvent(edit, &styleChange);
}

void TEdit::SetTypedOnly(bool value) {
    if (!Change(typedOnly_, value))
        return;
    if (auto* edit = Live<vcl::EditWidget>())
        edit->SetTypedOnly(typedOnly_);
}

void TEdit::SetReadOnly(bool value) {
    if (!Change(readOnly_, value))
        return;
    if (auto* edit = Live<QLineEdit>())
        edit->setReadOnly(readOnly_);
}

// --- TButton ---

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
    width_ = 75;
    height_ = 25;
    MakeWidgetUnlessWaiting();
}

QWidget* TButton::CreateWidget() {
    auto* button = new vcl::ButtonWidget;
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, button,
                     [this] { DispatchEvent(OnClick, this); });
    button->setText(vcl::LiteralCaption(caption_));
    button->setDefault(default_);
    return button;
}

void TButton::ApplyColor() {
    QWidget* widget = Live();
    if (!widget)
        return;
    // Push buttons keep the button face whatever Color says, as on the platform.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Button, vcl::ToQColor(clBtnFace));
    widget->setPalette(palette);
}

void TButton::SetCaption(const String& value) {
    if (Change(caption_, value) && !RecordOwn(kOwnCaption))
        ApplyCaption();
}

void TButton::ApplyCaption() {
    if (auto* button = Live<QPushButton>())
        button->setText(vcl::LiteralCaption(caption_));
}

void TButton::ApplyRecordedOwn() {
    if (std::exchange(recordedOwn_, 0) & kOwnCaption)
        ApplyCaption();
}

void TButton::SetDefault(bool value) {
    if (!Change(default_, value))
        return;
    if (auto* button = Live<QPushButton>())
        button->setDefault(default_); // the thicker frame
}

void TButton::SetCancel(bool value) {
    cancel_ = value;
}

void TButton::Click() {
    UserClick();
}
