#pragma once
// The windows that the notice menu reaches, created as the program creates them, on a fresh
// settings folder for every test.

#include "info/About.h"
#include "info/OkCancl1.h"
#include "info/Unit3.h"
#include "lock/Password.h"
#include "settings/Keys.h"
#include "settings/ScreenPassword.h"
#include "support/TempHome.h"
#include "vcl/testing/Testing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

class NoticeWindows : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::make_unique<TempHome>();
        Application->OnException = [this](TObject*, const std::exception& e) {
            errors.push_back(e.what());
        };
    }

    void TearDown() override {
        Application->DestroyForms();
        Application->OnException = nullptr;
        home_.reset();
    }

    // Stores "LOCK" as it stands (a verifier, or clear text as a hand-edited file holds it)
    // and creates the windows in the program's order.
    void Start(std::optional<String> lock = std::nullopt) {
        if (lock)
            OpenSettings()->WriteString(kPasswordSection, kPasswordKey, *lock);
        Application->CreateForm(OKBottomDlg);
        Application->CreateForm(AboutBox);
        Application->CreateForm(PasswordDlg);
        Application->CreateForm(Form3);
        vcltest::ProcessEvents();
    }

    // What the main window's "？" button does.
    static void OpenNoticeMenu() {
        OKBottomDlg->SetFormStyle(fsStayOnTop);
        OKBottomDlg->SetVisible(true);
        vcltest::ProcessEvents();
    }

    // Right click on "パスワード設定・編集" and choose an item, as the user does.
    static void ChooseFromNoticeMenu(TMenuItem* item) {
        if (!OKBottomDlg->Visible())
            OpenNoticeMenu();
        vcltest::RightClick(OKBottomDlg->BitBtn1);
        ASSERT_TRUE(vcltest::WaitUntil([] { return vcltest::OpenPopup() != nullptr; }));
        ASSERT_EQ(vcltest::OpenPopup(), OKBottomDlg->PopupMenu1);
        vcltest::ChooseItem(item);
        vcltest::ProcessEvents();
    }

    static String StoredLock() {
        return OpenSettings()->ReadString(kPasswordSection, kPasswordKey, "");
    }

    String SettingsFileBytes() const {
        std::ifstream in(home_->SettingsPath(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // Every write fails while XDG_CONFIG_HOME names a regular file (permissions would not
    // stop root).
    void MakeWritesFail() {
        const auto blocker = home_->Root() / "not-a-folder";
        std::ofstream(blocker) << "x";
        setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
    }
    void MakeWritesWork() { setenv("XDG_CONFIG_HOME", (home_->Root() / "config").c_str(), 1); }

    std::unique_ptr<TempHome> home_;
    std::vector<String> errors;
};
