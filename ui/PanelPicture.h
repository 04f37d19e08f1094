// A picture control of the lighting panel (the switch, the direction, toggle,
// mode-17 colour and tool pictures): shows one whole bitmap at its top left
// and reports a left click inside it with its control id.
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

class QPainter;

namespace qm::ui {

// The ring a focused picture control shows: dark under the accent colour, so
// it shows on light and dark pictures alike.
void paintFocusRing(QPainter& painter, const QRect& rect);

class PanelPicture : public QWidget {
    Q_OBJECT
  public:
    explicit PanelPicture(int controlId, QWidget* parent = nullptr);

    int controlId() const { return controlId_; }
    // The picture and the name it was loaded from (what tests and logs read).
    void setPicture(const QPixmap& picture, const QString& name);
    const QString& pictureName() const { return name_; }
    const QPixmap& picture() const { return picture_; }

  signals:
    void clicked(int controlId);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    int controlId_;
    QPixmap picture_;
    QString name_;
    bool pressed_ = false;
};

}  // namespace qm::ui
