/*
 * Colours a transparent label through its own palette: colour_ holds the value, and applyPalette
 * must run after each change to it.
 */
#include "ui/ColorStatic.h"

#include "ui/WinColor.h"

namespace qm::ui {

ColorStatic::ColorStatic(QWidget* parent) : QLabel(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    applyPalette();
}

void ColorStatic::setTextColour(uint32_t colorRef) {
    colour_ = colorRef;
    applyPalette();
    update();
}

void ColorStatic::setFontSize(int pointSize) {
    QFont f = font();
    f.setPointSize(pointSize);
    setFont(f);
    update();
}

void ColorStatic::applyPalette() {
    // Starts from the current palette, so roles other than the text colour keep their values.
    QPalette p = palette();
    p.setColor(QPalette::WindowText, fromColorRef(colour_));
    setPalette(p);
}

}  // namespace qm::ui
