// Paints the faces of the key buttons of the keyboard picture in one pass of
// one widget. A preview step changes about a hundred keys; painted one widget
// each, Qt's per-widget work (an event, a painter, clipping and region
// bookkeeping per key) cost more than the pixels. The buttons stay for focus,
// clicks, tooltips and screen readers, and hand their painting to this widget
// (SkinButton::setFaceHost); it lies beneath them, covers exactly their
// rectangles, and takes no mouse input.
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <vector>

namespace qm::ui {

class SkinButton;

class KeyFaces : public QWidget {
    Q_OBJECT
  public:
    // `background` is the window's picture, shown under a key whose pictures
    // do not cover it.
    KeyFaces(QWidget* parent, const QImage& background);

    // Takes over the painting of these buttons (siblings of this widget).
    void paintFor(const std::vector<SkinButton*>& buttons);
    // Follows the buttons' places: call after they were laid out.
    void fitToButtons();
    // A button's face changed: its rectangle is repainted soon.
    void faceChanged(const SkinButton& button);

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    const QImage& background_;
    std::vector<SkinButton*> buttons_;
    bool fitPending_ = false;
    // Which buttons changed since the last update (by slot), how many, and
    // every shown key's rectangle: a step that changes them all repaints
    // that region as it stands.
    std::vector<char> changed_;
    size_t changedCount_ = 0;
    size_t shownCount_ = 0;
    QRegion shownKeys_;
    void updateChanged();
};

}  // namespace qm::ui
