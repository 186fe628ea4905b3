#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/Internal.h"
#include "vcl/Menus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

using vcl::QtCall;
using vcl::ToQ;

class ControlFilter : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override;
};

namespace {

// The control that took the left button down; a release over it is its click.
TControl* pressedControl = nullptr;

} // namespace

// Mouse handling shared by all controls: clicks of controls that are not buttons, right
// clicks that open the popup menu, and no input at all for a disabled control. A font that
// waits reaches the widget as it is polished or shown.
bool ControlFilter::eventFilter(QObject* object, QEvent* event) {
    TControl* control = vcl::ControlOf(object);
    if (!control)
        return false;
    auto* widget = static_cast<QWidget*>(object);
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::Show:
        if (object == control->widget_) {
            control->ApplyPendingFont();
            if (event->type() == QEvent::Show)
                control->SyncBounds(); // a size that waits to be measured, measured as it shows
        }
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        if (!widget->isEnabled()) {
            event->accept();
            return true;
        }
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || qobject_cast<QAbstractButton*>(object))
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            pressedControl = control;
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            pressedControl = nullptr; // a double click is one click
        } else if (pressedControl == control) {
            pressedControl = nullptr;
            if (widget->rect().contains(mouse->position().toPoint()))
                control->UserClick();
        }
        return false;
    }
    case QEvent::ContextMenu: {
        if (!widget->isEnabled())
            return true;
        TPopupMenu* menu = control->PopupMenu();
        if (menu && menu->AutoPopup()) {
            const QPoint at = static_cast<QContextMenuEvent*>(event)->globalPos();
            menu->Popup(at.x(), at.y());
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

namespace {

ControlFilter* Filter() {
    static ControlFilter* filter = new ControlFilter;
    return filter;
}

// The first windowed control's widget in the stacking order of the parent's client widget.
QWidget* LowestWindowed(QWidget* client, QWidget* except) {
    if (!client)
        return nullptr;
    for (QObject* child : client->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w == except)
            continue;
        TControl* c = vcl::ControlOf(w);
        if (c && dynamic_cast<TWinControl*>(c))
            return w;
    }
    return nullptr;
}

} // namespace

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), font_(std::make_unique<TFont>()) {
    font_->OnChange = [this] { FontChanged(); };
}

TControl::~TControl() {
    if (pressedControl == this)
        pressedControl = nullptr;
    if (parent_) {
        if (TForm* form = vcl::ParentForm(this); form && form->ActiveControl() == this)
            form->FocusMovedTo(nullptr);
        auto& list = parent_->controls_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        parent_ = nullptr;
    }
    if (widget_) {
        QWidget* widget = widget_;
        widget_ = nullptr;
        vcl::UnregisterWidget(widget);
        for (QObject* child : widget->findChildren<QObject*>())
            if (vcl::ControlOf(child) == this)
                vcl::UnregisterWidget(child);
        delete widget;
    }
}

void TControl::SyncWidget() const {
    ApplyPendingFont();
    SyncBounds();
}

void TWinControl::SyncWidget() const {
    TControl::SyncWidget();
    for (TControl* child : controls_)
        child->SyncWidget();
}

void TControl::ApplyPendingFont() const {
    if (!fontPending_)
        return;
    fontPending_ = false;
    const_cast<TControl*>(this)->ApplyFont();
}

QWidget* TControl::Widget() const {
    EnsureWidget();
    SyncWidget();
    return widget_;
}

TForm* TControl::HomeForm() const {
    if (TForm* form = vcl::ParentForm(this))
        return form;
    return dynamic_cast<TForm*>(Owner());
}

bool TControl::FormDeferred() const {
    if (widget_)
        return false;
    const TForm* form = HomeForm();
    return form && form != this && !form->ControlsMade();
}

void TControl::CreateWidgetUnlessDeferred() {
    if (!WidgetDeferred())
        EnsureWidget();
}

void TControl::EnsureWidget() const {
    if (widget_)
        return;
    auto* self = const_cast<TControl*>(this);
    if (FormDeferred()) {
        HomeForm()->MakeControls(); // this one among them, in the order they were placed
        if (widget_)
            return;
    }
    QtCall();
    widget_ = self->CreateWidget();
    vcl::RegisterWidget(widget_, self);
    widget_->setObjectName(ToQ(Name()));
    widget_->setAttribute(Qt::WA_NoMousePropagation);
    widget_->installEventFilter(Filter());
    self->WidgetCreated();
    self->ApplyFont();
    self->ApplyColor();
    self->ApplyEnabled();
    self->ApplyHint();
    if (auto* win = dynamic_cast<TWinControl*>(self))
        win->ApplyFocusPolicy();
    else
        widget_->setFocusPolicy(Qt::NoFocus);
    if (parent_)
        self->AttachWidget();
    else
        self->ApplyGeometry();
}

void TControl::AttachWidget() {
    QtCall();
    widget_->setParent(parent_->ClientWidget());
    ApplyGeometry();
    if (IsGraphic()) {
        if (QWidget* lowest = LowestWindowed(parent_->ClientWidget(), widget_))
            widget_->stackUnder(lowest);
    }
    ApplyVisible();
}

void TWinControl::MakeChildWidgets(const TWinControl* container) {
    for (TControl* child : container->controls_) {
        if (child->SelfDeferred())
            continue;
        child->EnsureWidget();
        if (auto* win = dynamic_cast<TWinControl*>(child))
            MakeChildWidgets(win);
    }
}

void TControl::NameChanged() {
    if (!widget_)
        return;
    QtCall();
    widget_->setObjectName(ToQ(Name()));
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_)
        return;
    if (parent_) {
        auto& list = parent_->controls_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    parent_ = parent;
    auto* win = dynamic_cast<TWinControl*>(this);
    if (parent_) {
        if (win && win->tabOrder_ < 0) {
            int siblings = 0;
            for (TControl* c : parent_->controls_)
                if (dynamic_cast<TWinControl*>(c))
                    ++siblings;
            win->tabOrder_ = siblings;
        }
        parent_->controls_.push_back(this);
    }
    if (!widget_) {
        if (parent_ && parentFont_)
            ParentFontChanged();
        if (!WidgetDeferred())
            EnsureWidget(); // placed on the new parent as it is made
        if (parent_)
            parent_->ChildBoundsChanged();
        return;
    }
    QtCall();
    widget_->setParent(parent_ ? parent_->ClientWidget() : nullptr);
    if (!parent_)
        return;
    ApplyGeometry();
    if (IsGraphic()) {
        if (QWidget* lowest = LowestWindowed(parent_->ClientWidget(), widget_))
            widget_->stackUnder(lowest);
    }
    if (parentFont_)
        ParentFontChanged();
    ApplyVisible();
    parent_->ChildBoundsChanged();
}

void TControl::BringToFront() {
    EnsureWidget();
    QtCall();
    if (IsGraphic() && parent_) {
        if (QWidget* lowest = LowestWindowed(parent_->ClientWidget(), widget_)) {
            widget_->stackUnder(lowest);
            return;
        }
    }
    widget_->raise();
}

void TControl::SendToBack() {
    EnsureWidget();
    QtCall();
    widget_->lower();
    if (!IsGraphic() && parent_) {
        // Windowed controls stay above the graphic ones.
        for (QObject* child : parent_->ClientWidget()->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            TControl* c = w ? vcl::ControlOf(w) : nullptr;
            if (c && c != this && c->IsGraphic())
                w->lower();
        }
    }
}

void TControl::SetLeft(int value) {
    if (value == left_)
        return;
    left_ = value;
    ApplyPosition();
    BoundsChanged();
}

void TControl::SetTop(int value) {
    if (value == top_)
        return;
    top_ = value;
    ApplyPosition();
    BoundsChanged();
}

void TControl::SetWidth(int value) {
    if (value == width_)
        return;
    width_ = value;
    ApplyGeometry();
    BoundsChanged();
}

void TControl::SetHeight(int value) {
    if (value == height_)
        return;
    height_ = value;
    ApplyGeometry();
    BoundsChanged();
}

void TControl::SetBounds(int left, int top, int width, int height) {
    if (left == left_ && top == top_ && width == width_ && height == height_)
        return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    ApplyGeometry();
    BoundsChanged();
}

void TControl::BoundsChanged() {
    if (parent_)
        parent_->ChildBoundsChanged();
}

void TControl::ApplyGeometry() {
    if (!widget_)
        return;
    QtCall();
    widget_->setGeometry(left_, top_, std::max(0, width_), std::max(0, height_));
}

void TControl::ApplyPosition() {
    if (!widget_ || vcl::MoveOnOverlay(this))
        return;
    QtCall();
    widget_->move(left_, top_);
}

void TControl::SetVisible(bool value) {
    if (value == visible_) {
        if (value)
            ShownAgain();
        return;
    }
    visible_ = value;
    ApplyVisible();
    BoundsChanged();
}

void TControl::ApplyVisible() {
    if (!widget_)
        return;
    QtCall();
    if (!parent_)
        widget_->hide();
    else if (!visible_)
        RemoveFocus([this] { widget_->hide(); });
    else
        widget_->show();
}

bool TControl::Contains(const TControl* control) const {
    for (const TControl* c = control; c; c = c->parent_)
        if (c == this)
            return true;
    return false;
}

void TControl::RemoveFocus(const std::function<void()>& change) {
    TForm* form = vcl::ParentForm(this);
    const bool hadActive = form && form != this && Contains(form->ActiveControl());
    // Qt hands the focus to the next widget; the platform leaves the form without an active
    // control instead.
    ++vcl::focusTrackingPaused;
    change();
    if (hadActive) {
        form->FocusMovedTo(nullptr);
        form->ClientWidget()->setFocus(Qt::OtherFocusReason);
    }
    --vcl::focusTrackingPaused;
}

void TControl::SetEnabled(bool value) {
    if (value == enabled_)
        return;
    enabled_ = value;
    ApplyEnabled();
}

void TControl::ApplyEnabled() {
    if (!widget_)
        return;
    QtCall();
    if (enabled_)
        widget_->setEnabled(true);
    else
        RemoveFocus([this] { widget_->setEnabled(false); });
}

void TControl::SetColor(TColor value) {
    if (value == color_)
        return;
    color_ = value;
    ApplyColor();
}

void TControl::ApplyColor() {
    if (!widget_)
        return;
    QtCall();
    QPalette palette = widget_->palette();
    const QColor color = vcl::ToQColor(color_);
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Base, color);
    widget_->setPalette(palette);
    widget_->setAutoFillBackground(true);
}

void TControl::SetParentFont(bool value) {
    if (value == parentFont_)
        return;
    parentFont_ = value;
    if (parentFont_)
        ParentFontChanged();
}

void TControl::ParentFontChanged() {
    if (!parent_)
        return;
    settingParentFont_ = true;
    font_->Assign(*parent_->Font());
    settingParentFont_ = false;
}

void TControl::FontChanged() {
    if (!settingParentFont_)
        parentFont_ = false;
    if (!widget_ || !widget_->isVisible()) {
        fontPending_ = widget_ != nullptr; // a widget made later takes the font as it is made
        FontDeferred();
    } else {
        fontPending_ = false;
        ApplyFont();
    }
    if (auto* win = dynamic_cast<TWinControl*>(this)) {
        for (TControl* child : win->controls_)
            if (child->parentFont_)
                child->ParentFontChanged();
    }
}

void TControl::ApplyFont() {
    if (!widget_)
        return;
    QtCall();
    widget_->setFont(vcl::ToQFont(*font_));
    QPalette palette = widget_->palette();
    const QColor color = vcl::ToQColor(font_->Color());
    // A disabled control keeps the greyed text of the platform, whatever its font colour.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, color);
        palette.setColor(group, QPalette::Text, color);
        palette.setColor(group, QPalette::ButtonText, color);
    }
    widget_->setPalette(palette);
}

void TControl::SetHint(const String& value) {
    if (value == hint_)
        return;
    hint_ = value;
    if (showHint_)
        ApplyHint();
}

void TControl::SetShowHint(bool value) {
    if (value == showHint_)
        return;
    showHint_ = value;
    ApplyHint();
}

void TControl::ApplyHint() {
    if (!widget_)
        return;
    QtCall();
    widget_->setToolTip(showHint_ ? ToQ(hint_) : QString());
}

void TControl::SetPopupMenu(TPopupMenu* menu) {
    popupMenu_ = menu;
}

void TControl::UserClick() {
    if (enabled_)
        DispatchEvent(OnClick, this);
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    DestroyComponents();
    // Children owned elsewhere outlive this container: keep their widgets out of its deletion.
    for (TControl* child : controls_) {
        child->parent_ = nullptr;
        if (child->widget_)
            child->widget_->setParent(nullptr);
    }
    controls_.clear();
}

QWidget* TWinControl::ClientWidget() const {
    EnsureWidget();
    return widget_;
}

void TWinControl::SetTabOrder(int value) {
    if (value == tabOrder_)
        return;
    tabOrder_ = value;
    UpdateTabChain();
}

void TWinControl::SetTabStop(bool value) {
    if (value == tabStop_)
        return;
    tabStop_ = value;
    ApplyFocusPolicy();
}

void TWinControl::ApplyFocusPolicy() {
    if (!widget_)
        return;
    QtCall();
    widget_->setFocusPolicy(tabStop_         ? Qt::StrongFocus
                            : FocusOnClick() ? Qt::ClickFocus
                                             : Qt::NoFocus);
}

// The widgets only: building the chain brings no waiting font or text into Qt.
void TWinControl::CollectTabChain(const TWinControl* container, std::vector<QWidget*>& chain) {
    std::vector<TWinControl*> children;
    for (TControl* c : container->controls_)
        if (auto* win = dynamic_cast<TWinControl*>(c))
            children.push_back(win);
    std::stable_sort(children.begin(), children.end(),
                     [](TWinControl* a, TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
    for (TWinControl* child : children) {
        if (!child->widget_)
            continue; // chained once it is made
        chain.push_back(child->widget_);
        CollectTabChain(child, chain);
    }
}

void TWinControl::UpdateTabChain() {
    TForm* form = vcl::ParentForm(this);
    if (!form || !form->ControlsMade())
        return; // chained as the widgets are made
    std::vector<QWidget*> chain;
    CollectTabChain(form, chain);
    QtCall();
    for (size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

bool TWinControl::Focused() const {
    return widget_ && widget_->hasFocus();
}

bool TWinControl::CanFocus() const {
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled())
            return false;
    return true;
}

void TWinControl::SetFocus() {
    if (TForm* form = vcl::ParentForm(this); form && form != this)
        form->FocusMovedTo(this);
    EnsureWidget();
    QtCall();
    widget_->setFocus(Qt::OtherFocusReason);
}

void vcl::WatchMouse(QObject* object, TControl* control) {
    vcl::RegisterWidget(object, control);
    object->installEventFilter(Filter());
    if (object->isWidgetType())
        static_cast<QWidget*>(object)->setAttribute(Qt::WA_NoMousePropagation);
}
