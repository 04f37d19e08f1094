/*
 * Wires the switching rules to the settings file, to a desktop backend and to the settle timer.
 * The constructor only connects signals; start() does the first load. reloadSettings is the hub:
 * it renews the file watch, passes changed rules to switcher_ and opens or closes the backend to
 * match the enabled flag. An open backend, a socket source with its notifier or the KWin one,
 * reports through windowInFront, and the timer's timeout goes back to the switcher.
 * backendProblem_ is shared state: it words the status and also holds back repeated attempts to
 * open.
 */
#include "ui/AutoSwitchService.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>

#include "platform/FileProblems.h"
#include "ui/KWinActiveWindow.h"

namespace qm::ui {

// switcher_ keeps to the member order of the header: the timer and its adapter are declared before
// it, so they exist when it is built and outlive it on destruction.
AutoSwitchService::AutoSwitchService(const platform::SettingsStore& store,
                                     autoswitch::SwitchTarget& target,
                                     autoswitch::BackendChoice backend, QString scriptFolder,
                                     QObject* parent)
    : QObject(parent),
      store_(store),
      backend_(std::move(backend)),
      scriptFolder_(std::move(scriptFolder)),
      target_(target),
      switcher_(target, settleTimerAdapter_, ::getpid(), autoswitch::procExecutableLookup()) {
    // One timeout per start. QTimer::start on a running timer begins the time again, so a new
    // start replaces the old wait.
    settleTimer_.setSingleShot(true);
    settleTimer_.setTimerType(Qt::PreciseTimer);
    connect(&settleTimer_, &QTimer::timeout, this, &AutoSwitchService::settleTimeElapsed);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this,
            &AutoSwitchService::reloadSettings);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &AutoSwitchService::reloadSettings);
}

AutoSwitchService::~AutoSwitchService() {
    closeBackend();
}

// Called once after construction; until then no path is watched and no backend is open.
void AutoSwitchService::start() {
    watchSettingsFile();
    reloadSettings();
    switcher_.switchConditionsChanged();
}

void AutoSwitchService::watchSettingsFile() {
    // Saves replace the file by renaming a new one over it, which a watch on
    // the file alone would lose: the folder is watched too. The folder is made
    // here when missing, as the first save would make it. Only then: changing
    // the mode of a watched folder is itself a change the watch reports, which
    // would bring us back here without end.
    const QFileInfo file(QString::fromStdString(store_.frameworkFilePath()));
    // Mode 0700 is set on a folder made here; an existing folder keeps its own mode.
    if (!QFileInfo::exists(file.absolutePath())) {
        QDir().mkpath(file.absolutePath());
        QFile::setPermissions(file.absolutePath(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    if (!watcher_.directories().contains(file.absolutePath())) {
        watcher_.addPath(file.absolutePath());
    }
    // QFileSystemWatcher drops a file that was removed or replaced by a rename, so the path is
    // added again on each reload. A file that does not exist yet is picked up through the folder's
    // watch once it appears.
    if (file.exists() && !watcher_.files().contains(file.absoluteFilePath())) {
        watcher_.addPath(file.absoluteFilePath());
    }
}

// Runs for every folder or file event, so one save may bring it here several times, and other
// files in the folder do too. It therefore compares with what the switcher holds and passes on
// real differences only.
void AutoSwitchService::reloadSettings() {
    watchSettingsFile();
    autoswitch::LoadedAutoSwitchSettings loaded = autoswitch::loadAutoSwitchSettings(store_);
    // The whole list is compared: the same warnings stay quiet, while one that was mended and
    // comes back is reported again.
    if (loaded.warnings != reportedWarnings_) {
        for (const std::string& warning : loaded.warnings) {
            platform::reportFileProblem(store_.frameworkFilePath() + ": " + warning);
        }
        reportedWarnings_ = loaded.warnings;
    }
    // Both values are taken before the move below, which leaves loaded.settings unspecified.
    const bool changed = !(loaded.settings == switcher_.settings());
    const bool enabled = loaded.settings.enabled;
    if (changed) {
        switcher_.setSettings(std::move(loaded.settings));
    }
    // A backend that failed to open is tried again with the next change only.
    if (enabled && !backendOpen() && (changed || backendProblem_.isEmpty())) {
        // Example: the first attempt failed and left a problem text. An unrelated file in the
        // folder changes: changed is false and the text is not empty, so nothing is tried. The
        // user then edits a rule: changed is true and the backend is opened again.
        openBackend();
    } else if (!enabled && backendOpen()) {
        closeBackend();
    }
    if (changed) {
        // Sent after the backend was opened or closed, so a listener that asks for backendStatus()
        // gets the new state.
        emit settingsChanged();
    }
    refreshPaused();
}

// Leaves either kwin_ or source_ set, or a text in backendProblem_ that says why not. The KWin
// branch needs no notifier, as its reports come over the session bus.
void AutoSwitchService::openBackend() {
    backendProblem_.clear();
    const auto handler = [this](const autoswitch::ActiveWindow& window) { windowInFront(window); };
    if (backend_.kind == autoswitch::BackendKind::KWin) {
        QString error;
        kwin_ =
            KWinActiveWindow::start(QDBusConnection::sessionBus(), scriptFolder_, handler, &error);
        backendProblem_ = error;
        return;
    }
    std::string error;
    source_ = autoswitch::openSocketSource(backend_, handler, &error);
    if (!source_) {
        backendProblem_ = QString::fromStdString(error);
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(source_->eventFd(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this,
            &AutoSwitchService::readBackendEvents);
    // The window already in front may be waiting in the source's buffer.
    readBackendEvents();
}

void AutoSwitchService::closeBackend() {
    // The notifier goes first: it watches a descriptor that belongs to the source.
    notifier_.reset();
    source_.reset();
    kwin_.reset();
}

// Also called directly, by openBackend and openWindows, so it must cope with having no source.
void AutoSwitchService::readBackendEvents() {
    if (!source_) {
        return;
    }
    source_->readEvents();
    // With both pointers dropped backendOpen() turns false, and the problem text keeps the next
    // reload from connecting again until the settings change.
    if (!source_->connected()) {
        backendProblem_ = QStringLiteral("the connection to the desktop ended");
        notifier_.reset();
        source_.reset();
    }
}

void AutoSwitchService::windowInFront(const autoswitch::ActiveWindow& window) {
    // Announced before the rules see it, so a window that matches no rule is reported too.
    emit activeWindowSeen(QString::fromStdString(window.describe()));
    switcher_.activeWindowChanged(window);
}

void AutoSwitchService::settleTimeElapsed() {
    switcher_.settleTimeElapsed();
    // This asks the switcher whether its decision is waiting; paused_ is this class's own broader
    // state and is not touched here.
    if (switcher_.paused()) {
        emit decisionHeld();
    }
}

void AutoSwitchService::switchConditionsChanged() {
    switcher_.switchConditionsChanged();
    refreshPaused();
}

void AutoSwitchService::refreshPaused() {
    // All four must hold. With the keyboard unplugged the result is false even while a dialog
    // blocks switching, because there is nothing to switch.
    const bool paused = switcher_.settings().enabled && backendOpen() &&
                        target_.keyboardPresent() && !target_.canSwitchAutomatically();
    // Only a change is signalled, so callers may refresh as often as they like.
    if (paused != paused_) {
        paused_ = paused;
        emit pausedChanged(paused);
    }
}

QString AutoSwitchService::backendStatus() const {
    const QString name = QString::fromStdString(backend_.name());
    if (backend_.kind == autoswitch::BackendKind::None) {
        return name + QStringLiteral(": ") + QString::fromStdString(backend_.reason);
    }
    return backendProblem_.isEmpty() ? name : name + QStringLiteral(": ") + backendProblem_;
}

bool AutoSwitchService::canListOpenWindows() const {
    switch (backend_.kind) {
        case autoswitch::BackendKind::X11:
        case autoswitch::BackendKind::Sway:
        case autoswitch::BackendKind::I3:
            return true;
        case autoswitch::BackendKind::KWin:
        case autoswitch::BackendKind::None:
            break;
    }
    return false;
}

std::vector<autoswitch::ActiveWindow> AutoSwitchService::openWindows() {
    if (!canListOpenWindows()) {
        return {};
    }
    if (!source_) {
        std::string error;
        // A connection for this one question: its handler ignores windows, so the rules are not
        // driven by it, and it closes on return. A failure gives an empty list and leaves
        // backendProblem_ alone.
        const std::unique_ptr<autoswitch::ActiveWindowSource> asked = autoswitch::openSocketSource(
            backend_, [](const autoswitch::ActiveWindow&) {}, &error);
        return asked ? asked->openWindows() : std::vector<autoswitch::ActiveWindow>{};
    }
    // Kept in a local, since the read that follows may find the connection ended and drop source_.
    // The read is needed because focus events that came in with the answer may already be in the
    // source's buffer, where the notifier on the descriptor would not see them.
    std::vector<autoswitch::ActiveWindow> windows = source_->openWindows();
    readBackendEvents();
    return windows;
}

}  // namespace qm::ui
