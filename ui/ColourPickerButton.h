// The colour button of the lighting panel: shows its colour as a swatch; a click
// opens a palette of ten columns, an "automatic" entry and an "other" button
// that opens the standard colour dialog. colourPicked reports the user's choice
// (the automatic colour when that entry was picked).
#pragma once

#include <QColor>
#include <QPushButton>

class QFrame;

namespace qm::ui {

class ColourPickerButton : public QPushButton {
    Q_OBJECT
  public:
    explicit ColourPickerButton(int controlId, QWidget* parent = nullptr);

    int controlId() const { return controlId_; }
    QColor colour() const { return colour_; }
    void setColour(const QColor& colour);
    void setAutomaticColour(const QColor& colour) { automatic_ = colour; }
    // Captions of the pop-up's "automatic" entry and "other" button.
    void setTexts(const QString& automatic, const QString& other) {
        automaticText_ = automatic;
        otherText_ = other;
    }

    // The palette shown in the pop-up, row by row, ten per row.
    static const QVector<QColor>& palette();

    // Opens the pop-up (what a click does); returns it so tests can drive it.
    QFrame* openPalette();

  signals:
    void colourPicked(int controlId, const QColor& colour);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void pick(const QColor& colour);

    int controlId_;
    QString automaticText_;
    QString otherText_;
    QColor colour_{Qt::white};
    QColor automatic_{Qt::white};
};

}  // namespace qm::ui
