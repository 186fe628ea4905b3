#pragma once
// A form's top-level Qt window: hands the window system's events to the form, and gives Enter
// and Escape to the form's default and cancel buttons.

#include <QPointer>
#include <QWidget>
#include <QWindow>

class TForm;

namespace vcl {

class FormWindow : public QWidget {
public:
    explicit FormWindow(TForm* form) : QWidget(nullptr, Qt::Window), form_(form) {}

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    TForm* form_;
    QPointer<QWindow> watched_; // the Qt window whose exposure is told to the form
};

} // namespace vcl
