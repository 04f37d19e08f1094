#include "ui/AttachDialogs.h"

#include "ui/KeyAssignmentDialog.h"
#include "ui/LightingPanelView.h"
#include "ui/MainWindow.h"
#include "ui/ProfileManagerDialog.h"

namespace qm::ui {

void attachDialogs(MainWindow& window) {
    // One line per secondary window, in the order they were added.
    (void)window;
    attachLightingPanel(window);
    attachProfileWindows(window);
    attachKeyDialog(window);
}

}  // namespace qm::ui
