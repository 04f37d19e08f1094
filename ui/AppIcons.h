// The program's icons by resource number: 128 (the application, and the tray
// while no keyboard is present), 141 (keyboard present), 142 (the keyboard
// signals its tray event). Drawn, not loaded, so they exist even without skins.
#pragma once

#include <QIcon>

namespace qm::ui {

QIcon appIcon(int resource);

}  // namespace qm::ui
