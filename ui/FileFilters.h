// The name filters of the file dialogs, in Qt's "Label (patterns);;..." form,
// labelled in the user's language.
#pragma once

#include <QString>

namespace qm::app {
class Language;
}

namespace qm::ui {

// Profile files first, then every file.
QString profileFileFilter(const app::Language& language);
// Complete backups (JSON) first, then every file.
QString backupFileFilter(const app::Language& language);
// Every file: Linux programs carry no fixed suffix, so the updater may be a
// script, an AppImage or a binary with any name.
QString programFileFilter(const app::Language& language);

}  // namespace qm::ui
