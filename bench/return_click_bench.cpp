// Time of the return click under a screen lock: the program's six windows on Qt's offscreen
// platform, a password stored before the start, the away display brought up by its ticks,
// then Panel1Click timed as the click on the black panel runs it. Prints one JSON line.
//
//   return_click_bench [RUNS]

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
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A fresh settings folder, removed at the end.
struct FreshFolder {
    std::filesystem::path root;
    FreshFolder() {
        std::string pattern = std::filesystem::temp_directory_path() / "morivan-bench-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        root = pattern;
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
    }
    ~FreshFolder() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

// The stored form as the settings file holds it now.
String StoredPasswordNow() {
    SettingsFile ini = OpenSettings();
    return ReadStoredPassword(*ini);
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    FreshFolder folder;

    // A later start with a password stored: LockOn holds for the run.
    RecordFirstStartMarker();
    {
        SettingsFile ini = OpenSettings();
        ini->WriteString(kPasswordSection, kPasswordKey, PasswordStoredForm("ひみつpass1"));
    }

    Application->Initialize();
    Application->SetTitle("モリバン");
    CreateWindows();
    Form1->Show();
    Application->ProcessMessages();
    if (!LockOn) {
        std::fprintf(stderr, "return_click_bench: no screen lock at start\n");
        return 1;
    }

    // The check the click makes, timed in the same runs: the two figures share the machine's
    // state of the moment.
    const String stored = StoredPasswordNow();
    std::vector<double> times, checks;
    for (int i = 0; i <= runs; ++i) {
        // The away display as its ticks make it, the lock window cancelled if it is up.
        if (Form2->Visible())
            Form2->BitBtn2Click(Form2);
        for (int tick = 0; tick < 3; ++tick) {
            Form1->Timer1Timer(Form1->Timer1);
            Application->ProcessMessages();
        }
        if (Form1->Panel1->Color() != clBlack) {
            std::fprintf(stderr, "return_click_bench: the away display did not come up\n");
            return 1;
        }
        auto c0 = std::chrono::steady_clock::now();
        const bool passes = PasswordCheck(Form2->Edit1->Text(), stored);
        auto c1 = std::chrono::steady_clock::now();
        if (passes) {
            std::fprintf(stderr, "return_click_bench: an empty entry passed the check\n");
            return 1;
        }
        auto t0 = std::chrono::steady_clock::now();
        Form1->Panel1Click(Form1->Panel1);
        auto t1 = std::chrono::steady_clock::now();
        Application->ProcessMessages();
        if (!Form2->Visible() || Form1->Visible()) {
            std::fprintf(stderr, "return_click_bench: the click did not lock the screen\n");
            return 1;
        }
        if (i > 0) { // the first click pays for first use
            times.push_back(std::chrono::duration<double>(t1 - t0).count());
            checks.push_back(std::chrono::duration<double>(c1 - c0).count());
        }
    }
    std::printf("{\"runs\": %d, \"click_s\": %.6f, \"check_s\": %.6f, \"min_s\": %.6f}\n", runs,
                Median(times), Median(checks), *std::min_element(times.begin(), times.end()));
    Application->DestroyForms();
    return 0;
}
