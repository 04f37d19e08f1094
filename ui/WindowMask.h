// The outline of a skinned window comes from a mask picture: every pixel that is
// exactly white is cut out, every other pixel belongs to the window.
#pragma once

#include <QImage>
#include <QRegion>

namespace qm::ui {

QRegion regionFromMask(const QImage& mask);

}  // namespace qm::ui
