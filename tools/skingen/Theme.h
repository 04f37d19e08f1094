// The colours and the face of the skin: a dark, quiet surface with one warm
// accent. The accent follows the skinned buttons' text colours (over 0x0082FF,
// down 0x049BFF as Windows colour values), so drawn looks and program-drawn
// captions agree.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace qm::tools::theme {

inline const QColor kWindowTop{0x1c, 0x1f, 0x25};
inline const QColor kWindowBottom{0x13, 0x15, 0x19};
inline const QColor kTitleBar{0x0f, 0x11, 0x14};
inline const QColor kHairline{0x2a, 0x2e, 0x35};
inline const QColor kCard{0x17, 0x1a, 0x1f};
inline const QColor kCardBorder{0x29, 0x2d, 0x34};
inline const QColor kPlate{0x0b, 0x0c, 0x0f};
inline const QColor kPlateBorder{0x26, 0x2a, 0x31};
inline const QColor kWell{0x0e, 0x10, 0x13};
inline const QColor kWellBorder{0x32, 0x36, 0x3e};

inline const QColor kText{0xe8, 0xea, 0xed};
inline const QColor kTextDim{0x9a, 0xa0, 0xa9};
inline const QColor kTextDisabled{0x7f, 0x7f, 0x7f};
inline const QColor kAccent{0xff, 0x82, 0x00};      // "over" caption colour
inline const QColor kAccentDown{0xff, 0x9b, 0x04};  // "down" caption colour
inline const QColor kDanger{0xd0, 0x3a, 0x2f};

// The face used for every drawn text. DejaVu Sans ships with every Debian
// desktop (fonts-dejavu-core) and covers the arrow glyphs of the key caps.
inline const QString kFamily = QStringLiteral("DejaVu Sans");

inline QFont font(int pixelSize, bool bold = false) {
    QFont f(kFamily);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

}  // namespace qm::tools::theme
