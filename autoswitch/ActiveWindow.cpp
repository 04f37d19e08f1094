#include "autoswitch/ActiveWindow.h"

namespace qm::autoswitch {

// Joins the known parts with single spaces, as in "Foo/foo app_id bar pid 42"; if only one of
// class and instance is known, the slash still appears.
std::string ActiveWindow::describe() const {
    std::string text;
    if (!windowClass.empty() || !instance.empty()) {
        text = windowClass + "/" + instance;
    }
    if (!appId.empty()) {
        text += (text.empty() ? "" : " ") + std::string("app_id ") + appId;
    }
    if (pid > 0) {
        text += (text.empty() ? "" : " ") + std::string("pid ") + std::to_string(pid);
    }
    return text.empty() ? std::string("(unnamed window)") : text;
}

}  // namespace qm::autoswitch
