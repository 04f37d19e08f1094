/*
 * Builds a frameless window from a background and a mask picture, hands shared state pictures to
 * its buttons and lets the user drag it by its surface. initSkin has to come before the state
 * pictures, because it fixes the window's size and their surfaces are made from size(). Buttons
 * are added before they are placed and given looks, since both steps walk skinButtons_ as it
 * stands at that moment. A picture load that fails returns false and leaves the path in
 * skinError_.
 */
#include "ui/SkinnedDialog.h"

#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/SkinLayout.h"
#include "platform/IniFile.h"
#include "ui/SkinButton.h"
#include "ui/SkinPictureFile.h"
#include "ui/SkinSurface.h"
#include "ui/WindowMask.h"

namespace qm::ui {

namespace {

// Gives the dialog's native window its outline each time it shows: the native
// window may be made anew (a change of window flags, a hide that released it).
class WindowShaper : public QObject {
  public:
    // The dialog is parent as well as watched object, so the filter is deleted with it.
    explicit WindowShaper(SkinnedDialog* dialog) : QObject(dialog), dialog_(dialog) {
        dialog->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == dialog_ && event->type() == QEvent::Show && dialog_->windowHandle() &&
            !dialog_->windowShape().isEmpty()) {
            dialog_->windowHandle()->setMask(dialog_->windowShape());
        }
        // Never consumes the event: the dialog still handles its own show.
        return false;
    }

  private:
    SkinnedDialog* dialog_;
};

}  // namespace

SkinnedDialog::SkinnedDialog(int resourceId, QWidget* parent, const QString& skinIni,
                             const QString& skinFolder)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      resourceId_(resourceId),
      skinIni_(skinIni),
      skinFolder_(skinFolder) {
    // Qt then does not clear the window before painting; paintEvent covers it with the background
    // picture.
    setAttribute(Qt::WA_NoSystemBackground);
    new WindowShaper(this);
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
    if (mainName.isEmpty() ||
        !loadSkinImageForRatio(skinFile(mainName), background_, skinPixelRatio())) {
        skinError_ = skinFile(mainName);
        return false;
    }
    // Read without the ratio, unlike the background: the outline is set in window pixels, so a
    // mask with twice the pixels would give a shape twice too large.
    if (maskName.isEmpty() || !loadSkinImage(skinFile(maskName), mask)) {
        skinError_ = skinFile(maskName);
        return false;
    }
    // Kept so that reloadBackground can read the picture again without going back to the ini file.
    backgroundFile_ = skinFile(mainName);
    // The window's size in its own pixels, whichever picture was taken.
    setFixedSize(background_.deviceIndependentSize().toSize());
    shape_ = regionFromMask(mask);
    // Before the first show there may be no native window yet; WindowShaper then applies shape_
    // when the dialog shows.
    if (windowHandle() != nullptr) {
        windowHandle()->setMask(shape_);
    }
    return true;
}

bool SkinnedDialog::reloadBackground() {
    // A background still held is kept, so calling this before every show costs no file read.
    if (!background_.isNull()) {
        return true;
    }
    if (!loadSkinImageForRatio(backgroundFile_, background_, skinPixelRatio())) {
        skinError_ = backgroundFile_;
        return false;
    }
    return true;
}

bool SkinnedDialog::loadStatePictures(std::initializer_list<PictureFile> files) {
    for (const PictureFile& f : files) {
        // Stops at the first failure; surfaces loaded before it keep their new pictures.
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
    // The object name doubles as the skin key that placeSkinButtons looks up, so renaming a button
    // breaks its placement.
    button->setObjectName(layoutKey);
    connect(button, &QAbstractButton::clicked, this,
            [onCommand = std::move(onCommand), id] { onCommand(id); });
    skinButtons_[id] = button;
    return button;
}

void SkinnedDialog::addSkinButtons(std::initializer_list<SkinnedButton> buttons,
                                   const std::function<void(int)>& onCommand) {
    for (const SkinnedButton& b : buttons) {
        // onCommand is copied for each button, because addSkinButton moves its own copy into the
        // click handler.
        addSkinButton(b.id, b.layoutKey, onCommand);
    }
}

void SkinnedDialog::placeSkinButtons(const app::SkinLayout& skin) {
    for (const auto& [id, button] : skinButtons_) {
        const app::ControlPlacement p = skin.skinnedButton(button->objectName().toStdString());
        button->setGeometry(p.x, p.y, p.w, p.h);
        button->setPictureOrigin(QPoint(p.pictureX, p.pictureY));
        button->setProperty("skinEnabled", p.enabled);
        button->setEnabled(p.enabled);
    }
}

void SkinnedDialog::placeInsideWell(QWidget* widget, const app::SkinLayout& skin,
                                    const char* layoutKey) {
    const app::ControlPlacement p = skin.plainControl(layoutKey);
    // A well at 10,20 of 100 x 50 gives a widget at 11,21 of 98 x 48. The lower bound of 1 keeps
    // the size positive when the skin gives 2 pixels or less.
    widget->setGeometry(p.x + 1, p.y + 1, std::max(p.w - 2, 1), std::max(p.h - 2, 1));
}

bool SkinnedDialog::loadButtonLooks(const ButtonLooks& looks) {
    // A null background means the skin is not loaded yet, and the surfaces below need the size
    // initSkin sets.
    if (background().isNull() && !initSkin()) {
        return false;
    }
    // Never freed: the pictures live as long as the process.
    static auto* loaded = new std::map<QString, SkinSurface>;
    auto surface = [&](const char* name) -> const SkinSurface* {
        const QString path = skinFile(name);
        // The buttons keep pointers into this map. std::map never moves its entries, so adding
        // pictures for another window leaves those pointers valid.
        auto [it, fresh] = loaded->try_emplace(path);
        if (fresh && !it->second.load(path, size())) {
            // The empty entry has to go, or the next call would find it, skip the load and hand
            // out a blank surface.
            loaded->erase(it);
            setSkinError(path);
            return nullptr;
        }
        return &it->second;
    };
    StateSurfaces surfaces;
    const std::pair<const SkinSurface**, const char*> files[] = {
        {&surfaces.normal, looks.normal},
        {&surfaces.over, looks.hovered},
        {&surfaces.down, looks.pressed},
        {&surfaces.disabled, looks.disabled}};
    // The looks are gathered in a local first, so a failure here leaves every button with the
    // surfaces it had.
    for (const auto& [look, name] : files) {
        *look = surface(name);
        if (*look == nullptr) {
            return false;
        }
    }
    for (const auto& [id, button] : skinButtons_) {
        button->setSurfaces(surfaces);
    }
    return true;
}

SkinButton* SkinnedDialog::skinButton(int id) const {
    auto it = skinButtons_.find(id);
    return it != skinButtons_.end() ? it->second : nullptr;
}

void SkinnedDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Filtered where the screen's ratio differs from the picture's.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(0, 0, background_);
}

void SkinnedDialog::mousePressEvent(QMouseEvent* event) {
    // Dragging anywhere on the dialog's own surface moves it, as its title bar
    // would; the move waits for the pointer to leave the press point.
    if (event->button() == Qt::LeftButton) {
        // Global coordinates, so the distance measured later does not depend on where the window
        // lies.
        dragFrom_ = event->globalPosition().toPoint();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void SkinnedDialog::mouseMoveEvent(QMouseEvent* event) {
    // The left button may have come up without a release reaching this window; the stale press
    // point is dropped so that a later move cannot start a drag from it.
    if (!dragFrom_ || !(event->buttons() & Qt::LeftButton)) {
        dragFrom_.reset();
        QDialog::mouseMoveEvent(event);
        return;
    }
    // The distance is the sum of both axes: 2 across and 1 down is 3 and still waits, 3 across and
    // 1 down is 4 and starts the move.
    if ((event->globalPosition().toPoint() - *dragFrom_).manhattanLength() < kDragStartPixels) {
        event->accept();
        return;
    }
    // Cleared before the move starts, so one press starts at most one move even if further move
    // events arrive.
    dragFrom_.reset();
    if (startSystemMove_) {
        startSystemMove_();
    } else if (windowHandle() != nullptr) {
        windowHandle()->startSystemMove();
    }
    event->accept();
}

void SkinnedDialog::mouseReleaseEvent(QMouseEvent* event) {
    // A release before the threshold ends the drag, leaving a plain click.
    dragFrom_.reset();
    QDialog::mouseReleaseEvent(event);
}

void exitForMissingSkin(const QString& what) {
    std::fprintf(stderr, "quillmap: cannot load the skin picture %s\n", qPrintable(what));
    // std::exit does not unwind the stack, so destructors of the callers' local objects do not
    // run.
    std::exit(1);
}

}  // namespace qm::ui
