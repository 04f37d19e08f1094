#include "ui/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QThread>

#include "config/ConfigActions.h"
#include "config/KeyboardReadBack.h"
#include "device/AccessCheck.h"
#include "editing/KeyView.h"
#include "keys/KeyBlock.h"
#include "platform/ProcessLauncher.h"
#include "protocol/CommandSet.h"
#include "protocol/ResultCode.h"
#include "ui/AboutDialog.h"
#include "ui/AppIcons.h"
#include "ui/FileFilters.h"
#include "ui/MainWindowIds.h"
#include "ui/SkinPictureFile.h"
#include "ui/TrayIcon.h"

namespace qm::ui {

namespace {

// Main-window buttons placed from the skin: control id, layout key, caption key.
struct NamedButton {
    int id;
    const char* layoutKey;
};
constexpr NamedButton kNamedButtons[] = {
    {ids::kOk, "CONTROL_OK"},
    {ids::kCancel, "CONTROL_CANCEL"},
    {ids::kApply, "CONTROL2_APPLY"},
    {ids::kHelp, "CONTROL_HELP"},
    {ids::kClose, "CONTROL_CLOSE"},
    {ids::kMinimize, "CONTROL_MINIMIZE"},
    {ids::kMenuButton, "CONTROL_MENU"},
    {ids::kLink, "PELLIX_LINK"},
    {ids::kProfile1, "FUNC_PROFILE1"},
    {ids::kProfile2, "FUNC_PROFILE2"},
    {ids::kProfile3, "FUNC_PROFILE3"},
    {ids::kRestoreDefaults, "FUNC_DEFAULT"},
    {ids::kSwitch, "FUNC_SWITCH"},
    {ids::kMacroEdit, "FUNC_MACRO"},
    {ids::kProfileMenuButton, "FUNC_PROFILES"},
};

constexpr const char* kColour0Picture = "main_color0.jpg";
constexpr const char* kColour1Picture = "main_color1.jpg";

}  // namespace

MainWindow::MainWindow(MainContext& context)
    : SkinnedDialog(102, nullptr, QString::fromStdString(context.paths.mainSkinFile),
                    QString::fromStdString(context.paths.skinFolder)),
      ctx_(context),
      prompt_(this),
      poster_(this),
      deviceEvents_(poster_, *this),
      threads_(context.link, deviceEvents_, context.startHidden, context.threadTimeDivisor),
      lightingPort_(context.link),
      namedEvents_(context.eventPrefix) {
    setObjectName("main");
    createControls();
    tray_ = std::make_unique<TrayIcon>([this](const char* key) { return text(key); }, this);
    connect(tray_.get(), &TrayIcon::command, this, [this](int id) { command(id); });
    // A keyboard that refuses us is named in the tray tip while no keyboard is in use.
    tray_->setAccessCheck([this] {
        return device::checkKeyboardAccess(ctx_.backend) == device::KeyboardAccess::NoPermission;
    });

    session_ = std::make_unique<config::ConfigSession>(
        config::ConfigSession{ctx_.document, ctx_.link, prompt_,
                              [this](std::string_view key) { return textOf(key); }, *this,
                              [this] {
                                  app::prepareUserFolder(ctx_.paths, ctx_.userPaths);
                                  return ctx_.userPaths.profileFile;
                              }});

    lightingParams_ = std::make_unique<lighting::LightingParams>(lightingState_, lightingPort_,
                                                                 ctx_.userPaths.settingsFile);
    userLighting_ = std::make_unique<lighting::UserLighting>(*lightingParams_, lightingPort_,
                                                             ctx_.userPaths.userFolder,
                                                             ctx_.paths.colourTemplateFile());
    hues_ = std::make_unique<lighting::ClockHueSource>();
    preview_ = std::make_unique<lighting::PreviewEngine>(*hues_);
    panel_ = std::make_unique<lighting::LightingPanel>(
        *lightingParams_, *userLighting_, *preview_, *keyView_,
        [this](int mode) { return ctx_.language.mode(std::to_string(mode)); },
        [this] {
            return config::switchProfile(*session_, ctx_.link.currentProfile()) == config::kDone;
        });
}

MainWindow::~MainWindow() {
    stopThreads();
}

QString MainWindow::text(const char* key) const {
    return QString::fromStdString(ctx_.language.text(key));
}

std::string MainWindow::textOf(std::string_view key) const {
    return ctx_.language.text(key);
}

SkinButton* MainWindow::control(int id) const {
    auto it = controls_.find(id);
    if (it != controls_.end()) {
        return it->second;
    }
    return keyView_ ? keyView_->button(id) : nullptr;
}

void MainWindow::createControls() {
    busy_ = new BusyIndicator(this);
    busy_->setObjectName("busy");
    // Apply blocks the loop while it sends: every frame it exchanges on this
    // thread gives the indicator a chance to turn.
    ctx_.link.setFrameTap([this](bool, const uint8_t*, size_t) {
        if (QThread::currentThread() == thread()) {
            busy_->stepIfDue();
        }
    });
    keyView_ = std::make_unique<KeyViewButtons>(this, surfaces_);
    connect(keyView_.get(), &KeyViewButtons::clicked, this,
            [this](int id) { keyButtonClicked(id); });
    for (const NamedButton& b : kNamedButtons) {
        auto* button = new SkinButton(this);
        button->setObjectName(b.layoutKey);
        button->setSurfaces(
            {&surfaces_.normal, &surfaces_.over, &surfaces_.down, &surfaces_.disabled, nullptr});
        connect(button, &QAbstractButton::clicked, this, [this, id = b.id] { command(id); });
        controls_[b.id] = button;
    }
}

void MainWindow::layoutControls() {
    const app::SkinLayout skin(ctx_.paths.mainSkinFile);
    for (const NamedButton& b : kNamedButtons) {
        const app::ControlPlacement p = skin.skinnedButton(b.layoutKey);
        SkinButton* button = controls_[b.id];
        button->setGeometry(p.x, p.y, p.w, p.h);
        button->setPictureOrigin(QPoint(p.pictureX, p.pictureY));
        button->setEnabled(p.enabled);
    }
    keyView_->layout(skin);
    // The indicator sits just left of OK, vertically centred on it.
    const QRect ok = controls_[ids::kOk]->geometry();
    busy_->setGeometry(ok.left() - ok.height() - 8, ok.top(), ok.height(), ok.height());
    linkAddress_ = QString::fromStdString(skin.link());
    // Without an address the link button has nothing to open.
    controls_[ids::kLink]->setEnabled(controls_[ids::kLink]->isEnabled());
}

bool MainWindow::initDialog() {
    // 1. The skin: background, shape.
    if (!initSkin()) {
        return false;
    }
    // 2. Icons.
    setWindowIcon(appIcon(ids::kIconApp));
    // 3. Not initialised yet; nothing known of the active profile.
    deviceEvents_.setWindowInitialised(false);
    ctx_.link.setActiveProfileCache(-1);
    // 7. A blank document; nothing to apply.
    ctx_.document.installBlankMaster();
    setApplyEnabled(false);
    // 8. The state pictures of the main panel.
    if (!loadStatePictures({{&surfaces_.normal, "main_normal.jpg"},
                            {&surfaces_.over, "main_over.jpg"},
                            {&surfaces_.down, "main_down.jpg"},
                            {&surfaces_.disabled, "main_disable.jpg"}})) {
        return false;
    }
    // The colour-mode pictures are only checked now and decoded when colour mode
    // is first chosen: most runs never use them, and they cost 7 MB of memory.
    for (const char* file : {kColour0Picture, kColour1Picture}) {
        if (!skinPictureReadable(skinFile(file))) {
            setSkinError(skinFile(file));
            return false;
        }
    }
    // 9. Controls from the skin, their tooltips.
    layoutControls();
    // 10. Per-user folder, lighting panel and per-key lighting.
    app::prepareUserFolder(ctx_.paths, ctx_.userPaths);
    userLighting_->fillModeList();
    panel_->redraw();
    // 11. A tool window: no task-bar entry while it lives in the tray.
    setWindowFlag(Qt::Tool, true);
    setWindowTitle(text("MAIN_CAPTION"));
    // 12. The companion's events.
    namedEvents_.create();
    // 13. Function mode.
    panelMode_ = 0;
    labelSwitchButton();
    // 14. The tray icon.
    if (!tray_->add(text("KEYBOARD_TRAY_DESC"), ids::kIconApp)) {
        std::fprintf(stderr,
                     "quillmap: no system tray here; open the window with a second start "
                     "or with --open\n");
    }
    // 15. and 16. Initialisation done once the loop runs; texts now.
    poster_.post([this] { initialisationComplete(); });
    // 5. The device threads: listener first, then the monitor. They start after
    // the end of the initialisation was queued, so the keyboard's arrival (which
    // reads all of its memories) is handled after it rather than before.
    threads_.start();

    refreshTexts();
    // 17. The preview timer: first tick after 100 ms, then every 50 ms.
    previewFirstTick_ = true;
    startWindowTimer(ids::kTimerPreview, 100);
    return true;
}

void MainWindow::refreshTexts() {
    controls_[ids::kMinimize]->setTooltipText(text("MAIN_MINIMIZE_PROMPT"), true);
    controls_[ids::kMenuButton]->setTooltipText(text("MAIN_MENU_PROMPT"), true);
    controls_[ids::kClose]->setTooltipText(text("MAIN_CLOSE_PROMPT"), true);
    controls_[ids::kHelp]->setTooltipText(text("MAIN_HELP_PROMPT"), true);
    const struct {
        int id;
        const char* key;
        int size;
    } captions[] = {{ids::kProfile1, "PROFILE_1", 10},
                    {ids::kProfile2, "PROFILE_2", 10},
                    {ids::kProfile3, "PROFILE_3", 10},
                    {ids::kMacroEdit, "PROFILE_MACRO", 10},
                    {ids::kRestoreDefaults, "PROFILE_DEFAULT", 8},
                    {ids::kOk, "PROFILE_OK", 8},
                    {ids::kCancel, "PROFILE_CANCLE", 8},
                    {ids::kApply, "PROFILE_APPLY", 8}};
    for (const auto& c : captions) {
        SkinButton* b = controls_[c.id];
        b->setText(text(c.key));
        b->setCaptionStyle(c.size);
    }
    labelSwitchButton();
    refreshProfileButton();
    setWindowTitle(text("MAIN_CAPTION"));
    if (about_) {
        about_->refreshTexts();
    }
    for (const auto& refreshed : hooks_.textsRefreshed) {
        refreshed();
    }
}

void MainWindow::labelSwitchButton() {
    SkinButton* b = controls_[ids::kSwitch];
    b->setText(text(panelMode_ == 1 ? "MAIN_SWITCH_COLOR_TEXT" : "MAIN_SWITCH_FUNCTION_TEXT"));
    b->setCaptionStyle(10);
}

void MainWindow::initialisationComplete() {
    deviceEvents_.setWindowInitialised(true);
    hide();
}

void MainWindow::copyRequest(app::CopyCommand request) {
    switch (request) {
        case app::CopyCommand::Open:
            command(ids::kCmdOpen);
            break;
        case app::CopyCommand::Kill:
            command(ids::kCmdExit);
            break;
        case app::CopyCommand::None:
            break;
    }
}

// The keyboard's events are handled one at a time, in the order they happened:
// one that shows a message box holds the later ones back until it is done.
void MainWindow::keyboardArrived(const device::KeyboardArrival& arrival) {
    deviceWork_.run([this, arrival] {
        keyboardPresent_ = true;
        if (!arrival.factoryKeyMatrixRead) {
            prompt_.message(textOf("MAIN_DEFAULT_MATRIX_PROMPT"));
        }
        reloadActiveProfile();
    });
}

void MainWindow::keyboardRemoved() {
    deviceWork_.run([this] {
        keyboardPresent_ = false;
        deviceRemoved();
        hide();
    });
}

void MainWindow::openWindowOnArrival() {
    deviceWork_.run([this] { command(ids::kCmdOpen); });
}

void MainWindow::firstDeviceCheckDone() {}

void MainWindow::lightingChangedOnKeyboard() {
    startWindowTimer(ids::kTimerLighting, 0);
}

void MainWindow::keyboardReset() {
    startWindowTimer(ids::kTimerReset, 0);
}

void MainWindow::trayIconChanged(int resource) {
    deviceWork_.run([this, resource] { tray_->setIcon(resource); });
}

void MainWindow::startWindowTimer(int id, int ms) {
    QTimer*& timer = timers_[id];
    if (timer == nullptr) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, id] { timerFired(id); });
    }
    timer->start(ms);
}

int MainWindow::trayIconResource() const {
    return tray_->icon();
}

void MainWindow::openWindow() {
    if (keyboardPresent_) {
        // The application window style: a task-bar entry while it is shown.
        setWindowFlag(Qt::Tool, false);
        showNormal();
        raise();
        activateWindow();
    } else {
        // A keyboard that is there but refuses us gets its own explanation.
        std::string refused = device::noAccessExplanation(
            ctx_.backend, [this](std::string_view key) { return textOf(key); });
        prompt_.message(refused.empty() ? textOf("MAIN_NO_DEVICE_PROMPT") : refused);
    }
}

void MainWindow::openHelp() {
    platform::openWithDefaultApplication(ctx_.paths.helpPage());
}

void MainWindow::command(int id) {
    switch (id) {
        case ids::kCmdOpen:
            openWindow();
            break;
        case ids::kCmdAbout:
            if (!about_) {
                about_ = new AboutDialog([this](const char* key) { return text(key); },
                                         [this] { openHelp(); }, this);
            }
            about_->refreshTexts();
            about_->show();
            about_->raise();
            break;
        case ids::kCmdExit:
        case ids::kCmdMenuExit:
        case ids::kClose:
            exitPath();
            break;
        case ids::kMinimize:
            showMinimized();
            break;
        case ids::kHelp:
            openHelp();
            break;
        case ids::kLink:
            if (!linkAddress_.isEmpty()) {
                platform::openWithDefaultApplication(linkAddress_.toStdString());
            }
            break;
        case ids::kCmdRestore:
            restoreFromFile();
            break;
        case ids::kCmdBackup:
            backup();
            break;
        case ids::kProfileMenuButton:
            if (hooks_.openProfileManager) {
                hooks_.openProfileManager();
            }
            break;
        case ids::kMacroEdit:
            if (hooks_.openKeyDialog) {
                hooks_.openKeyDialog(ids::kMacroEdit);
            }
            break;
        case ids::kCmdUpdate:
            if (hooks_.openUpdateDialog) {
                hooks_.openUpdateDialog();
            }
            break;
        case ids::kMenuButton: {
            QMenu menu(this);
            const struct {
                int id;
                const char* key;
            } items[] = {{ids::kCmdRestore, "MENU_1"},
                         {ids::kCmdBackup, "MENU_2"},
                         {ids::kCmdAbout, "MENU_3"},
                         {ids::kCmdUpdate, "MENU_5"},
                         {ids::kCmdMenuExit, "MENU_4"}};
            for (const auto& item : items) {
                menu.addAction(text(item.key), this, [this, cmd = item.id] { command(cmd); });
            }
            menu.exec(QCursor::pos());
            break;
        }
        case ids::kProfile1:
        case ids::kProfile2:
        case ids::kProfile3:
            profileClicked(id - ids::kProfile1);
            break;
        case ids::kSwitch:
            switchPanelMode();
            break;
        case ids::kApply:
            apply();
            break;
        case ids::kTest:
            protocol::cmdTest(ctx_.link);
            break;
        case ids::kRestoreDefaults:
            config::restoreDefaultsAction(*session_);
            break;
        case ids::kOk:
            accept();
            break;
        case ids::kCancel:
            reject();
            break;
        default:
            if (id >= ids::kCmdDefaultProfile && id <= 9200) {
                // 9000 stays the default profile 0; the others name profile id - 9001,
                // and one the keyboard does not have means 0, as switchProfile takes it.
                // Switched as the profile buttons switch, so they and the lighting follow.
                const int index = id == ids::kCmdDefaultProfile ? 0 : id - 9001;
                profileClicked(index < 3 ? index : 0);
            }
            break;
    }
}

void MainWindow::reloadActiveProfile() {
    app::prepareUserFolder(ctx_.paths, ctx_.userPaths);
    config::reloadFromKeyboard(*session_, false);
    updateProfileButtons();
    panel_->readAndRedraw(true);
    lightingChanged();
}

void MainWindow::updateProfileButtons() {
    const int active = protocol::getActiveProfile(ctx_.link);
    if (active < 0 || active > 2) {
        return;
    }
    lightingParams_->setCurrentProfile(active);
    ctx_.link.setCurrentProfile(active);
    for (int p = 0; p < 3; ++p) {
        controls_[ids::kProfile1 + p]->setSelectionPair(&surfaces_.normal, &surfaces_.down, true,
                                                        p == active);
    }
    refreshProfileButton();
}

void MainWindow::profileClicked(int profile) {
    lightingParams_->setCurrentProfile(profile);
    ctx_.link.setCurrentProfile(profile);
    panel_->profileSwitched(profile);
    lightingChanged();
    if (protocol::getActiveProfile(ctx_.link) == profile) {
        return;
    }
    if (config::switchProfile(*session_, profile) != config::kDone) {
        return;
    }
    for (int p = 0; p < 3; ++p) {
        controls_[ids::kProfile1 + p]->setSelectionPair(&surfaces_.normal, &surfaces_.down, true,
                                                        p == profile);
    }
    panelMode_ = 0;
    labelSwitchButton();
    std::lock_guard lock(ctx_.document.masterLock());
    keyView_->setColourMode(false, ctx_.document.master(), profile);
    keyView_->refresh(ctx_.document.master(), profile, session_->text);
}

void MainWindow::keyButtonClicked(int controlId) {
    const auto target = editing::keyViewTargetOf(controlId);
    // While the lighting panel is on, key buttons paint (mode 20); G keys go on.
    if (panel_->state().panelActive && (!target || target->kind == editing::KeyViewTarget::Key)) {
        panel_->keyClicked(controlId);
        return;
    }
    if (!target) {
        return;
    }
    const int profile = ctx_.link.currentProfile();
    if (panelMode_ == 1) {
        std::lock_guard lock(ctx_.document.masterLock());
        config::MasterCopy& master = ctx_.document.master();
        if (!master.keyBlock) {
            return;
        }
        const int markSlot = editing::selectionMarkSlot(*target);
        keys::KeyEntry entry = master.keyBlock->entry(profile, markSlot);
        entry.selection = entry.selection != 0 ? 0 : 1;
        master.keyBlock->setEntry(profile, markSlot, entry);
        keyView_->setColourMode(true, master, profile);
        setApplyEnabled(true);
        return;
    }
    if (hooks_.openKeyDialog) {
        hooks_.openKeyDialog(controlId);
    }
}

void MainWindow::switchPanelMode() {
    panelMode_ = panelMode_ == 0 ? 1 : 0;
    if (panelMode_ == 1 && surfaces_.colour0.isNull()) {
        surfaces_.colour0.load(skinFile(kColour0Picture), size());
        surfaces_.colour1.load(skinFile(kColour1Picture), size());
    }
    labelSwitchButton();
    std::lock_guard lock(ctx_.document.masterLock());
    keyView_->setColourMode(panelMode_ == 1, ctx_.document.master(), ctx_.link.currentProfile());
}

void MainWindow::apply() {
    config::applyAction(*session_);
}

void MainWindow::deviceRemoved() {
    closeSecondaryDialogs();
    setFocus();
}

void MainWindow::closeSecondaryDialogs() {
    if (about_) {
        about_->hide();
    }
    for (const auto& close : hooks_.closeOnRemoval) {
        close();
    }
}

void MainWindow::timerFired(int id) {
    switch (id) {
        case ids::kTimerPreview:
            if (previewFirstTick_) {
                previewFirstTick_ = false;
                timers_[id]->start(50);
            }
            // A hidden or minimised window shows nothing: the timer sleeps until
            // the window shows again, so the tray costs no wake-ups.
            if (!isVisible() || isMinimized()) {
                timers_[id]->stop();
                return;
            }
            if (inPreview_) {
                return;
            }
            inPreview_ = true;
            panel_->previewTick();
            inPreview_ = false;
            break;
        case ids::kTimerLighting:
            timers_[id]->stop();
            deviceWork_.run([this] {
                panel_->readAndRedraw(false);
                lightingChanged();
            });
            break;
        case ids::kTimerReset: {
            timers_[id]->stop();
            deviceWork_.run([this] {
                for (int p = 0; p < 3; ++p) {
                    config::clearProfileKeys(*session_, p);
                }
                protocol::DeviceInfoBlock info{};
                int active = ctx_.link.currentProfile();
                if (protocol::cmdReadInfo(ctx_.link, info) == protocol::kResultOk) {
                    active = info.bytes[wire::kInfoActiveProfile];
                }
                panel_->keyboardReset(active);
                updateProfileButtons();
                lightingChanged();
            });
            break;
        }
        case ids::kTimerBusy:
            busy_->step();
            break;
        default:
            break;
    }
}

void MainWindow::exitPath() {
    if (exited_) {
        return;
    }
    exited_ = true;
    deviceWork_.clear();
    hide();
    closeSecondaryDialogs();
    namedEvents_.close();
    tray_->remove();
    setApplyEnabled(false);
    for (auto& [id, timer] : timers_) {
        timer->stop();
    }
    stopThreads();
    {
        std::scoped_lock locks(ctx_.document.masterLock(), ctx_.document.workingLock());
        ctx_.document.releaseWorkingCopy();
    }
    emit exitRequested(0);
}

void MainWindow::stopThreads() {
    if (threadsStopped_) {
        return;
    }
    threadsStopped_ = true;
    // Nothing the threads report is taken any more, and a thread waiting for an
    // answer from a message box gets No at once: neither waits for this thread,
    // so they are simply joined.
    deviceEvents_.close();
    prompt_.shutDown();
    threads_.stop();
}

// --- keys::ConfigWindow

void MainWindow::refreshKeyView(int profile) {
    std::lock_guard lock(ctx_.document.masterLock());
    keyView_->refresh(ctx_.document.master(), profile, session_->text);
    if (panelMode_ == 1) {
        keyView_->setColourMode(true, ctx_.document.master(), profile);
    }
}

bool MainWindow::applyEnabled() const {
    return applyEnabled_;
}

void MainWindow::setApplyEnabled(bool enabled) {
    applyEnabled_ = enabled;
    if (auto it = controls_.find(ids::kApply); it != controls_.end()) {
        it->second->setEnabled(enabled);
    }
}

void MainWindow::showBusyIndicator() {
    busy_->start();
    startWindowTimer(ids::kTimerBusy, BusyIndicator::kStepMs);
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

void MainWindow::hideBusyIndicator() {
    if (auto it = timers_.find(ids::kTimerBusy); it != timers_.end()) {
        it->second->stop();
    }
    busy_->stop();
    QApplication::restoreOverrideCursor();
}

bool MainWindow::keyDialogOpen() const {
    return hooks_.keyDialogOpen && hooks_.keyDialogOpen();
}

bool MainWindow::profileManagerHasUnappliedChanges() const {
    return hooks_.profileManagerHasUnappliedChanges && hooks_.profileManagerHasUnappliedChanges();
}

void MainWindow::sendApplyCommand() {
    command(ids::kApply);
}

void MainWindow::profileManagerSelect(int index) {
    if (hooks_.profileManagerSelect) {
        hooks_.profileManagerSelect(index);
    }
}

void MainWindow::refreshProfileButton() {
    if (hooks_.refreshProfileButton) {
        hooks_.refreshProfileButton();
    }
}

void MainWindow::lightingChanged() {
    if (hooks_.lightingChanged) {
        hooks_.lightingChanged();
    }
}

void MainWindow::restoreFromFile() {
    const QString folder = QString::fromStdString(ctx_.userPaths.userFolder);
    const QString path =
        QFileDialog::getOpenFileName(this, QString(), folder, profileFileFilter(ctx_.language));
    if (!path.isEmpty()) {
        config::restoreFromFile(*session_, path.toStdString());
    }
}

void MainWindow::backup() {
    const QString folder = QString::fromStdString(ctx_.userPaths.userFolder);
    QString path = QFileDialog::getSaveFileName(this, QString(), folder + "/backup.qmp",
                                                profileFileFilter(ctx_.language));
    if (path.isEmpty()) {
        return;
    }
    if (QFileInfo(path).suffix().isEmpty()) {
        path += ".qmp";
    }
    config::backupToFile(*session_, path.toStdString());
}

void MainWindow::resetProfileLighting(int profile) {
    panel_->restoreDefaults(profile);
    lightingChanged();
}

void MainWindow::selectFirstProfile() {
    profileClicked(0);
}

// --- framework overrides

void MainWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            event->accept();  // swallowed: neither applies nor hides
            return;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            event->accept();  // the mode list takes its arrows before they get here
            return;
        case Qt::Key_F1:
            openHelp();
            return;
        default:
            SkinnedDialog::keyPressEvent(event);
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing hides; only the exit path ends the program.
    event->ignore();
    hide();
}

void MainWindow::reject() {
    hide();
}

void MainWindow::accept() {
    command(ids::kApply);
    hide();
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange && isVisible() && !isMinimized()) {
        resumePreview();
    }
    SkinnedDialog::changeEvent(event);
}

void MainWindow::showEvent(QShowEvent* event) {
    SkinnedDialog::showEvent(event);
    if (!isMinimized()) {
        resumePreview();
    }
}

void MainWindow::resumePreview() {
    auto it = timers_.find(ids::kTimerPreview);
    if (it != timers_.end() && !it->second->isActive() && !exited_) {
        it->second->start(previewFirstTick_ ? 100 : 50);
    }
}

}  // namespace qm::ui
