/*
 * Gives each test a fresh hidden form, 400 by 300, and an Application whose handler errors are
 * collected as text instead of being shown. Tests add controls with Make, which the form owns, and
 * call ShowForm when they need a window on screen. The setter lists pair a name with a closure
 * that writes a property's own value back, and ExpectNoEffect runs them and fails on whatever
 * reaches Qt or fires an event. The Application is shared by the tests, so TearDown has to undo
 * what SetUp hung on it.
 */
#pragma once
// A bare form on the offscreen platform for the component layer's own tests.

#include "vcl/Windows.h"
#include "vcl/testing/Testing.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class LayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->SetTitle("テスト");
        // The closure holds this fixture, while the Application lives on after the test, so
        // TearDown must clear it again. It goes last there, so an error reported while the forms
        // are destroyed still finds the list alive.
        Application->OnException = [this](TObject*, const std::exception& e) {
            errors.push_back(e.what());
        };
        form = new TForm(nullptr);
        form->SetName("TestForm");
        form->SetBounds(40, 30, 400, 300);
    }
    void TearDown() override {
        delete form;
        Application->DestroyForms();
        Application->OnException = nullptr;
    }

    void ShowForm() {
        form->Show();
        vcltest::ProcessEvents();
    }

    // The form is the owner whatever the parent is, so a control nested in a panel still belongs
    // to the form.
    template <class T> T* Make(TWinControl* parent, const char* name) {
        T* control = new T(form);
        control->SetName(name);
        control->SetParent(parent);
        return control;
    }

    // A setter given the value the property has: Qt changes nothing and no event fires.
    struct Same {
        const char* what;
        std::function<void()> set;
    };
    static void ExpectNoEffect(const std::vector<Same>& setters) {
        for (const Same& s : setters) {
            // A new watch and a new event count for each setter, so a failure names the one that
            // caused it and does not spill over into the next.
            vcltest::QtWatch qt;
            const long events = vcltest::EventCount();
            s.set();
            EXPECT_EQ(qt.Changes(), std::vector<String>{}) << s.what;
            EXPECT_EQ(vcltest::EventCount(), events) << s.what;
        }
    }

    // Setters shared by every control, each given the value the control has.
    static std::vector<Same> CommonSetters(TControl* c) {
        return {
            {"Left", [c] { c->SetLeft(c->Left()); }},
            {"Top", [c] { c->SetTop(c->Top()); }},
            {"Width", [c] { c->SetWidth(c->Width()); }},
            {"Height", [c] { c->SetHeight(c->Height()); }},
            {"Bounds", [c] { c->SetBounds(c->Left(), c->Top(), c->Width(), c->Height()); }},
            {"Visible", [c] { c->SetVisible(c->Visible()); }},
            {"Enabled", [c] { c->SetEnabled(c->Enabled()); }},
            {"Color", [c] { c->SetColor(c->Color()); }},
            {"Parent", [c] { c->SetParent(c->Parent()); }},
            {"ParentFont", [c] { c->SetParentFont(c->ParentFont()); }},
            {"Font.Height", [c] { c->Font()->SetHeight(c->Font()->Height()); }},
            {"Font.Size", [c] { c->Font()->SetSize(c->Font()->Size()); }},
            {"Font.Color", [c] { c->Font()->SetColor(c->Font()->Color()); }},
            {"Font.Style", [c] { c->Font()->SetStyle(c->Font()->Style()); }},
            {"Font.Name", [c] { c->Font()->SetName(c->Font()->Name()); }},
            {"Hint", [c] { c->SetHint(c->Hint()); }},
            {"ShowHint", [c] { c->SetShowHint(c->ShowHint()); }},
            {"Name", [c] { c->SetName(c->Name()); }},
        };
    }
    static std::vector<Same> WinSetters(TWinControl* c) {
        std::vector<Same> list = CommonSetters(c);
        list.push_back({"TabOrder", [c] { c->SetTabOrder(c->TabOrder()); }});
        list.push_back({"TabStop", [c] { c->SetTabStop(c->TabStop()); }});
        return list;
    }
    static std::vector<Same> Join(std::vector<Same> a, const std::vector<Same>& b) {
        // The first list comes in by value, so appending to it leaves the caller's list as it was.
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    TForm* form = nullptr;
    std::vector<String> errors;
};
