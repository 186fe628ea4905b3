#pragma once
// The program's six windows, created as the program start creates them, on a fresh settings
// folder for each test. Shared by the main window and lock window tests.

#include "board/Start.h"
#include "board/Unit1.h"
#include "info/About.h"
#include "info/OkCancl1.h"
#include "info/Unit3.h"
#include "lock/Password.h"
#include "lock/Unit2.h"
#include "settings/FirstStart.h"
#include "settings/Keys.h"
#include "settings/ScreenPassword.h"
#include "support/TempHome.h"
#include "vcl/Windows.h"
#include "vcl/core/CodePage932.h"
#include "vcl/core/IniFiles.h"
#include "vcl/testing/Testing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

class BoardFixture : public ::testing::Test {
public:
    void SetUp() override {
        home_ = std::make_unique<TempHome>();
        configHome_ = std::getenv("XDG_CONFIG_HOME");
        MoveX = MoveY = 0;
        LockOn = false;
        SaveFlag = 0;
        vcltest::ResetCursorDisplayCount();
        errors_.clear();
        Application->SetTitle("モリバン");
        Application->OnException = [this](TObject*, const std::exception& e) {
            errors_.push_back(e.what());
        };
    }

    void TearDown() override {
        Application->DestroyForms();
        Form1 = nullptr;
        OKBottomDlg = nullptr;
        AboutBox = nullptr;
        PasswordDlg = nullptr;
        Form2 = nullptr;
        Form3 = nullptr;
        Application->OnException = nullptr;
        RestoreWrites();
        home_.reset();
    }

    // The program start: the six windows in their order, then the main window shown as the
    // run loop shows it.
    void Start() {
        CreateWindows();
        Form1->SetVisible(true);
        vcltest::ProcessEvents();
    }

    // A later start: the first start has happened, the file holds what is given.
    static void StoreBeforeStart(const std::map<String, String>& destinations,
                                 const String& password = "") {
        RecordFirstStartMarker();
        Write(destinations);
        if (!password.empty())
            Write(kPasswordSection, kPasswordKey, password);
    }

    static void Write(const std::map<String, String>& mainKeys) {
        for (const auto& [key, value] : mainKeys)
            Write(kMainSection, key, value);
    }
    static void Write(const String& section, const String& key, const String& value) {
        TIniFile ini(kSettingsFileName);
        ini.WriteString(section, key, value);
    }
    static String Read(const String& section, const String& key) {
        TIniFile ini(kSettingsFileName);
        return ini.ReadString(section, key, "");
    }
    static String ReadMain(const String& key) { return Read(kMainSection, key); }

    // The settings file's bytes ("" when it is missing).
    String FileBytes() const {
        std::ifstream in(home_->SettingsPath(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool FileHasKey(const String& key) const {
        const String bytes = FileBytes();
        return bytes.rfind(key + "=", 0) == 0 || bytes.find("\n" + key + "=") != String::npos;
    }

    // Every write fails from now on: a component of the settings folder's path is a regular
    // file (the tests run as root, so permissions would not stop a write).
    void FailWrites() {
        const auto blocker = home_->Root() / "not-a-folder";
        std::ofstream(blocker) << "x";
        setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
    }
    void RestoreWrites() {
        if (!configHome_.empty())
            setenv("XDG_CONFIG_HOME", configHome_.c_str(), 1);
    }

    static std::vector<String> MemoLines() {
        std::vector<String> lines;
        for (int i = 0; i < Form1->Memo1->Lines()->Count(); ++i)
            lines.push_back(Form1->Memo1->Lines()->Strings(i));
        return lines;
    }

    // A point of Panel1 that no control covers, in the normal window and on the away display.
    static void ClickBackground() { vcltest::ClickAt(Form1->Panel1, 10, 260); }
    static void ClickBlack() {
        vcltest::ProcessEvents(); // the maximized window takes its new size
        vcltest::ClickAt(Form1->Panel1, 760, 560);
    }

    // A destination click, the first tick of the away display, and the click on the black.
    static void AwayAndBack(int slot) {
        vcltest::Click(Form1->SlotButton(slot));
        Form1->Timer1Timer(nullptr);
        vcltest::ProcessEvents();
        ClickBlack();
    }

    static void Edit(int slot) {
        TBitBtn* button = Form1->SlotButton(slot);
        vcltest::RightClick(button);
        TPopupMenu* menu = vcltest::OpenPopup();
        ASSERT_EQ(menu, button->PopupMenu());
        vcltest::ChooseItem(menu->Items(0));
    }

    std::unique_ptr<TempHome> home_;
    std::string configHome_;
    std::vector<String> errors_;
};

inline const char* const kWriteError = "MORIVAN.ini に書き込めません";
