// What a long entry costs the lock's entry field (its layout: a password field in 32-pixel text,
// typed text only, the caret blinking): for 0, 100,000 and 300,000 keys typed into it, the CPU
// the idle field takes afterwards, how much the process's memory grew, and how long OK takes
// (the check of the entry against a stored Argon2id verifier and the emptied field) against
// the check alone. Runs on the platform Qt is given (offscreen unless QT_QPA_PLATFORM says
// otherwise). Prints one JSON line.
//
//   long_entry_bench [IDLE_SECONDS]

#include "settings/ScreenPassword.h"
#include "vcl/Buttons.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/testing/Testing.h"

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The event loop asleep between events, as the program's is.
void Idle(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

long RssKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const double idle = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 5.0;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application->Initialize();

    auto* form = new TForm(nullptr);
    form->SetBounds(0, 0, 500, 340);
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetBounds(224, 224, 257, 41);
    edit->Font()->Set(kDefaultFontName, 32, 0, clBlack);
    edit->SetPasswordChar('*');
    edit->SetTypedOnly(true);
    auto* ok = new TBitBtn(form);
    ok->SetParent(form);
    ok->SetBounds(368, 272, 88, 33);
    const String verifier = PasswordStoredForm("ひみつpass1");
    bool passed = true;
    ok->OnClick = [&](TObject*) {
        passed = PasswordCheck(edit->Text(), verifier);
        edit->SetText("");
        form->SetActiveControl(edit); // as the lock window does: the caret blinks in it again
    };
    form->Show();
    form->SetActiveControl(edit);
    vcltest::ProcessEvents(200);

    // libsodium's set-up, the masks' glyphs and the first page faults, before any measure.
    vcltest::TypeText(edit, String(2000, 'a'));
    vcltest::Click(ok);
    std::printf("{\"idle_s\": %g", idle);
    for (const int keys : {0, 100000, 300000}) {
        vcltest::ProcessEvents(100);
        const long rssBefore = RssKiB();
        const String chunk(1000, 'a');
        const auto typing = Clock::now();
        for (int typed = 0; typed < keys; typed += 1000)
            vcltest::TypeText(edit, chunk); // a fast typist's bursts, the loop turning between
        const double typingS = Seconds(typing);
        vcltest::ProcessEvents(100);
        const long grownKiB = RssKiB() - rssBefore;

        const double cpu0 = CpuSeconds();
        Idle(idle); // the caret blinks meanwhile
        const double idleCpu = (CpuSeconds() - cpu0) / idle;

        auto t0 = Clock::now();
        vcltest::Click(ok);
        const double okS = Seconds(t0);
        t0 = Clock::now();
        PasswordCheck(String(size_t(keys), 'a'), verifier);
        const double checkS = Seconds(t0);
        if (passed || !edit->Text().empty()) {
            std::fprintf(stderr, "long_entry_bench: the wrong entry passed or stayed\n");
            return 1;
        }
        std::printf(", \"keys_%d\": {\"typing_s\": %.2f, \"idle_cpu_percent\": %.3f, "
                    "\"rss_growth_kib\": %ld, \"ok_ms\": %.1f, \"check_ms\": %.1f}",
                    keys, typingS, 100 * idleCpu, grownKiB, 1e3 * okS, 1e3 * checkS);
    }
    std::printf("}\n");
    delete form;
    return 0;
}
