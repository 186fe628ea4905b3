// What the controls tell a screen reader (AT-SPI through Qt). Qt's own interfaces serve its
// widget classes (a button's caption and hint, a label's text, an entry field's text and the
// label that names it, a memo's text); the layer's plain widgets (forms, panels) get their
// role here. Nothing is asked, and nothing made, until a screen reader asks.

#include "vcl/Controls.h"
#include "vcl/Internal.h"
#include "vcl/StdCtrls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

// The interface of a control's own plain widget. The role is read whenever a screen reader
// asks, so that it is the one the window's unit states after the widget was made (a form's
// widget is made in its constructor; a screen reader already listening may ask at once).
class ControlAccessible : public QAccessibleWidget {
public:
    explicit ControlAccessible(QWidget* widget) : QAccessibleWidget(widget) {}
    QAccessible::Role role() const override;
    static QAccessibleInterface* Create(const QString& className, QObject* object);
};

namespace {

QAccessible::Role ToQRole(TAccessibleRole role) {
    switch (role) {
    case arFrame:
        return QAccessible::Window;
    case arDialog:
        return QAccessible::Dialog;
    case arLabel:
        return QAccessible::StaticText;
    case arDefault:
        break;
    }
    return QAccessible::Client;
}

void InstallFactory() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(&ControlAccessible::Create);
    }
}

} // namespace

// Qt asks the factories with the class names of the object's meta-objects, the most derived
// first: a control's widget of a Qt class (a button, an entry field) is Qt's before its plain
// "QWidget" comes up.
QAccessibleInterface* ControlAccessible::Create(const QString& className, QObject* object) {
    if (className != QLatin1String("QWidget"))
        return nullptr;
    const TControl* control = vcl::ControlOf(object);
    if (!control || control->widget_ != object) // an inner part: a form's client area
        return nullptr;
    return new ControlAccessible(static_cast<QWidget*>(object));
}

QAccessible::Role ControlAccessible::role() const {
    const TControl* control = vcl::ControlOf(object());
    TAccessibleRole role = control ? control->accessibleRole_ : arDefault;
    if (role == arDefault && widget()->isWindow())
        role = arFrame;
    return ToQRole(role);
}

void TControl::SetAccessibleName(const String& value) {
    if (Change(accessibleName_, value))
        ApplyAccessibleName();
}

void TControl::ApplyAccessible() {
    InstallFactory();
    ApplyAccessibleName();
    if (auto* win = dynamic_cast<TWinControl*>(this); win && win->focusLabel_)
        win->focusLabel_->ApplyFocusControl();
}

// An empty name leaves the widget's own; a widget never named is not touched.
void TControl::ApplyAccessibleName() {
    if (!widget_)
        return;
    const String name = accessibleName_.empty() ? DefaultAccessibleName() : accessibleName_;
    if (name.empty() && widget_->accessibleName().isEmpty())
        return;
    Live()->setAccessibleName(vcl::ToQ(name));
}

void TControl::AccessibleNameChanged() const {
    if (!widget_ || !QAccessible::isActive())
        return;
    QAccessibleEvent event(widget_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}
