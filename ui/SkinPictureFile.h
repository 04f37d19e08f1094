// Skin pictures are read like every other file of the program (see
// platform/RegularFile.h): a regular file, opened without blocking, of at most
// kSkinPictureLimit bytes; Qt decodes the bytes. A picture that is refused is
// reported and counts as missing, so the window says which skin file failed.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <cstdint>

namespace qm::ui {

// A full-screen 24-bit BMP is a few megabytes; the skin's pictures are far less.
inline constexpr uint64_t kSkinPictureLimit = 32u << 20;

// The file's bytes; empty when it is missing or refused.
QByteArray readSkinPicture(const QString& path);
bool loadSkinImage(const QString& path, QImage& image, const char* format = nullptr);
bool loadSkinPixmap(const QString& path, QPixmap& pixmap, const char* format = nullptr);
// Device pixels per window pixel that the skin's pictures are chosen for: the
// highest of the screens' (QT_SCALE_FACTOR, the desktop's scale).
qreal skinPixelRatio();
// "Skins/main_normal.jpg" -> "Skins/main_normal@2x.jpg": the same picture
// with twice the pixels each way.
QString atTwiceThePixels(const QString& path);
// Above ratio 1 the picture with twice the pixels, where the skin has it,
// marked with device pixel ratio 2 so it draws at the window's size; else the
// picture itself.
bool loadSkinImageForRatio(const QString& path, QImage& image, qreal ratio);
// The same for a picture kept as a pixmap (the lighting panel's BMPs).
bool loadSkinPixmapForRatio(const QString& path, QPixmap& pixmap, qreal ratio,
                            const char* format = nullptr);
// Whether the file holds a picture Qt can decode, without decoding it.
bool skinPictureReadable(const QString& path);

}  // namespace qm::ui
