// Every public control of the six windows can be found by its design name, as the Qt object
// name of its widget under its own window, and what is found is that member's widget. The
// windows stay hidden, as after start, so the controls' widgets are made on demand.

#include "form1_fixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>

#include <functional>
#include <ostream>

namespace {

// One test case. The window and control are functions because the table is built before any test
// runs, when the windows don't exist yet; each call reads the window pointer as it is at that
// moment.
struct Named {
    const char* window;
    const char* name;
    std::function<TForm*()> form;
    std::function<TControl*()> control;
};

// GoogleTest prints the parameter of a failing case with this, as in "Form1.BitBtn1".
std::ostream& operator<<(std::ostream& os, const Named& n) {
    return os << n.window << "." << n.name;
}

// The member's own identifier is the name looked for.
#define CONTROL(window, member)                                                                    \
    Named {                                                                                        \
#window, #member, [] { return static_cast<TForm*>(window); },                              \
            [] { return static_cast<TControl*>(window->member); }       \
    }

// A control is covered only once it has a row here. Some names, such as Label1 and Memo1, occur in
// several windows, so a name is unique only together with its window.
const Named kControls[] = {
    CONTROL(Form1, BitBtn1),        CONTROL(Form1, BitBtn2),        CONTROL(Form1, BitBtn3),
    CONTROL(Form1, BitBtn4),        CONTROL(Form1, BitBtn5),        CONTROL(Form1, BitBtn6),
    CONTROL(Form1, BitBtn7),        CONTROL(Form1, BitBtn8),        CONTROL(Form1, BitBtn9),
    CONTROL(Form1, BitBtn10),       CONTROL(Form1, BitBtn12),       CONTROL(Form1, Label1),
    CONTROL(Form1, Memo1),          CONTROL(Form1, Panel1),         CONTROL(Form1, Panel2),
    CONTROL(OKBottomDlg, Bevel1),   CONTROL(OKBottomDlg, BitBtn1),  CONTROL(OKBottomDlg, BitBtn2),
    CONTROL(OKBottomDlg, BitBtn4),  CONTROL(AboutBox, Comments),    CONTROL(AboutBox, Copyright),
    CONTROL(AboutBox, Panel1),      CONTROL(AboutBox, ProductName), CONTROL(AboutBox, ProgramIcon),
    CONTROL(AboutBox, Version),     CONTROL(PasswordDlg, BitBtn1),  CONTROL(PasswordDlg, CancelBtn),
    CONTROL(PasswordDlg, Label1),   CONTROL(PasswordDlg, Memo1),    CONTROL(PasswordDlg, OKBtn),
    CONTROL(PasswordDlg, Password), CONTROL(Form2, BitBtn1),        CONTROL(Form2, BitBtn2),
    CONTROL(Form2, Edit1),          CONTROL(Form2, Label1),         CONTROL(Form2, Label2),
    CONTROL(Form3, Memo1),
};

#undef CONTROL

// GoogleTest allows only letters, digits and underscores in a case name and wants each one unique,
// hence "Form1_Label1" and not the dotted form.
String ParamName(const char* window, const char* name) {
    return String(window) + "_" + name;
}

// BoardFixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ControlNames : public BoardFixture, public ::testing::WithParamInterface<Named> {};

TEST_P(ControlNames, FoundUnderItsWindowIsTheMember) {
    const Named& n = GetParam();
    // Creates the windows without showing any, unlike Start(). The form and control functions may
    // be called only after this.
    CreateWindows();
    TForm* form = n.form();
    TControl* control = n.control();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(control, nullptr);
    // The hidden window is the premise of the test, so it is checked before a widget is asked for.
    ASSERT_FALSE(form->Visible());
    EXPECT_EQ(control->Name(), n.name);

    // Asking for the member's widget makes it (a hidden memo makes its editor only then).
    QWidget* widget = control->Widget();
    ASSERT_NE(widget, nullptr);
    QWidget* window = form->Widget();
    EXPECT_EQ(window->objectName().toStdString(), n.window);
    // The search goes through all levels, so controls inside panels are found too. It must come
    // after control->Widget(), which may be what creates the widget.
    const QList<QWidget*> found = window->findChildren<QWidget*>(QString::fromUtf8(n.name));
    ASSERT_EQ(found.size(), 1) << "one widget of that name in its window";
    EXPECT_EQ(found.front(), widget);
    // QWidget::window() gives the nearest top-level widget; a control that was a window itself
    // would return itself here, even with the right parent.
    EXPECT_EQ(found.front()->window(), window) << "on its own window, not a window of its own";
}

INSTANTIATE_TEST_SUITE_P(SixWindows, ControlNames, ::testing::ValuesIn(kControls),
                         [](const auto& info) {
                             return ParamName(info.param.window, info.param.name);
                         });

// The popup menus' items: their Qt actions carry the design name once the menu opens.
struct NamedItem {
    // As in Named, the pointers are fetched by functions at test time, after the windows have been
    // created.
    const char* window;
    const char* name;
    std::function<TForm*()> form;
    std::function<TControl*()> opener; // the control whose right click opens the menu
    std::function<TMenuItem*()> item;
};

std::ostream& operator<<(std::ostream& os, const NamedItem& n) {
    return os << n.window << "." << n.name;
}

// The opener is given as a member of the same window. The lambdas capture nothing, as the window
// pointers are globals.
#define ITEM(window, opener, member)                                                               \
    NamedItem {                                                                                    \
#window, #member, [] { return static_cast<TForm*>(window); },                              \
            [] { return static_cast<TControl*>(window->opener); }, [] { return window->member; }       \
    }

// Both OKBottomDlg items open from the same button, while each Form1 item has a button of its own.
const NamedItem kItems[] = {
    ITEM(Form1, BitBtn1, K1),   ITEM(Form1, BitBtn2, K2),       ITEM(Form1, BitBtn3, K3),
    ITEM(Form1, BitBtn4, K4),   ITEM(Form1, BitBtn5, K5),       ITEM(Form1, BitBtn6, K6),
    ITEM(Form1, BitBtn7, K7),   ITEM(Form1, BitBtn8, K8),       ITEM(Form1, BitBtn9, K9),
    ITEM(Form1, BitBtn10, K10), ITEM(OKBottomDlg, BitBtn1, K1), ITEM(OKBottomDlg, BitBtn1, K2),
};

#undef ITEM

class MenuItemNames : public BoardFixture, public ::testing::WithParamInterface<NamedItem> {};

// Unlike the control test, this one shows the window, because the menu is opened by a real right
// click.
TEST_P(MenuItemNames, FoundInTheOpenMenuIsTheMember) {
    const NamedItem& n = GetParam();
    CreateWindows();
    TForm* form = n.form();
    TMenuItem* item = n.item();
    ASSERT_NE(item, nullptr);
    // The item's own name is checked before the menu opens; the Qt action is looked at only
    // afterwards.
    EXPECT_EQ(item->Name(), n.name);
    form->Show();
    vcltest::ProcessEvents();
    vcltest::RightClick(n.opener());
    // The menu may open only after further events, so the test waits for it before asking Qt for
    // the active popup.
    ASSERT_TRUE(vcltest::WaitUntil([] { return vcltest::OpenPopup() != nullptr; }));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> found = menu->findChildren<QAction*>(QString::fromUtf8(n.name));
    ASSERT_EQ(found.size(), 1) << "one item of that name in the menu";
    EXPECT_EQ(found.front(), item->Action());
    // An action can be a child of the menu without being listed in it, so finding it by name is
    // not enough.
    EXPECT_TRUE(menu->actions().contains(found.front()));
    // Closes the popup before TearDown destroys the forms.
    menu->close();
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuItemNames, ::testing::ValuesIn(kItems), [](const auto& info) {
    return ParamName(info.param.window, info.param.name);
});

} // namespace
