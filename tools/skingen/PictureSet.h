// Rendering scenes into the picture files. A state picture is the scene moved
// one pixel up and left, because a skinned button shows the rectangle cut at
// (x - 1, y - 1) of its picture for a button placed at (x, y); the background
// picture is drawn unmoved. Together each button shows exactly the look drawn
// at its own rectangle.
#pragma once

#include <QImage>
#include <QString>
#include <functional>

namespace qm::tools {

using Scene = std::function<void(QPainter&)>;

enum class Placement { Background, StatePicture };

// At scale 2 the picture has twice the pixels each way (the "@2x" picture the
// program takes on a screen with more than one device pixel per pixel); the
// scene draws in the same coordinates.
QImage renderScene(int width, int height, Placement placement, const Scene& scene, int scale = 1);
// "main_normal.jpg" -> "main_normal@2x.jpg".
QString atTwiceThePixels(const QString& name);
// The window outline: white outside the rounded panel (cut away), dark inside.
QImage renderMask(int width, int height);

bool saveImage(const QImage& image, const QString& path);

}  // namespace qm::tools
