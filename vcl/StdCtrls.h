#pragma once
// Labels, memos, single-line entry fields and push buttons.
// Text controls hold only what code page 932 can hold: any other character becomes "?", set
// from code, typed or pasted alike; a password field refuses it with the bell instead.

#include "vcl/Controls.h"

namespace vcl {
class MemoStrings;
class EditorLines;
} // namespace vcl

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TLabel : public TControl {
public:
    explicit TLabel(TComponent* AOwner);
    ~TLabel() override;
    const String& Caption() const { return caption_; }
    void SetCaption(const String& value);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value); // width and height follow the caption
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value); // drawn on its parent's background
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    // The control the label names: a screen reader reads the caption as the control's name,
    // and the label as labelling it. The caption still shows "&" as written.
    TWinControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(TWinControl* control);

protected:
    QWidget* CreateWidget() override;
    // Once both widgets are made.
    void ApplyFocusControl();
    void ApplyCaption();
    void CaptionChanged();
    void ApplyRecordedOwn() override;
    enum : unsigned { kOwnCaption = 1 };
    void ApplyColor() override;
    void ApplyFont() override;
    void ApplyAlignment();
    void FontWaiting() override { AdjustSize(); }
    void ApplyWaiting(unsigned bit) override;
    void Measure();
    void ApplyGeometry() override;
    void AdjustSize();
    String caption_;
    bool autoSize_ = true;
    bool transparent_ = false;
    bool wordWrap_ = false;
    TAlignment alignment_ = taLeftJustify;
    TWinControl* focusControl_ = nullptr;

    friend class TControl;
    friend class TWinControl;
};

// Lines follow the platform's edit control: line i is the i-th line as displayed, word
// wrap included, computed with the memo's font and client width.
class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent* AOwner);
    ~TMemo() override;
    TStrings* Lines() const;
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle value);
    bool WantReturns() const { return wantReturns_; }
    void SetWantReturns(bool value);
    // Sunken 3-D border when true, flat border when false.
    bool Ctl3D() const { return ctl3D_; }
    void SetCtl3D(bool value);

    // For the layer: the width the text wraps at (the client width less any scroll bar).
    // Inline: read for every line a hidden memo breaks.
    int WrapWidth() const {
        int width = width_ - 2 * FrameWidth();
        if (scrollBars_ == ssVertical || scrollBars_ == ssBoth)
            width -= ScrollBarExtent();
        return width > 1 ? width : 1;
    }

protected:
    QWidget* CreateWidget() override;
    void ApplyWaiting(unsigned bit) override;
    void ApplyGeometry() override;
    void ApplyScrollBars();
    void ApplyReadOnly();
    void ApplyRecordedOwn() override;
    enum : unsigned { kOwnReadOnly = 1 };
    void ApplyWrap();
    void ApplyAlignment();
    void ApplyBorder();
    int FrameWidth() const { return ctl3D_ ? 2 : 1; }
    int ScrollBarExtent() const;
    bool readOnly_ = false;
    bool wordWrap_ = true;
    TAlignment alignment_ = taLeftJustify;
    TScrollStyle scrollBars_ = ssNone;
    bool wantReturns_ = true;
    bool ctl3D_ = true;
    std::unique_ptr<vcl::MemoStrings> lines_;

    friend class vcl::EditorLines;
};

class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* AOwner);
    String Text() const;
    void SetText(const String& value);
    // 0 shows the text; any other character is shown for every typed character.
    char PasswordChar() const { return passwordChar_; }
    void SetPasswordChar(char value);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    // The field takes typed text only: no paste from the clipboard or the selection, no drop.
    // Not a property of the platform's field; the lock window's entry sets it, so that a
    // password left in a selection cannot open the lock.
    bool TypedOnly() const { return typedOnly_; }
    void SetTypedOnly(bool value);

protected:
    QWidget* CreateWidget() override;
    void ApplyPasswordChar();
    char passwordChar_ = 0;
    bool readOnly_ = false;
    bool typedOnly_ = false;
    String text_; // until the widget is made
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);
    const String& Caption() const { return caption_; }
    void SetCaption(const String& value);
    // Enter clicks the default button and Escape the cancel button of its form, each only
    // while that button is visible and enabled.
    bool Default() const { return default_; }
    void SetDefault(bool value);
    bool Cancel() const { return cancel_; }
    void SetCancel(bool value);
    int ModalResult() const { return modalResult_; } // kept, has no effect
    void SetModalResult(int value) { modalResult_ = value; }
    void Click(); // as the user's click: runs OnClick when enabled

protected:
    QWidget* CreateWidget() override;
    void ApplyColor() override;
    void ApplyCaption();
    void ApplyRecordedOwn() override;
    enum : unsigned { kOwnCaption = 1 };
    String caption_;
    bool default_ = false;
    bool cancel_ = false;
    int modalResult_ = 0;
};
