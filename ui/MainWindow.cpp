/*
 * Builds the skinned main panel, turns user input into controller calls and shows what the
 * controller reports back. The constructor creates the widgets without positions or pictures;
 * initDialog must follow, since it loads the skin, places the controls and starts the device
 * threads. Panel buttons, the tray and the popup menu meet in command(), which calls the
 * controller, an installed hook or the window itself. The MainView methods carry the other
 * direction, from controller to widgets. The pictures in surfaces_ are shared by the buttons,
 * dropped on hiding and read again before the next show.
 */
#include "ui/MainWindow.h"

#include <malloc.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QToolTip>

#include <algorithm>

#include "platform/ProcessLauncher.h"
#include "ui/AboutDialog.h"
#include "ui/AppIcons.h"
#include "ui/FileFilters.h"
#include "ui/MainFocusOrder.h"
#include "ui/MainWindowIds.h"
#include "ui/SkinPictureFile.h"
#include "ui/TintLayer.h"
#include "ui/TrayIcon.h"

namespace qm::ui {

namespace {

// Main-window buttons placed from the skin: control id, layout key, caption key.
struct NamedButton {
    int id;
    // Finds the button's rectangle, picture origin and enabled state in the skin file, and doubles
    // as the widget's object name.
    const char* layoutKey;
};
// createControls fills controls_ from this table. Other methods read it with controls_[id], which
// would insert a null pointer for an id that has no row here, so an id used that way needs one.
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

// The colour picture names are shared by the check in initDialog and the places that load them, so
// the files checked are the files later decoded.
constexpr const char* kColour0Picture = "main_color0.jpg";
constexpr const char* kColour1Picture = "main_color1.jpg";
constexpr const char* kArrowPicture = "Arrow.jpg";

}  // namespace

// The controller is built last because it receives this window as its view, together with prompt_,
// poster_ and timers_. Handlers connected earlier do mention controller_, but they run on a later
// signal, when it is set.
MainWindow::MainWindow(app::MainContext& context)
    : SkinnedDialog(102, nullptr, QString::fromStdString(context.paths.mainSkinFile),
                    QString::fromStdString(context.paths.skinFolder)),
      ctx_(context),
      prompt_(this),
      poster_(this) {
    setObjectName("main");
    createControls();
    tray_ = std::make_unique<TrayIcon>([this](const char* key) { return text(key); }, this);
    connect(tray_.get(), &TrayIcon::command, this, [this](int id) { command(id); });
    controller_ = std::make_unique<app::MainController>(ctx_, *this, prompt_, poster_, timers_);
    // A keyboard that refuses us is named in the tray tip while no keyboard is in use.
    tray_->setAccessCheck([this] { return controller_->keyboardRefusesAccess(); });
}

MainWindow::~MainWindow() {
    // The controller refers to this window, the prompt, the poster and the timers, so its threads
    // are stopped while those still exist. Member destruction follows, with controller_ first
    // because it is declared last.
    controller_->stopThreads();
}

// Looks the key up again on each call and keeps nothing, so a caption already set on a widget
// changes only when refreshTexts sets it again.
QString MainWindow::text(const char* key) const {
    return QString::fromStdString(ctx_.language.text(key));
}

// Searches the panel's own buttons first, then the key view. find() keeps an unknown id from
// adding an entry to controls_. The result is null for an id neither of them knows, so callers
// must test it.
SkinButton* MainWindow::control(int id) const {
    auto it = controls_.find(id);
    if (it != controls_.end()) {
        return it->second;
    }
    return keyView_ ? keyView_->button(id) : nullptr;
}

// The panel buttons are children of the window, so Qt deletes them with it and controls_ holds
// plain pointers. Positions come later from layoutControls and captions from refreshTexts. Order
// counts here: the key faces need the key view's buttons, and the lock lights report into strip_.
void MainWindow::createControls() {
    keyboardHeader_ = new QLabel(this);
    keyboardHeader_->setObjectName("keyboardHeader");
    keyboardHeader_->setStyleSheet("color: #c8ccd2; font-size: 10pt;");
    keyboardHeader_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    keyboardHeader_->setText(keyboardName_);
    keyboardHeader_->setAccessibleName(keyboardName_);
    busy_ = new BusyIndicator(this);
    busy_->setObjectName("busy");
    keyView_ = std::make_unique<KeyViewButtons>(this, surfaces_);
    connect(keyView_.get(), &KeyViewButtons::clicked, this,
            [this](int id) { controller_->keyButtonClicked(id); });
    keyFaces_ = new KeyFaces(this, background());
    std::vector<SkinButton*> keys;
    for (const auto& [id, button] : keyView_->buttons()) {
        keys.push_back(button);
    }
    keyFaces_->paintFor(keys);
    for (const NamedButton& b : kNamedButtons) {
        auto* button = new SkinButton(this);
        button->setObjectName(b.layoutKey);
        // The button gets the addresses of the window's surfaces, which are still empty here.
        // initDialog fills those same objects later, so no button has to be told about its
        // pictures again.
        button->setSurfaces(
            {&surfaces_.normal, &surfaces_.over, &surfaces_.down, &surfaces_.disabled, nullptr});
        connect(button, &QAbstractButton::clicked, this, [this, id = b.id] { command(id); });
        controls_[b.id] = button;
    }
    strip_ = new ProfileStrip(this, surfaces_, [this](const char* key) { return text(key); });
    connect(strip_, &ProfileStrip::stepRequested, this,
            [this](int step) { controller_->stepProfile(step); });
    hostLocks_ = new HostLockLights(this);
    connect(hostLocks_, &HostLockLights::changed, this,
            [this](const LockStates& locks) { strip_->showLocks(locks, true); });
    // The signal above covers later changes only; the state at start has to be passed on by hand.
    strip_->showLocks(hostLocks_->states(), hostLocks_->available());
}

// Expects createControls to have run. The profile strip is the one step here that can fail; it
// then names the arrow picture as the skin error and returns false, which ends initDialog.
bool MainWindow::layoutControls() {
    const app::SkinLayout skin(ctx_.paths.mainSkinFile);
    for (const NamedButton& b : kNamedButtons) {
        const app::ControlPlacement p = skin.skinnedButton(b.layoutKey);
        SkinButton* button = controls_[b.id];
        button->setGeometry(p.x, p.y, p.w, p.h);
        button->setPictureOrigin(QPoint(p.pictureX, p.pictureY));
        button->setEnabled(p.enabled);
    }
    keyView_->layout(skin);
    // Must come after the key view's layout, because the faces are fitted to the buttons'
    // geometry.
    keyFaces_->fitToButtons();
    // The indicator sits just left of OK, vertically centred on it.
    const QRect ok = controls_[ids::kOk]->geometry();
    // A square as high as OK with a gap of 8 pixels. With OK at x 500 and 30 high, the indicator
    // starts at 500 - 30 - 8 = 462 and is 30 wide.
    busy_->setGeometry(ok.left() - ok.height() - 8, ok.top(), ok.height(), ok.height());
    // The header sits in the right half of the title bar, clear of the
    // skin's own title, ending just before the title-bar buttons.
    const QRect logo = controls_[ids::kLink]->geometry();
    const QRect help = controls_[ids::kHelp]->geometry();
    // Half the space between logo and help button, less a margin of 16. With the logo ending at
    // 200 and help starting at 600 this gives 400 / 2 - 16 = 184, and the label runs from 400, the
    // middle of the gap, to 584. A gap too narrow gives width 0 instead of a negative one.
    const int headerWidth = std::max(0, (help.left() - logo.right()) / 2 - 16);
    keyboardHeader_->setGeometry(help.left() - 16 - headerWidth, logo.top(), headerWidth,
                                 logo.height());
    linkAddress_ = QString::fromStdString(skin.link());
    // Without an address the logo has nothing to open: Tab passes it by.
    controls_[ids::kLink]->setFocusPolicy(linkAddress_.isEmpty() ? Qt::NoFocus : Qt::TabFocus);
    if (!strip_->layout(skin, skinFile(kArrowPicture))) {
        setSkinError(skinFile(kArrowPicture));
        return false;
    }
    return true;
}

// The steps that can return false come before the models, the tray icon and the device threads, so
// a missing picture ends the start with none of those set going.
bool MainWindow::initDialog() {
    // The skin: background, shape.
    if (!initSkin()) {
        return false;
    }
    setWindowIcon(appIcon(ids::kIconApp));
    // Not initialised yet, nothing known of the keyboard, nothing to apply.
    controller_->beginInitialisation();
    // The state pictures of the main panel.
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
    // Controls from the skin, their tooltips.
    if (!layoutControls()) {
        return false;
    }
    // Per-user folder, lighting panel, per-key lighting, named events, function mode.
    controller_->prepareModels();
    // A tool window: no task-bar entry while it lives in the tray.
    setWindowFlag(Qt::Tool, true);
    setWindowTitle(text("MAIN_CAPTION"));
    // A desktop without a tray does not stop the start: the message goes to stderr, initialisation
    // continues and the result is still true.
    if (!tray_->add(text("KEYBOARD_TRAY_DESC"), ids::kIconApp)) {
        std::fprintf(stderr,
                     "quillmap: no system tray here; open the window with a second start "
                     "or with --open\n");
    }
    // The device threads, the end of the initialisation and the preview.
    controller_->startDevices();
    refreshTexts();
    orderFocus();
    return true;
}

// The vectors keep the order in which buttons are added, and that is the order setMainFocusOrder
// receives. The strip's two arrows therefore enclose the three profile buttons in the profile row.
void MainWindow::orderFocus() {
    FocusGroups groups;
    for (int id : {ids::kLink, ids::kHelp, ids::kMenuButton, ids::kMinimize, ids::kClose}) {
        groups.titleBar.push_back(controls_[id]);
    }
    groups.profileRow.push_back(strip_->previousArrow());
    for (int id : {ids::kProfile1, ids::kProfile2, ids::kProfile3}) {
        groups.profileRow.push_back(controls_[id]);
    }
    groups.profileRow.push_back(strip_->nextArrow());
    for (int id : {ids::kProfileMenuButton, ids::kMacroEdit, ids::kSwitch, ids::kRestoreDefaults}) {
        groups.profileRow.push_back(controls_[id]);
    }
    for (const auto& [id, button] : keyView_->buttons()) {
        groups.keys.push_back(button);
    }
    for (int id : {ids::kOk, ids::kCancel, ids::kApply}) {
        groups.bottom.push_back(controls_[id]);
    }
    setMainFocusOrder(this, groups);
}

// Sets the captions and tooltips again from the language object and can be repeated at any time
// after createControls.
void MainWindow::refreshTexts() {
    controls_[ids::kMinimize]->setTooltipText(text("MAIN_MINIMIZE_PROMPT"), true);
    controls_[ids::kMenuButton]->setTooltipText(text("MAIN_MENU_PROMPT"), true);
    controls_[ids::kClose]->setTooltipText(text("MAIN_CLOSE_PROMPT"), true);
    controls_[ids::kHelp]->setTooltipText(text("MAIN_HELP_PROMPT"), true);
    controls_[ids::kLink]->setName(text("MAIN_ACC_SITE"));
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
    // Kept out of the table above because this caption also depends on panelMode_; showPanelMode
    // sets it through the same method.
    labelSwitchButton();
    strip_->refreshTexts();
    refreshProfileButton();
    setWindowTitle(text("MAIN_CAPTION"));
    // The About window exists only once it has been opened, and openAbout refreshes its texts
    // itself.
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

// --- app::MainView

void MainWindow::showProfileSelected(int profile) {
    // Relies on the three profile ids being consecutive, 1135 to 1137. For profile 1 the button
    // 1136 is marked as selected and the other two are cleared; a value outside 0 to 2 leaves none
    // selected.
    for (int p = 0; p < 3; ++p) {
        controls_[ids::kProfile1 + p]->setSelectionPair(&surfaces_.normal, &surfaces_.down, true,
                                                        p == profile);
    }
    strip_->showProfile(profile);
}

void MainWindow::showKeyFunctions(const config::MasterCopy& master, int profile) {
    // Reads the session through controller_, which is still null while the controller's own
    // constructor runs, so this call must not be made from there.
    keyView_->refresh(master, profile, controller_->session().text);
}

void MainWindow::showKeyMarks(bool colourMode, const config::MasterCopy& master, int profile) {
    keyView_->setColourMode(colourMode, master, profile);
}

void MainWindow::showPanelMode(int mode) {
    panelMode_ = mode;
    // Decodes the colour pictures on the first switch to mode 1 and keeps them for later switches.
    // While the window's pictures are released only the mode is recorded; loadShownPictures reads
    // the colour pictures when the window shows again.
    if (mode == 1 && surfaces_.colour0.isNull() && !picturesReleased_) {
        surfaces_.colour0.load(skinFile(kColour0Picture), size());
        surfaces_.colour1.load(skinFile(kColour1Picture), size());
    }
    labelSwitchButton();
}

void MainWindow::setApplyEnabled(bool enabled) {
    // Uses find() so that a call made before the buttons exist does nothing, where controls_[id]
    // would add a null entry.
    if (auto it = controls_.find(ids::kApply); it != controls_.end()) {
        it->second->setEnabled(enabled);
    }
}

void MainWindow::showLightingChanged() {
    // Calling an empty std::function throws, so hooks are tested before use. An unset one turns
    // the request into a no-op.
    if (hooks_.lightingChanged) {
        hooks_.lightingChanged();
    }
}

void MainWindow::refreshProfileButton() {
    if (hooks_.refreshProfileButton) {
        hooks_.refreshProfileButton();
    }
}

void MainWindow::showKeyboardName(const std::string& text) {
    // Told before the controls exist (the blank start): shown once they do.
    keyboardName_ = QString::fromStdString(text);
    if (keyboardHeader_ != nullptr) {
        keyboardHeader_->setText(keyboardName_);
        keyboardHeader_->setAccessibleName(keyboardName_);
    }
}

void MainWindow::startBusyIndicator() {
    busy_->start();
    // Qt keeps override cursors on a stack, so each start needs exactly one matching
    // stopBusyIndicator, or the busy cursor stays.
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

void MainWindow::stepBusyIndicator(bool onlyIfDue) {
    if (onlyIfDue) {
        busy_->stepIfDue();
    } else {
        busy_->step();
    }
}

void MainWindow::stopBusyIndicator() {
    busy_->stop();
    QApplication::restoreOverrideCursor();
}

void MainWindow::setTrayIcon(int resource) {
    tray_->setIcon(resource);
}

void MainWindow::removeTrayIcon() {
    tray_->remove();
}

int MainWindow::trayIconResource() const {
    return tray_->icon();
}

void MainWindow::showWindow() {
    // The application window style: a task-bar entry while it is shown.
    setWindowFlag(Qt::Tool, false);
    // Qt hides a window when its flags change, so it has to be shown again after the line above.
    // showNormal also undoes a minimised state, and the next two calls bring the window to the
    // front.
    showNormal();
    raise();
    activateWindow();
}

void MainWindow::openKeyDialog(int controlId) {
    if (hooks_.openKeyDialog) {
        hooks_.openKeyDialog(controlId);
    }
}

// Accepts ids of panel buttons and key buttons alike, since control() searches both. An unknown id
// shows nothing.
void MainWindow::showKeyHint(int controlId, const std::string& text) {
    QWidget* key = control(controlId);
    if (key == nullptr) {
        return;
    }
    QToolTip::showText(key->mapToGlobal(key->rect().center()), QString::fromStdString(text), key);
}

bool MainWindow::keyDialogOpen() const {
    // An unset hook counts as "not open"; in the same way the next method answers "no unapplied
    // changes" without its hook.
    return hooks_.keyDialogOpen && hooks_.keyDialogOpen();
}

bool MainWindow::profileManagerHasUnappliedChanges() const {
    return hooks_.profileManagerHasUnappliedChanges && hooks_.profileManagerHasUnappliedChanges();
}

void MainWindow::profileManagerSelect(int index) {
    if (hooks_.profileManagerSelect) {
        hooks_.profileManagerSelect(index);
    }
}

bool MainWindow::dialogOpen() const {
    // Secondary windows, file choosers and message boxes are all dialogs.
    for (QWidget* w : QApplication::allWidgets()) {
        // This window is left out because it is a dialog itself and would otherwise make the
        // answer true whenever it is shown.
        if (w != this && w->isWindow() && w->isVisible() && qobject_cast<QDialog*>(w)) {
            return true;
        }
    }
    return false;
}

// Hides the About window but keeps the object for the next opening, runs the installed close hooks
// and then takes the focus back to the main window.
void MainWindow::closeSecondaryDialogs() {
    if (about_) {
        about_->hide();
    }
    for (const auto& close : hooks_.closeOnRemoval) {
        close();
    }
    setFocus();
}

// --- commands

void MainWindow::openHelp() {
    controller_->openHelp();
}

void MainWindow::openAbout() {
    // about_ is a QPointer, so it turns null if the dialog is ever deleted, and a new one is then
    // created here.
    if (!about_) {
        about_ = new AboutDialog([this](const char* key) { return text(key); },
                                 [this] { openHelp(); }, this);
    }
    about_->refreshTexts();
    about_->show();
    about_->raise();
}

void MainWindow::openMenu() {
    // The menu can live on the stack because exec() runs its own event loop and returns only after
    // the menu has closed.
    QMenu menu(this);
    const struct {
        int id;
        const char* key;
    } items[] = {{ids::kCmdRestore, "MENU_1"},        {ids::kCmdBackup, "MENU_2"},
                 {ids::kCmdExportAll, "MENU_EXPORT"}, {ids::kCmdImportAll, "MENU_IMPORT"},
                 {ids::kCmdUndo, "MENU_UNDO"},        {ids::kCmdAutoSwitch, "MENU_AUTOSWITCH"},
                 {ids::kCmdAbout, "MENU_3"},          {ids::kCmdUpdate, "MENU_5"},
                 {ids::kCmdMenuExit, "MENU_4"}};
    for (const auto& item : items) {
        menu.addAction(text(item.key), this, [this, cmd = item.id] { command(cmd); });
    }
    menu.exec(QCursor::pos());
}

// The single dispatcher for panel buttons, tray commands and menu entries, so one id does the same
// thing wherever it comes from. Ids without a case and outside 9000 to 9200 are ignored.
void MainWindow::command(int id) {
    switch (id) {
        case ids::kCmdOpen:
            controller_->openWindow();
            break;
        case ids::kCmdAbout:
            openAbout();
            break;
        case ids::kCmdExit:
        case ids::kCmdMenuExit:
            controller_->requestExitByUser();
            break;
        case ids::kClose:
            // The window's own close button hides, as the system's close does;
            // the program keeps running in the tray.
            hide();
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
            chooseFileToRestore();
            break;
        case ids::kCmdBackup:
            chooseBackupFile();
            break;
        case ids::kCmdExportAll:
            chooseExportFile();
            break;
        case ids::kCmdImportAll:
            chooseFileToImport();
            break;
        case ids::kCmdUndo:
            controller_->undoLastChange();
            break;
        case ids::kProfileMenuButton:
            if (hooks_.openProfileManager) {
                hooks_.openProfileManager();
            }
            break;
        case ids::kMacroEdit:
            openKeyDialog(ids::kMacroEdit);
            break;
        case ids::kCmdUpdate:
            if (hooks_.openUpdateDialog) {
                hooks_.openUpdateDialog();
            }
            break;
        case ids::kCmdAutoSwitch:
            if (hooks_.openAutoSwitchDialog) {
                hooks_.openAutoSwitchDialog();
            }
            break;
        case ids::kMenuButton:
            openMenu();
            break;
        case ids::kProfile1:
        case ids::kProfile2:
        case ids::kProfile3:
            // Turns the id into a profile index, which needs the consecutive ids: 1137 - 1135 = 2
            // for the third button.
            controller_->requestProfileSwitch(id - ids::kProfile1);
            break;
        case ids::kSwitch:
            controller_->switchPanelMode();
            break;
        case ids::kApply:
            controller_->apply();
            break;
        case ids::kTest:
            controller_->sendTestCommand();
            break;
        case ids::kRestoreDefaults:
            controller_->restoreDefaults();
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
                // For example 9001 gives index 0 and 9003 gives 2, while 9004 gives 3, which is
                // past the last profile and so becomes 0.
                controller_->requestProfileSwitch(index < 3 ? index : 0);
            }
            break;
    }
}

void MainWindow::chooseFileToRestore() {
    const QString folder = QString::fromStdString(ctx_.userPaths.userFolder);
    const QString path =
        QFileDialog::getOpenFileName(this, QString(), folder, profileFileFilter(ctx_.language));
    // The path is empty when the user cancels; the controller is then not called.
    if (!path.isEmpty()) {
        controller_->restoreFromFile(path.toStdString());
    }
}

void MainWindow::chooseBackupFile() {
    const QString folder = QString::fromStdString(ctx_.userPaths.userFolder);
    QString path = QFileDialog::getSaveFileName(this, QString(), folder + "/backup.qmp",
                                                profileFileFilter(ctx_.language));
    if (path.isEmpty()) {
        return;
    }
    // Adds the extension only if the name has none: "mine" becomes "mine.qmp", while "mine.old"
    // stays as typed.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += ".qmp";
    }
    controller_->backupToFile(path.toStdString());
}

void MainWindow::chooseExportFile() {
    const QString folder = QString::fromStdString(ctx_.userPaths.userFolder);
    QString path =
        QFileDialog::getSaveFileName(this, text("MENU_EXPORT"), folder + "/quillmap-backup.json",
                                     backupFileFilter(ctx_.language));
    if (path.isEmpty()) {
        return;
    }
    // The same rule as for profile backups, with .json: "all" becomes "all.json".
    if (QFileInfo(path).suffix().isEmpty()) {
        path += ".json";
    }
    controller_->exportEverything(path.toStdString());
}

void MainWindow::chooseFileToImport() {
    const QString folder = QString::fromStdString(ctx_.userPaths.userFolder);
    const QString path = QFileDialog::getOpenFileName(this, text("MENU_IMPORT"), folder,
                                                      backupFileFilter(ctx_.language));
    if (!path.isEmpty()) {
        controller_->importEverything(path.toStdString());
    }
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
    // Ends in setVisible(false), so closing also releases the pictures.
    hide();
}

// Hides without calling the base class, so the dialog does not finish with a result code. Nothing
// edited is reverted here.
void MainWindow::reject() {
    hide();
}

// Goes through command() so that OK takes the same path as the Apply button, then hides without
// waiting for an outcome.
void MainWindow::accept() {
    command(ids::kApply);
    hide();
}

void MainWindow::changeEvent(QEvent* event) {
    // Catches a minimised window being restored, which is a change of state and not a call to show
    // it. Changes made while hidden, or into the minimised state, are not reported as shown.
    if (event->type() == QEvent::WindowStateChange && isVisible() && !isMinimized()) {
        controller_->viewShown();
    }
    SkinnedDialog::changeEvent(event);
}

void MainWindow::showEvent(QShowEvent* event) {
    SkinnedDialog::showEvent(event);
    // A window shown in the minimised state is not visible to the user yet; changeEvent reports it
    // once it is restored.
    if (!isMinimized()) {
        controller_->viewShown();
    }
}

void MainWindow::setVisible(bool visible) {
    // The pictures must be back before the base class shows the window, because painting uses
    // them. If they cannot be read, the exit path for a missing skin is taken with the stored
    // error.
    if (visible && picturesReleased_) {
        if (!loadShownPictures()) {
            exitForMissingSkin(skinError());
        }
        picturesReleased_ = false;
    }
    SkinnedDialog::setVisible(visible);
    // Releases only after the window is hidden. The null test skips a hide that comes before the
    // pictures were first loaded, or a second hide in a row, so picturesReleased_ becomes true
    // only when there was something to drop.
    if (!visible && !surfaces_.normal.isNull()) {
        releaseShownPictures();
    }
}

void MainWindow::releaseShownPictures() {
    // Over 15 MB of decoded pictures that nothing shows while the program
    // sits in the tray, which is most of its life.
    releaseBackground();
    // Blanks the surfaces in place instead of replacing the objects, because the buttons were
    // given their addresses.
    for (SkinSurface* s : {&surfaces_.normal, &surfaces_.over, &surfaces_.down, &surfaces_.disabled,
                           &surfaces_.colour0, &surfaces_.colour1}) {
        *s = SkinSurface();
    }
    picturesReleased_ = true;
    // Blocks this large come back to the allocator, not to the system, once
    // its threshold for mapping them separately has grown past their size.
    ::malloc_trim(0);
}

// The counterpart of releaseShownPictures: background first, then the four state pictures. It
// stops at the first group that fails and returns false.
bool MainWindow::loadShownPictures() {
    if (!reloadBackground() || !loadStatePictures({{&surfaces_.normal, "main_normal.jpg"},
                                                   {&surfaces_.over, "main_over.jpg"},
                                                   {&surfaces_.down, "main_down.jpg"},
                                                   {&surfaces_.disabled, "main_disable.jpg"}})) {
        return false;
    }
    // The colour pictures are needed only in mode 1. In another mode they stay empty, and
    // showPanelMode loads them when that mode is chosen.
    if (panelMode_ == 1) {
        return loadStatePictures(
            {{&surfaces_.colour0, kColour0Picture}, {&surfaces_.colour1, kColour1Picture}});
    }
    return true;
}

void MainWindow::hideEvent(QHideEvent* event) {
    SkinnedDialog::hideEvent(event);
    // Pairs with the viewShown calls in showEvent and changeEvent, so the controller learns when
    // the window is out of sight.
    controller_->viewHidden();
    // Nothing shows the tint layers while hidden; the tray keeps less memory.
    TintLayer::shared().clear();
}

}  // namespace qm::ui
