// A slider that shows one whole picture per position (0..positions-1). It reports
// every change of position, whether by click, drag, wheel or key, with
// positionChanged: the stand-in for the slider notification 0x28D1.
#pragma once

#include <QPixmap>
#include <QVector>
#include <QWidget>

namespace qm::ui {

class BitmapSlider : public QWidget {
    Q_OBJECT
  public:
    explicit BitmapSlider(int controlId, QWidget* parent = nullptr);

    int controlId() const { return controlId_; }
    void setPictures(const QVector<QPixmap>& pictures);
    int positions() const { return int(pictures_.size()); }
    int position() const { return position_; }
    // Moves without notifying (redraw from the state).
    void setPosition(int position);

  signals:
    void positionChanged(int controlId, int position);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    int positionAt(int x) const;
    void userMove(int position);

    int controlId_;
    QVector<QPixmap> pictures_;
    int position_ = 0;
};

}  // namespace qm::ui
