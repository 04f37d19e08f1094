// Whole-window scenes: each paints a window with all its controls in one state.
// The state pictures, the backgrounds and the previews are all renders of these.
#pragma once

#include <QPainter>

#include "Layout.h"
#include "SkinPainter.h"

namespace qm::tools {

// Pages of the key dialog; MacroEdit is the macro page opened from the macro
// button, with the other tabs shut.
enum class KeyPage { Key, Macro, MacroEdit, Media, Function };

void paintMainScene(QPainter& p, State state);
void paintKeyDialogScene(QPainter& p, KeyPage page, State state);
// Profile manager, update dialog and About: a frame, a title, a note and controls.
void paintPlainDialogScene(QPainter& p, const Window& window, State state);

}  // namespace qm::tools
