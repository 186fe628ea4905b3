// A whole window repainted again and again, as the first paint of a full-screen window is:
// prints the milliseconds a frame takes from one paint to the next, over 40 frames after the
// first. Run with QT_XCB_NO_MITSHM set and without it to weigh the shared image against the
// connection for the largest paint the program makes (bench/full_repaint_bench.py).
//
//     full_repaint WIDTH HEIGHT

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {
constexpr int kFrames = 40;

class Repainted : public QWidget {
public:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Two blacks in turn: each frame changes every pixel.
        painter.fillRect(rect(), frames_ % 2 ? QColor(0, 0, 0) : QColor(1, 1, 1));
        if (frames_ == 0)
            clock_.start();
        if (frames_++ < kFrames) {
            QTimer::singleShot(0, this, [this] { repaint(); });
            return;
        }
        std::printf("{\"ms_per_frame\": %.3f, \"width\": %d, \"height\": %d}\n",
                    double(clock_.nsecsElapsed()) / 1e6 / kFrames, width(), height());
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, &QApplication::quit);
    }

private:
    int frames_ = 0;
    QElapsedTimer clock_;
};
} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    QApplication app(argc, argv);
    Repainted window;
    window.setAttribute(Qt::WA_OpaquePaintEvent);
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setGeometry(0, 0, width, height);
    window.show();
    return app.exec();
}
