#include "ui/AttachDialogs.h"

#include "ui/CQuillmapDlg.h"
#include "ui/CQuillmap_DlgProfile.h"
#include "ui/LightingPanelView.h"

namespace qm::ui {

void attachDialogs(CQuillmapDlg& window) {
    // One line per secondary window, in the order they were added.
    (void)window;
    attachLightingPanel(window);
    attachProfileWindows(window);
}

}  // namespace qm::ui
