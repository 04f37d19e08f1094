/*
 * Paints a label's text in its own colour with nothing filled behind it, by writing colour_ into
 * the widget's palette after each change.
 */
#include "ui/ColourLabel.h"

#include "ui/WinColour.h"

namespace qm::ui {

ColourLabel::ColourLabel(QWidget* parent) : QLabel(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    applyPalette();
}

void ColourLabel::setTextColour(uint32_t colourRef) {
    colour_ = colourRef;
    applyPalette();
    update();
}

void ColourLabel::setFontSize(int pointSize) {
    QFont f = font();
    f.setPointSize(pointSize);
    setFont(f);
    update();
}

// Edits a copy of the present palette, leaving the other roles as they were.
void ColourLabel::applyPalette() {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, fromColourRef(colour_));
    setPalette(p);
}

}  // namespace qm::ui
