// A small window of another application for the desktop tests: its Wayland
// app_id (and X11 WM_CLASS) is the name given as the only argument, so that
// automatic switching has something of a known name to find in front.
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

#include <cstdio>

namespace {

class PlainWindow : public QRasterWindow {
  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(0, 0), size()), Qt::darkCyan);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s APP_ID\n", argv[0]);
        return 2;
    }
    // Qt takes the app_id from the desktop file name, WM_CLASS from the
    // application name.
    QGuiApplication::setDesktopFileName(QString::fromLocal8Bit(argv[1]));
    QGuiApplication::setApplicationName(QString::fromLocal8Bit(argv[1]));
    QGuiApplication application(argc, argv);
    PlainWindow window;
    window.setTitle(QString::fromLocal8Bit(argv[1]));
    window.resize(200, 120);
    window.show();
    return application.exec();
}
