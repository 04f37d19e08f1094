/*
 * Draws a turning wheel of spokes whose picture depends on frame_ alone. It has no timer: whoever
 * shows it calls step(), or stepIfDue() from blocking work, and both share the sinceStep_ clock,
 * so a step by one delays the other.
 */
#include "ui/BusyIndicator.h"

#include <QPainter>
#include <cmath>

namespace qm::ui {

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void BusyIndicator::start() {
    running_ = true;
    frame_ = 0;
    steps_ = 0;
    sinceStep_.start();
    show();
    raise();
    // Painted at once, since the caller may block the event loop right after.
    repaint();
}

void BusyIndicator::stop() {
    running_ = false;
    hide();
}

void BusyIndicator::step() {
    frame_ = (frame_ + 1) % kFrames;
    ++steps_;
    sinceStep_.restart();
    update();
}

void BusyIndicator::stepIfDue() {
    // running_ is tested first, as the clock has no valid time before start(). A late call makes
    // one step, not one for each period missed.
    if (running_ && sinceStep_.elapsed() >= kStepMs) {
        step();
        repaint();
    }
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double radius = std::min(width(), height()) / 2.0 - 3.0;
    // Ten spokes; the one of the current frame is brightest and the others fade behind it.
    for (int i = 0; i < kFrames; ++i) {
        // How many steps ago the spoke was current. At frame 3, spoke 3 has age 0 and full
        // opacity, spoke 2 age 1 and 0.915, spoke 4 age 9 and 0.235. Adding kFrames keeps the
        // remainder from going negative.
        const int age = (frame_ - i + kFrames) % kFrames;
        QColor colour(0xff, 0x9a, 0x1f);
        colour.setAlphaF(1.0 - age * 0.085);
        p.setPen(QPen(colour, 2.6, Qt::SolidLine, Qt::RoundCap));
        // Spoke 0 points up; as y grows downwards, higher numbers follow clockwise.
        const double angle = i * 2.0 * M_PI / kFrames - M_PI / 2.0;
        const QPointF dir(std::cos(angle), std::sin(angle));
        p.drawLine(centre + dir * radius * 0.45, centre + dir * radius);
    }
}

}  // namespace qm::ui
