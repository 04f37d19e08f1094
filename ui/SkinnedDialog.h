// The skinned dialog every window of the program derives from: a frameless
// window whose size and background come from a picture, whose outline comes from
// a mask picture (white pixels are cut out), and which the user moves by
// dragging anywhere on its own surface.
#pragma once

#include <QDialog>
#include <QImage>
#include <QRegion>
#include <QString>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>

namespace qm::app {
class SkinLayout;
}

namespace qm::ui {

class SkinButton;
class SkinSurface;

class SkinnedDialog : public QDialog {
    Q_OBJECT
  public:
    SkinnedDialog(int resourceId, QWidget* parent, const QString& skinIni,
                  const QString& skinFolder);

    int resourceId() const { return resourceId_; }
    const QString& skinIni() const { return skinIni_; }
    const QString& skinFolder() const { return skinFolder_; }
    QString skinFile(const QString& name) const;

    // Reads section SCREEN (Main: background picture, Mask: mask picture,
    // defaulting to Main), loads both, sizes the window and applies the shape.
    // False (with the failing file in skinError()) when a picture cannot be read.
    bool initSkin();
    const QString& skinError() const { return skinError_; }
    const QImage& background() const { return background_; }
    // The background picture goes while the window is hidden and is read
    // again before it shows; false (with the file in skinError()) when it
    // cannot be read any more.
    void releaseBackground() { background_ = QImage(); }
    bool reloadBackground();
    // The outline from the mask picture. It shapes the native window only: a
    // widget mask would make every child's repaint clip against it as well.
    const QRegion& windowShape() const { return shape_; }

    // The skinned push button with that control id, or null.
    SkinButton* skinButton(int id) const;

    // Moving the window by dragging its surface: the system move starts only
    // once the pointer has travelled kDragStartPixels with the left button
    // held, so a click without movement never leaves the window following the
    // pointer. Tests replace what starts the move.
    static constexpr int kDragStartPixels = 4;
    void setSystemMoveStarter(std::function<void()> starter) {
        startSystemMove_ = std::move(starter);
    }

  protected:
    void setSkinError(const QString& what) { skinError_ = what; }

    struct PictureFile {
        SkinSurface* surface;
        const char* file;
    };
    // Loads whole-window state pictures from the skin folder onto surfaces of
    // the window's size; false (with the file in skinError()) at the first one
    // that cannot be read.
    bool loadStatePictures(std::initializer_list<PictureFile> files);
    // A skinned push button with a control id, named by the skin key that places
    // it; a click calls onCommand(id).
    SkinButton* addSkinButton(int id, const char* layoutKey, std::function<void(int)> onCommand);
    struct SkinnedButton {
        int id;
        const char* layoutKey;
    };
    void addSkinButtons(std::initializer_list<SkinnedButton> buttons,
                        const std::function<void(int)>& onCommand);
    // Places every skinned button where the skin's key (its object name) says,
    // with its picture origin; a button the skin disables stays disabled, and
    // its property "skinEnabled" remembers what the skin allows.
    void placeSkinButtons(const app::SkinLayout& skin);
    // Places a list or field one pixel inside the well the skin draws for the key.
    void placeInsideWell(QWidget* widget, const app::SkinLayout& skin, const char* layoutKey);

    // The whole-window pictures of the skinned buttons' looks, by file name.
    struct ButtonLooks {
        const char* normal;
        const char* hovered;
        const char* pressed;
        const char* disabled;
    };
    // Loads the skin the first time and gives every skinned button its looks.
    // Each picture file is read once per process and shared by every window
    // that names it. False (with the file in skinError()) when one cannot be read.
    bool loadButtonLooks(const ButtonLooks& looks);
    const std::map<int, SkinButton*>& skinButtons() const { return skinButtons_; }

  public:
  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::function<void()> startSystemMove_;
    // Where the left button went down on the surface; none while no drag may start.
    std::optional<QPoint> dragFrom_;
    int resourceId_;
    QString skinIni_;
    QString skinFolder_;
    QString skinError_;
    QString backgroundFile_;
    QImage background_;
    QRegion shape_;
    std::map<int, SkinButton*> skinButtons_;
};

// A skin picture that cannot be loaded leaves the program without a face: it
// says which file on stderr and ends with exit code 1.
[[noreturn]] void exitForMissingSkin(const QString& what);

}  // namespace qm::ui
