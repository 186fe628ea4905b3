#pragma once
// Components: ownership and names.

#include "vcl/core/System.h"

#include <type_traits>
#include <vector>

// A component is owned by its owner and destroyed with it. Its Name is the design name,
// mirrored as the Qt objectName of its widget so that tests can find it.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const String& Name() const { return name_; }
    void SetName(const String& name);

protected:
    // Sets a property's field: false, with nothing changed, when it has the value already.
    template <class T> static bool Change(T& field, const std::type_identity_t<T>& value) {
        if (field == value)
            return false;
        field = value;
        return true;
    }
    virtual void NameChanged() {}
    // Destroys the owned components now, newest first (a derived destructor calls it while
    // the whole object is still alive).
    void DestroyComponents();

private:
    TComponent* owner_;
    String name_;
    std::vector<TComponent*> owned_;
};

// A list of text lines, as a memo's Lines.
class TStrings {
public:
    virtual ~TStrings() = default;
    virtual int Count() const = 0;
    // Line Index, or "" when there is no such line.
    virtual String Strings(int Index) const = 0;
    // Replaces the text of line Index, keeping what ends it; does nothing for a missing line.
    virtual void SetStrings(int Index, const String& S) = 0;
    // The whole text, lines joined by "\r\n" as the platform's memos give it.
    virtual String Text() const = 0;
    virtual void SetText(const String& S) = 0;
};
