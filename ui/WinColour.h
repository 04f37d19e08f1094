// Colours travel through the system as Windows colour values 0x00BBGGRR; the
// widgets need QColor.
#pragma once

#include <QColor>
#include <cstdint>

namespace qm::ui {

inline QColor fromColourRef(uint32_t bgr) {
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

inline uint32_t toColourRef(const QColor& c) {
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

}  // namespace qm::ui
