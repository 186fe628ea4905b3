#pragma once
// Popup menus that open at the mouse on a right click of their control.

#include "vcl/Classes.h"

#include <memory>

class QAction;
class TPopupMenu;

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;
    const String& Caption() const { return caption_; }
    void SetCaption(const String& value);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    void Click(); // as the user's choice: runs OnClick when enabled
    TNotifyEvent OnClick;

    // For the layer and its tests; there is none until the menu has first opened.
    QAction* Action() const { return action_; }

protected:
    void NameChanged() override;

private:
    String caption_;
    bool enabled_ = true;
    QAction* action_ = nullptr;
    TPopupMenu* menu_ = nullptr;
    friend class TPopupMenu;
};

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;
    void Add(TMenuItem* item);
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const { return items_.at(index); }
    bool AutoPopup() const { return autoPopup_; }
    void SetAutoPopup(bool value) { autoPopup_ = value; }
    // Opens at screen position x, y.
    void Popup(int x, int y);

private:
    void EnsureMenu();
    void AddAction(TMenuItem* item);
    std::vector<TMenuItem*> items_;
    bool autoPopup_ = true;
    friend class TMenuItem;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
