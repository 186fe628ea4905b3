/*
 * Ownership is a two-way link: a component enters its owner's list when constructed and leaves it
 * when destroyed, and an owner destroys what is still listed.
 */
#include "vcl/Classes.h"

#include <algorithm>

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {
    if (owner_)
        owner_->owned_.push_back(this);
}

TComponent::~TComponent() {
    DestroyComponents();
    if (owner_) {
        auto& list = owner_->owned_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void TComponent::DestroyComponents() {
    while (!owned_.empty()) {
        TComponent* component = owned_.back();
        owned_.pop_back();
        // Cleared first, so the destructor does not search the list being emptied here.
        component->owner_ = nullptr;
        delete component;
    }
}

void TComponent::SetName(const String& name) {
    if (name == name_)
        return;
    name_ = name;
    NameChanged();
}
