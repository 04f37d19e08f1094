#include "ui/WindowMask.h"

#include <QVector>

namespace qm::ui {

QRegion regionFromMask(const QImage& mask) {
    const QImage img = mask.convertToFormat(QImage::Format_RGB32);
    // Build the region from horizontal runs of non-white pixels, a batch of rows
    // at a time, so huge masks never build one enormous rectangle list at once.
    QRegion region;
    QVector<QRect> batch;
    batch.reserve(2000);
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        int x = 0;
        while (x < img.width()) {
            while (x < img.width() && (row[x] & 0xFFFFFF) == 0xFFFFFF) {
                ++x;
            }
            const int start = x;
            while (x < img.width() && (row[x] & 0xFFFFFF) != 0xFFFFFF) {
                ++x;
            }
            if (x > start) {
                batch.append(QRect(start, y, x - start, 1));
                if (batch.size() == 2000) {
                    QRegion part;
                    part.setRects(batch.constData(), int(batch.size()));
                    region += part;
                    batch.clear();
                }
            }
        }
    }
    if (!batch.isEmpty()) {
        QRegion part;
        part.setRects(batch.constData(), int(batch.size()));
        region += part;
    }
    return region;
}

}  // namespace qm::ui
