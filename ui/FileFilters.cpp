/*
 * Builds file dialog filter strings by joining translated labels with fixed patterns, the entries
 * separated by ";;".
 */
#include "ui/FileFilters.h"

#include "app/Language.h"

namespace qm::ui {

namespace {

// A label that reads "Backups" with the pattern "*.json" gives "Backups (*.json)"; the pattern is
// inserted untranslated.
QString entry(const app::Language& language, const char* labelKey, const char* patterns) {
    return QString::fromStdString(language.text(labelKey)) + QStringLiteral(" (") +
           QLatin1String(patterns) + QLatin1Char(')');
}

}  // namespace

QString profileFileFilter(const app::Language& language) {
    return entry(language, "FILTER_PROFILE_FILES", "*.qmp") + QStringLiteral(";;") +
           entry(language, "FILTER_ALL_FILES", "*");
}

QString backupFileFilter(const app::Language& language) {
    return entry(language, "FILTER_BACKUP_FILES", "*.json") + QStringLiteral(";;") +
           entry(language, "FILTER_ALL_FILES", "*");
}

QString programFileFilter(const app::Language& language) {
    return entry(language, "FILTER_ALL_FILES", "*");
}

}  // namespace qm::ui
