// Each secondary window (key dialog, lighting panel, profile manager, update
// dialog) attaches itself to the main window here: it connects to the main
// window's requests and installs its hooks. The program and the widget tests
// call attachDialogs once, right after constructing the main window.
#pragma once

namespace qm::ui {

class MainWindow;

void attachDialogs(MainWindow& window);

}  // namespace qm::ui
