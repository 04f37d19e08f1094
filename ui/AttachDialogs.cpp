#include "ui/AttachDialogs.h"

#include "ui/CQuillmapDlg.h"
#include "ui/CQuillmap_DlgProfile.h"
#include "ui/LightingPanelView.h"
#include "ui/Quillmap_DlgComposite.h"

namespace qm::ui {

void attachDialogs(CQuillmapDlg& window) {
    // One line per secondary window, in the order they were added.
    (void)window;
    attachLightingPanel(window);
    attachProfileWindows(window);
    attachKeyDialog(window);
}

}  // namespace qm::ui
