// The colour label: a label painted transparently over the dialog's background picture in a
// colour of its own (white unless told otherwise).
#pragma once

#include <QLabel>
#include <cstdint>

namespace qm::ui {

class ColourLabel : public QLabel {
    Q_OBJECT
  public:
    explicit ColourLabel(QWidget* parent = nullptr);

    void setTextColour(uint32_t colourRef);
    uint32_t textColour() const { return colour_; }
    void setFontSize(int pointSize);

  private:
    void applyPalette();

    uint32_t colour_ = 0xFFFFFF;
};

}  // namespace qm::ui
