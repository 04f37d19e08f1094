// The lighting panel's own pictures: whole BMPs shown by picture controls and
// the bitmap sliders, each the size of its control, on the panel's card colour.
#pragma once

#include <QString>

namespace qm::tools {

// Writes every panel BMP into the folder; false (with a message on stderr) when
// one cannot be written.
bool writePanelBitmaps(const QString& skinFolder);

// Arrow.jpg: the released and pressed looks of the two arrow buttons.
bool writeArrowSheet(const QString& skinFolder);

}  // namespace qm::tools
