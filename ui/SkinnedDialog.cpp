#include "ui/SkinnedDialog.h"

#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#include "platform/IniFile.h"
#include "ui/SkinButton.h"
#include "ui/SkinPictureFile.h"
#include "ui/SkinSurface.h"
#include "ui/WindowMask.h"

namespace qm::ui {

SkinnedDialog::SkinnedDialog(int resourceId, QWidget* parent, const QString& skinIni,
                             const QString& skinFolder)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      resourceId_(resourceId),
      skinIni_(skinIni),
      skinFolder_(skinFolder) {
    setAttribute(Qt::WA_NoSystemBackground);
}

QString SkinnedDialog::skinFile(const QString& name) const {
    return QDir(skinFolder_).filePath(name);
}

bool SkinnedDialog::initSkin() {
    const platform::IniFile ini(skinIni_.toStdString());
    const QString mainName = QString::fromStdString(ini.getString("SCREEN", "Main", ""));
    const QString maskName =
        QString::fromStdString(ini.getString("SCREEN", "Mask", mainName.toStdString()));
    QImage mask;
    if (mainName.isEmpty() || !loadSkinImage(skinFile(mainName), background_)) {
        skinError_ = skinFile(mainName);
        return false;
    }
    if (maskName.isEmpty() || !loadSkinImage(skinFile(maskName), mask)) {
        skinError_ = skinFile(maskName);
        return false;
    }
    setFixedSize(background_.size());
    setMask(regionFromMask(mask));
    return true;
}

bool SkinnedDialog::loadStatePictures(std::initializer_list<PictureFile> files) {
    for (const PictureFile& f : files) {
        if (!f.surface->load(skinFile(f.file), size())) {
            setSkinError(skinFile(f.file));
            return false;
        }
    }
    return true;
}

SkinButton* SkinnedDialog::addSkinButton(int id, const char* layoutKey,
                                         std::function<void(int)> onCommand) {
    auto* button = new SkinButton(this);
    button->setObjectName(layoutKey);
    connect(button, &QAbstractButton::clicked, this,
            [onCommand = std::move(onCommand), id] { onCommand(id); });
    skinButtons_[id] = button;
    return button;
}

SkinButton* SkinnedDialog::skinButton(int id) const {
    auto it = skinButtons_.find(id);
    return it != skinButtons_.end() ? it->second : nullptr;
}

void SkinnedDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, background_);
}

void SkinnedDialog::mousePressEvent(QMouseEvent* event) {
    // Dragging anywhere on the dialog's own surface moves it, as its title bar would.
    if (event->button() == Qt::LeftButton && windowHandle() != nullptr) {
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void exitForMissingSkin(const QString& what) {
    std::fprintf(stderr, "quillmap: cannot load the skin picture %s\n", qPrintable(what));
    std::exit(1);
}

}  // namespace qm::ui
