// What the controls tell a screen reader, read through Qt's accessibility interfaces as the
// AT-SPI bridge reads them: forms as frames or dialogs named by their caption or their own
// name, a panel's caption as its name, and an entry field named by the label whose
// FocusControl it is.

#include "vcl_fixture.h"

#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

#include <QAccessible>
#include <QWidget>

namespace {

QAccessibleInterface* Accessible(TControl* control) {
    return QAccessible::queryAccessibleInterface(control->Widget());
}

String Name(TControl* control) {
    return Accessible(control)->text(QAccessible::Name).toStdString();
}

QAccessible::Role Role(TControl* control) {
    return Accessible(control)->role();
}

// The accessibles that label control.
std::vector<QAccessibleInterface*> LabelsOf(TControl* control) {
    std::vector<QAccessibleInterface*> labels;
    for (const auto& [other, relation] : Accessible(control)->relations(QAccessible::Label))
        labels.push_back(other);
    return labels;
}

TEST_F(LayerTest, FormsAreFramesOrDialogsNamedByCaptionOrTheirOwnName) {
    struct Case {
        const char* caption;
        const char* accessibleName;
        TAccessibleRole role;
        QAccessible::Role wantRole;
        const char* wantName;
    } cases[] = {
        {"モリバン", "", arDefault, QAccessible::Window, "モリバン"},
        {"このソフトの紹介", "", arFrame, QAccessible::Window, "このソフトの紹介"},
        {"?お知らせ", "", arDialog, QAccessible::Dialog, "?お知らせ"},
        {"", "画面ロック", arDialog, QAccessible::Dialog, "画面ロック"},
    };
    for (const Case& c : cases) {
        auto* window = new TForm(nullptr);
        // Asked before the unit states its role and name: a form's widget is made at once.
        ASSERT_NE(Accessible(window), nullptr);
        window->SetCaption(c.caption);
        window->SetAccessibleName(c.accessibleName);
        window->SetAccessibleRole(c.role);
        EXPECT_EQ(Role(window), c.wantRole) << c.caption << c.accessibleName;
        EXPECT_EQ(Name(window), c.wantName) << c.caption << c.accessibleName;
        delete window;
    }
}

TEST_F(LayerTest, PanelIsNamedByItsCaptionAndReadsAsALabelWhereSaid) {
    TPanel* prompt = Make<TPanel>(form, "Panel2");
    prompt->SetCaption("行き先を選んでください");
    prompt->SetAccessibleRole(arLabel);
    TPanel* plain = Make<TPanel>(form, "Panel1");
    ShowForm();
    EXPECT_EQ(Name(prompt), "行き先を選んでください");
    EXPECT_EQ(Role(prompt), QAccessible::StaticText);
    EXPECT_EQ(Name(plain), "");
    EXPECT_EQ(Role(plain), QAccessible::Client) << "a plain container stays a filler";
    prompt->SetCaption("");
    EXPECT_EQ(Name(prompt), "");
    plain->SetCaption("案内");
    EXPECT_EQ(Name(plain), "案内");
    plain->SetAccessibleName("別名");
    EXPECT_EQ(Name(plain), "別名") << "a name of its own wins over the caption";
}

// Whether the label's widget is made before or after the field's, and whichever of the two
// is placed first, the field is named by the label and labelled by it.
TEST_F(LayerTest, EntryFieldIsNamedByTheLabelWhoseFocusControlItIs) {
    TLabel* before = Make<TLabel>(form, "Label1");
    before->SetCaption("パスワードをどうぞ");
    TEdit* first = Make<TEdit>(form, "Edit1");
    before->SetFocusControl(first);
    TEdit* second = Make<TEdit>(form, "Edit2");
    TLabel* after = Make<TLabel>(form, "Label2");
    after->SetCaption("現在のパスワードをどうぞ");
    after->SetFocusControl(second);
    EXPECT_FALSE(form->ControlsMade()) << "naming makes no widget before the window shows";
    ShowForm();

    EXPECT_EQ(Name(first), "パスワードをどうぞ");
    EXPECT_EQ(Name(second), "現在のパスワードをどうぞ");
    EXPECT_EQ(LabelsOf(first), std::vector<QAccessibleInterface*>{Accessible(before)});
    EXPECT_EQ(LabelsOf(second), std::vector<QAccessibleInterface*>{Accessible(after)});

    before->SetCaption("パスワードが不正です");
    EXPECT_EQ(Name(first), "パスワードが不正です") << "the name follows the caption";
    before->SetFocusControl(nullptr);
    EXPECT_EQ(Name(first), "");
    EXPECT_EQ(LabelsOf(first), std::vector<QAccessibleInterface*>{});
}

// A label naming a field still shows "&" as written (the toolkit would take it as a mnemonic
// mark, hide it and underline the next letter), and the field's name keeps it.
TEST_F(LayerTest, LabelNamingAFieldShowsAmpersandAsWritten) {
    TLabel* plain = Make<TLabel>(form, "Label1");
    plain->SetCaption("R&D室");
    TLabel* naming = Make<TLabel>(form, "Label2");
    naming->SetTop(40);
    naming->SetCaption("R&D室");
    TEdit* edit = Make<TEdit>(form, "Edit1");
    edit->SetTop(80);
    naming->SetFocusControl(edit);
    ShowForm();
    EXPECT_EQ(vcltest::DarkPixels(naming), vcltest::DarkPixels(plain));
    EXPECT_EQ(Name(edit), "R&D室");
}

TEST_F(LayerTest, FocusControlIsForgottenWhenEitherGoes) {
    TLabel* label = Make<TLabel>(form, "Label1");
    label->SetCaption("パスワードをどうぞ");
    TEdit* edit = Make<TEdit>(form, "Edit1");
    label->SetFocusControl(edit);
    ShowForm();
    delete edit;
    EXPECT_EQ(label->FocusControl(), nullptr);
    label->SetCaption("パスワードが不正です"); // no name change sent to a field that is gone
    TEdit* other = Make<TEdit>(form, "Edit2");
    label->SetFocusControl(other);
    delete label;
    EXPECT_EQ(Name(other), "");
    delete other; // nothing left that points at the label
}

TEST_F(LayerTest, AccessibleNameEqualValueCostsNothing) {
    TPanel* panel = Make<TPanel>(form, "Panel1");
    panel->SetCaption("行き先");
    TLabel* label = Make<TLabel>(form, "Label1");
    TEdit* edit = Make<TEdit>(form, "Edit1");
    label->SetFocusControl(edit);
    ShowForm();
    ExpectNoEffect({
        {"AccessibleName", [panel] { panel->SetAccessibleName(panel->AccessibleName()); }},
        {"FocusControl", [label] { label->SetFocusControl(label->FocusControl()); }},
    });
}

} // namespace
