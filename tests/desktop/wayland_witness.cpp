// Another program's window, for the tests of the hold: a plain Qt window that says on standard
// output each key and each click it gets ("key <text>", "click"), and "shown" once it is up.

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <cstdio>

namespace {

class Witness : public QWidget {
protected:
    void showEvent(QShowEvent*) override { Say("shown"); }
    void keyPressEvent(QKeyEvent* event) override {
        Say(("key " + event->text().toStdString()).c_str());
    }
    void mousePressEvent(QMouseEvent*) override { Say("click"); }

private:
    static void Say(const char* what) {
        std::printf("%s\n", what);
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Witness witness;
    witness.setWindowTitle(QStringLiteral("witness"));
    witness.resize(300, 200);
    witness.show();
    return app.exec();
}
