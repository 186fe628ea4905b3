// Cost of typing into the lock window's entry field (its layout: a password field in 32-pixel
// text, typed text only) on Qt's offscreen platform, at several lengths of the text already in
// it. Two ways keys arrive: as a burst (key events faster than they are handled, the event
// loop turning only after the last), and paced (the loop turns after every key, as for a
// typist). Beside it the floor: a bare QLineEdit fed the same burst key by key, as every key
// reached Qt before. Prints one JSON line.
//
//   typing_burst_bench [KEYS]

#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/testing/Testing.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// The bare QLineEdit in password mode, every key inserted as it comes.
double QtFloorPerKey(int length, int keys) {
    QLineEdit edit;
    edit.setEchoMode(QLineEdit::Password);
    edit.setMaxLength(0x7FFFFFFE);
    edit.resize(257, 41);
    edit.setText(QString(length, QChar('x')));
    edit.show();
    QCoreApplication::processEvents();
    const auto t0 = Clock::now();
    for (int i = 0; i < keys; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(&edit, &press);
    }
    QCoreApplication::processEvents();
    return Seconds(t0) / keys;
}

} // namespace

int main(int argc, char** argv) {
    const int keys = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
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
    form->Show();
    vcltest::ProcessEvents();

    const String burst(size_t(keys), 'a');
    std::printf("{\"keys\": %d", keys);
    for (const int length : {0, 10000, 40000}) {
        // A burst: the keys, then the turn of the loop that shows them.
        edit->SetText(String(size_t(length), 'x'));
        vcltest::ProcessEvents();
        auto t0 = Clock::now();
        vcltest::SendKeys(edit, burst);
        const double sent = Seconds(t0);
        t0 = Clock::now();
        vcltest::ProcessEvents();
        const double shown = Seconds(t0);
        if (edit->Text().size() != size_t(length + keys)) {
            std::fprintf(stderr, "typing_burst_bench: keys were lost\n");
            return 1;
        }
        // Paced: one key, one turn of the loop.
        const int paced = std::min(keys, 200);
        t0 = Clock::now();
        for (int i = 0; i < paced; ++i)
            vcltest::TypeText(edit, "a");
        const double pacedPerKey = Seconds(t0) / paced;
        std::printf(", \"at_%d\": {\"burst_per_key_us\": %.2f, \"shown_after_last_key_ms\": %.2f, "
                    "\"paced_per_key_us\": %.1f}",
                    length, 1e6 * sent / keys, 1e3 * shown, 1e6 * pacedPerKey);
    }
    // The floor is slow by nature: a few hundred keys show its cost per key.
    for (const int length : {0, 10000, 40000})
        std::printf(", \"qt_floor_at_%d_per_key_us\": %.1f", length,
                    1e6 * QtFloorPerKey(length, 300));
    std::printf("}\n");
    delete form;
    return 0;
}
