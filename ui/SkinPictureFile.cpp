/*
 * Reads picture files and decodes them into images and pixmaps. The loaders and the readability
 * check all go through readSkinPicture, so its size limit and its reports apply to them too. The
 * two ratio loaders try the @2x name first and go back to the plain name when that picture is
 * absent or does not decode.
 */
#include "ui/SkinPictureFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>

#include <string>

#include "platform/FileProblems.h"
#include "platform/RegularFile.h"

namespace qm::ui {

QByteArray readSkinPicture(const QString& path) {
    std::string bytes;
    const std::string file = path.toStdString();
    const platform::FileReadResult read =
        platform::readRegularFile(file, kSkinPictureLimit, &bytes);
    if (!read.ok()) {
        // A file that is merely absent is not reported here; the caller sees only the empty
        // result.
        if (!read.missing()) {
            platform::reportFileProblem(read.describe(file) + "; the skin picture is not used");
        }
        return {};
    }
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool loadSkinImage(const QString& path, QImage& image, const char* format) {
    const QByteArray bytes = readSkinPicture(path);
    return !bytes.isEmpty() && image.loadFromData(bytes, format);
}

bool loadSkinPixmap(const QString& path, QPixmap& pixmap, const char* format) {
    const QByteArray bytes = readSkinPicture(path);
    return !bytes.isEmpty() && pixmap.loadFromData(bytes, format);
}

qreal skinPixelRatio() {
    // Without an application object there is no screen to ask, so pictures are chosen for ratio 1.
    return qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
}

QString atTwiceThePixels(const QString& path) {
    const qsizetype dot = path.lastIndexOf('.');
    const qsizetype slash = path.lastIndexOf('/');
    // A dot before the last slash belongs to a folder: "skins.v2/main" has its dot at 5 and slash
    // at 8, so the suffix goes at the end. A bare name without a dot gives -1 for both and ends
    // the same way.
    return dot <= slash ? path + "@2x" : path.left(dot) + "@2x" + path.mid(dot);
}

bool loadSkinImageForRatio(const QString& path, QImage& image, qreal ratio) {
    // Scaled down from twice the pixels (1.25, 1.5) stays sharper than scaled up.
    if (ratio > 1.0 && QFileInfo::exists(atTwiceThePixels(path)) &&
        loadSkinImage(atTwiceThePixels(path), image)) {
        // Set after loading, since decoding replaces the whole image; an 800 pixel wide picture
        // then counts as 400.
        image.setDevicePixelRatio(2.0);
        return true;
    }
    return loadSkinImage(path, image);
}

bool loadSkinPixmapForRatio(const QString& path, QPixmap& pixmap, qreal ratio, const char* format) {
    if (ratio > 1.0 && QFileInfo::exists(atTwiceThePixels(path)) &&
        loadSkinPixmap(atTwiceThePixels(path), pixmap, format)) {
        pixmap.setDevicePixelRatio(2.0);
        return true;
    }
    return loadSkinPixmap(path, pixmap, format);
}

bool skinPictureReadable(const QString& path) {
    QByteArray bytes = readSkinPicture(path);
    if (bytes.isEmpty()) {
        return false;
    }
    // The buffer reads from bytes in place, so bytes must outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).canRead();
}

}  // namespace qm::ui
