/*
 * Declares three visual controls and a timer whose properties are plain getters paired with
 * setters. The getters return stored fields, so they work whether or not a widget exists, while
 * the setters also bring the widget or the QTimer up to date. The visual controls override
 * CreateWidget to supply their Qt widget; the timer has none and reports through OnTimer.
 */
#pragma once
// Panels, bevels, images and the timer.

#include "vcl/Controls.h"

// Any value but bvNone, bvSpace included, takes up bevel width in PlainBorder.
enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };
enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine };
enum TBevelStyle { bsLowered, bsRaised };

class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* AOwner);
    const String& Caption() const { return caption_; }
    void SetCaption(const String& value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    TPanelBevel BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TPanelBevel value);
    TPanelBevel BevelInner() const { return bevelInner_; }
    void SetBevelInner(TPanelBevel value);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int value);
    int PlainBorder() const override;

protected:
    QWidget* CreateWidget() override;
    bool FocusOnClick() const override { return false; }
    // Follows the caption, which is why SetCaption renews the accessible name as well as the
    // picture on screen.
    String DefaultAccessibleName() const override { return caption_; }
    String caption_;
    TAlignment alignment_ = taCenter;
    TPanelBevel bevelOuter_ = bvRaised;
    TPanelBevel bevelInner_ = bvNone;
    int bevelWidth_ = 1;
};

class TBevel : public TControl {
public:
    explicit TBevel(TComponent* AOwner);
    TBevelShape Shape() const { return shape_; }
    void SetShape(TBevelShape value);
    TBevelStyle Style() const { return style_; }
    void SetStyle(TBevelStyle value);

protected:
    QWidget* CreateWidget() override;
    TBevelShape shape_ = bsBox;
    TBevelStyle style_ = bsLowered;
};

class TImage : public TControl {
public:
    explicit TImage(TComponent* AOwner);
    // The image keeps ownership: the pointer must not be deleted and ends with the control.
    TPicture* Picture() const { return picture_.get(); }
    bool Center() const { return center_; }
    void SetCenter(bool value);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool value);

protected:
    QWidget* CreateWidget() override;
    void ApplyPicture();
    std::unique_ptr<TPicture> picture_;
    bool center_ = false;
    bool stretch_ = false;
};

// On a QTimer; late ticks are not made up.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    unsigned Interval() const { return interval_; }
    void SetInterval(unsigned ms);
    TNotifyEvent OnTimer;

private:
    void Update();
    // Ticks need both this flag and an interval above 0.
    bool enabled_ = true;
    unsigned interval_ = 1000;
    // Defined in the source file, which keeps QTimer out of this header; the destructor is defined
    // there too, because unique_ptr needs the complete type to delete it.
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
