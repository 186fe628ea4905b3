#pragma once
// Creating a form's controls from its layout values. The design name is always taken from the
// member that holds the component, so that a member and the name tests find it by cannot
// disagree: PLACE(Memo1, Panel1, 24, 32, 260, 60) in a form's constructor, CREATE(Timer1) for a
// component without a place on the screen.

#include "vcl/Controls.h"

#include <type_traits>

// Creates a component owned by owner into member and gives it its design name.
template <class T> T* CreateNamed(T*& member, TComponent* owner, const char* name) {
    member = new T(owner);
    member->SetName(name);
    return member;
}

// As CreateNamed, then puts the control on parent at its designed bounds.
template <class T>
T* PlaceNamed(T*& member, TComponent* owner, const char* name, TWinControl* parent, int left,
              int top, int width, int height) {
    CreateNamed(member, owner, name);
    member->SetParent(parent);
    member->SetBounds(left, top, width, height);
    return member;
}

// A member of a form together with its design name, for layout tables whose rows create
// controls alike.
template <class Form, class T> struct DesignMember {
    T* Form::*Member;
    const char* Name;

    T* Create(Form& form) const { return CreateNamed(form.*Member, &form, Name); }
    T* Place(Form& form, TWinControl* parent, int left, int top, int width, int height) const {
        return PlaceNamed(form.*Member, &form, Name, parent, left, top, width, height);
    }
};

#define CREATE(member) CreateNamed(member, this, #member)
#define PLACE(member, parent, left, top, width, height)                                            \
    PlaceNamed(member, this, #member, parent, left, top, width, height)
#define DESIGN_MEMBER(Form, member)                                                                \
    DesignMember<Form, std::remove_pointer_t<decltype(Form::member)>> {                            \
        &Form::member, #member                                                                     \
    }
