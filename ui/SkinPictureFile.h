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
// Whether the file holds a picture Qt can decode, without decoding it.
bool skinPictureReadable(const QString& path);

}  // namespace qm::ui
