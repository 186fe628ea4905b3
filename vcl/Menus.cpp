#include "vcl/Menus.h"
#include "vcl/Application.h"
#include "vcl/Internal.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <algorithm>

using vcl::ToQ;

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
    if (menu_) {
        auto& items = menu_->items_;
        items.erase(std::remove(items.begin(), items.end(), this), items.end());
    }
    // Takes the entry out of the QMenu and ends the connection whose lambda holds this item; null
    // if no action was made.
    delete action_;
}

void TMenuItem::NameChanged() {
    if (action_)
        action_->setObjectName(ToQ(Name()));
}

void TMenuItem::SetCaption(const String& value) {
    if (!Change(caption_, value))
        return;
    if (action_)
        action_->setText(ToQ(caption_));
}

void TMenuItem::SetEnabled(bool value) {
    if (!Change(enabled_, value))
        return;
    if (action_)
        action_->setEnabled(enabled_);
}

void TMenuItem::Click() {
    DispatchClick(enabled_, OnClick, this);
}

struct TPopupMenu::Impl {
    QMenu* menu = nullptr;
};

// The Qt menu is built when it first opens: most menus of a window never do.
TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), impl_(std::make_unique<Impl>()) {}

TPopupMenu::~TPopupMenu() {
    // Items outlive the menu here: with both pointers cleared, their destructors neither reach
    // into items_ nor delete the action a second time.
    for (TMenuItem* item : items_) {
        item->menu_ = nullptr;
        item->action_ = nullptr; // deleted with the menu
    }
    if (impl_->menu) {
        vcl::UnregisterMenu(impl_->menu);
        delete impl_->menu;
    }
}

void TPopupMenu::Add(TMenuItem* item) {
    if (!item || item->menu_ == this)
        return;
    // An item sits in one menu at a time. Its action belongs to the old QMenu, so it is dropped;
    // moved into a menu not yet opened, the item has none until EnsureMenu runs.
    if (item->menu_) {
        auto& items = item->menu_->items_;
        items.erase(std::remove(items.begin(), items.end(), item), items.end());
        delete item->action_;
        item->action_ = nullptr;
    }
    items_.push_back(item);
    item->menu_ = this;
    if (impl_->menu)
        AddAction(item);
}

void TPopupMenu::AddAction(TMenuItem* item) {
    item->action_ = impl_->menu->addAction(ToQ(item->caption_));
    item->action_->setObjectName(ToQ(item->Name()));
    item->action_->setEnabled(item->enabled_);
    // Only the user's choice triggers the action.
    QObject::connect(item->action_, &QAction::triggered, impl_->menu, [item] { item->Click(); });
}

void TPopupMenu::EnsureMenu() {
    if (impl_->menu)
        return;
    impl_->menu = new QMenu;
    vcl::RegisterMenu(impl_->menu, this);
    // Follows items_, so entries appear in the order they were added.
    for (TMenuItem* item : items_)
        AddAction(item);
}

void TPopupMenu::Popup(int x, int y) {
    EnsureMenu();
    impl_->menu->popup(QPoint(x, y)); // not modal: the program goes on
}

QAction* vcl::ActionOf(TMenuItem* item) {
    return item ? item->Action() : nullptr;
}
