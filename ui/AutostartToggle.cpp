/*
 * Passes the question and the change on to app/Autostart with the stored config folder and
 * executable path; the state is not cached here, so each enabled() asks anew.
 */
#include "ui/AutostartToggle.h"

#include <QMessageBox>
#include <cstring>

#include "app/Autostart.h"
#include "platform/ProcessPaths.h"

namespace qm::ui {

AutostartToggle::AutostartToggle()
    : AutostartToggle(platform::xdgConfigHome(), platform::executablePath()) {}

AutostartToggle::AutostartToggle(std::string configHome, std::string executable)
    : configHome_(std::move(configHome)), executable_(std::move(executable)) {}

bool AutostartToggle::enabled() const {
    return app::autostartEnabled(configHome_);
}

// A const method, as it changes the entry on disk and not this object. The error number
// setAutostart leaves is turned into the system's own message and shown behind the file's path.
bool AutostartToggle::set(bool on, QWidget* parent, const Text& text) const {
    int error = 0;
    if (app::setAutostart(configHome_, executable_, on, &error)) {
        return true;
    }
    const QString file = QString::fromStdString(app::autostartFile(configHome_));
    QMessageBox::warning(parent, QString(),
                         text("AUTOSTART_FAILED") + "\n\n" + file + ": " +
                             QString::fromLocal8Bit(std::strerror(error)));
    return false;
}

}  // namespace qm::ui
