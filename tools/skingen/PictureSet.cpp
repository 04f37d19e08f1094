/*
 * Turns a scene callback into an image and writes images to disk. renderScene prepares a painter
 * and hands it to the callback, renderMask draws the window outline without a scene, and saveImage
 * picks the encoder from the file name and reports failure through its return value.
 */
#include "PictureSet.h"

#include <QImageWriter>
#include <QPainter>
#include <cstdio>

#include "Theme.h"

namespace qm::tools {

QImage renderScene(int width, int height, Placement placement, const Scene& scene, int scale) {
    QImage image(width * scale, height * scale, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and a shifted scene leaves the last row and column
    // uncovered.
    image.fill(theme::kWindowBottom);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    if (placement == Placement::StatePicture) {
        // Applied after the scale, so the shift is one scene unit: two pixels at scale 2.
        p.translate(-1, -1);
    }
    scene(p);
    return image;
}

QString atTwiceThePixels(const QString& name) {
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? name + "@2x" : name.left(dot) + "@2x" + name.mid(dot);
}

QImage renderMask(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // No antialiasing: the region takes every pixel that is not exactly white.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x0b, 0x0c, 0x0f));
    p.drawRoundedRect(QRect(0, 0, width, height), 14, 14);
    return image;
}

bool saveImage(const QImage& image, const QString& path) {
    QImageWriter writer(path);
    if (path.endsWith(".jpg")) {
        writer.setFormat("jpeg");
        writer.setQuality(95);
    }
    if (!writer.write(image)) {
        std::fprintf(stderr, "skingen: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

}  // namespace qm::tools
