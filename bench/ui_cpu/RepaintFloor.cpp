// What Qt itself costs to repaint the lighting preview's keys at the
// preview's step, with none of quillmap's work: a window of the main window's
// size with one widget under the keys (masked to them, as the keyboard's own),
// whose keys are handed to Qt as one region every 50 ms. With --fill each key
// is filled with a new solid colour, as a plain Qt widget would; with
// --nothing nothing is drawn, which leaves what no painting code can remove:
// the timer, the event loop, the backing store and the trips to the display.
// scripts/measure-preview-cpu.sh runs both beside the program, so the
// preview's figure can be read against this machine's floor.
//
// usage: quillmap_repaint_floor --fill|--nothing SKIN_FOLDER
//        (SKIN_FOLDER: the Skins folder of a build)
#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <string>
#include <vector>

#include "app/SkinLayout.h"
#include "editing/KeyView.h"
#include "lighting/KeyButtons.h"

namespace {

class Keys : public QWidget {
  public:
    Keys(QWidget* parent, std::vector<QRect> keys, bool fill)
        : QWidget(parent), keys_(std::move(keys)), fill_(fill) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        QRegion covered;
        for (const QRect& k : keys_) {
            covered += k;
        }
        setGeometry(covered.boundingRect());
        for (QRect& k : keys_) {
            k.translate(-pos());
        }
        all_ = covered.translated(-pos());
        setMask(all_);
    }
    void step() {
        ++tick_;
        update(all_);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        if (!fill_) {
            return;
        }
        QPainter painter(this);
        for (size_t i = 0; i < keys_.size(); ++i) {
            if (event->region().intersects(keys_[i])) {
                painter.fillRect(keys_[i],
                                 QColor::fromHsv(int((tick_ * 7 + i * 3) % 360), 255, 200));
            }
        }
    }

  private:
    std::vector<QRect> keys_;
    QRegion all_;
    bool fill_;
    int tick_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::string mode = argc == 3 ? argv[1] : "";
    if (mode != "--fill" && mode != "--nothing") {
        std::fprintf(stderr, "usage: quillmap_repaint_floor --fill|--nothing SKIN_FOLDER\n");
        return 2;
    }
    const std::string folder = std::string(argv[2]) + "/";
    const qm::app::SkinLayout skin(folder + "Main.ini");
    std::vector<QRect> keys;
    for (int id : qm::lighting::kTintableButtons) {
        const auto target = qm::editing::keyViewTargetOf(id);
        if (!target) {
            continue;
        }
        const qm::app::ControlPlacement p =
            skin.skinnedButton(qm::editing::keyButtonSkinKey(*target));
        if (p.w > 1 && p.h > 1) {
            keys.emplace_back(p.x, p.y, p.w, p.h);
        }
    }
    // The window's own size: that of its picture.
    const QImage background(QString::fromStdString(folder + "main_bg.jpg"));
    if (keys.empty() || background.isNull()) {
        std::fprintf(stderr, "quillmap_repaint_floor: no keys or no main_bg.jpg in %s\n", argv[2]);
        return 1;
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("quillmap repaint floor"));
    window.setFixedSize(background.size());
    auto* faces = new Keys(&window, keys, mode == "--fill");
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, faces, &Keys::step);
    timer.start(50);
    window.show();
    return app.exec();
}
