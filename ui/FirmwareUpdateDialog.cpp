/*
 * Runs a skinned modal window on top of a profiles::FirmwareUpdate model that it owns.
 * Construction creates the widgets; openDialog() loads the skin, places the controls, sets the
 * texts and shows the window whenever it was hidden. The skin buttons report to command() with
 * their id, which calls the model and then refreshes the path or closes the window.
 * attachUpdateDialog() connects the dialog to the main window through its hooks.
 */
#include "ui/FirmwareUpdateDialog.h"

#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

#include "app/SkinLayout.h"
#include "ui/ColourLabel.h"
#include "ui/FileFilters.h"
#include "ui/MainWindow.h"

namespace qm::ui {

namespace {

// The path is shown, never typed: it only comes from Browse.
const char* const kPathStyle = R"(
QComboBox {
    background: #101216; color: #d7dbe1; border: none; padding: 0 8px;
    font-size: 9pt;
}
QComboBox::drop-down { width: 0; border: none; }
QComboBox QLineEdit { background: transparent; color: #d7dbe1; border: none; }
)";

}  // namespace

FirmwareUpdateDialog::FirmwareUpdateDialog(MainWindow& window)
    : SkinnedDialog(kResourceId, &window,
                    QString::fromStdString(window.context().paths.updateSkinFile),
                    QString::fromStdString(window.context().paths.skinFolder)),
      window_(window),
      model_(std::make_unique<profiles::FirmwareUpdate>(window.session(),
                                                        window.context().paths.packageFolder)) {
    setObjectName("updateDialog");
    label_ = new ColourLabel(this);
    label_->setObjectName("CONTROL_UPStatic");
    label_->setFontSize(9);
    label_->setTextColour(0xD2CCC8);
    pathBox_ = new QComboBox(this);
    pathBox_->setObjectName("CONTROL_UPCombox");
    // An editable combo box has a line edit, which can show text that is not in the item list.
    // Without this call lineEdit() on the next line would be null.
    pathBox_->setEditable(true);
    pathBox_->lineEdit()->setReadOnly(true);
    pathBox_->setStyleSheet(kPathStyle);
    pathBox_->setFocusPolicy(Qt::NoFocus);
    addSkinButtons({{kOpen, "CONTROL_OPENButton"},
                    {kUpdate, "CONTROL_UPButton"},
                    {kCancelUpdate, "CONTROL_CUPButton"},
                    {kBackup, "CONTROL_BACKUPButton"}},
                   [this](int id) { command(id); });
}

FirmwareUpdateDialog::~FirmwareUpdateDialog() = default;

bool FirmwareUpdateDialog::loadSkin() {
    // The over picture also shows the pressed look.
    return loadButtonLooks(
        {"update_normal.jpg", "update_over.jpg", "update_over.jpg", "update_normal.jpg"});
}

void FirmwareUpdateDialog::placeControls() {
    const app::SkinLayout skin(skinIni().toStdString());
    const app::ControlPlacement l = skin.plainControl("CONTROL_UPStatic");
    label_->setGeometry(l.x, l.y, l.w, l.h);
    placeInsideWell(pathBox_, skin, "CONTROL_UPCombox");
    placeSkinButtons(skin);
}

void FirmwareUpdateDialog::showPath() {
    const QString path = QString::fromStdString(model_->updateFilePath());
    pathBox_->setEditText(path);
    pathBox_->setToolTip(path);
    // A long path shows its end: the program's own name matters most.
    pathBox_->lineEdit()->setCursorPosition(int(path.size()));
    update();
}

void FirmwareUpdateDialog::openDialog() {
    // A visible dialog is just brought to the front, so its skin, texts and path are not set again
    // while it is in use.
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    if (!loadSkin()) {
        exitForMissingSkin(skinError());
    }
    placeControls();
    setWindowTitle(QString::fromStdString(window_.context().language.text("MENU_5")));
    // The texts are looked up at each opening and not in the constructor, so they follow what the
    // context's language holds at that time.
    const app::Language& language = window_.context().language;
    label_->setText(QString::fromStdString(language.text("UPDATE_STATIC")));
    // Copies the label's text, so the label must have been filled first.
    pathBox_->setAccessibleName(label_->text());
    // The buttons carry their labels in the pictures: the tooltip names them
    // for the mouse and for screen readers.
    const struct {
        int id;
        const char* key;
    } names[] = {{kOpen, "UPDATE_ACC_BROWSE"},
                 {kUpdate, "UPDATE_ACC_UPDATE"},
                 {kCancelUpdate, "UPDATE_ACC_CANCEL"},
                 {kBackup, "UPDATE_ACC_BACKUP"}};
    for (const auto& n : names) {
        const QString name = QString::fromStdString(language.text(n.key));
        skinButton(n.id)->setTooltipText(name, true);
        skinButton(n.id)->setName(name);
    }
    showPath();
    // Qt applies a change of modality when a window is shown, so this has to come before show().
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
}

void FirmwareUpdateDialog::command(int id) {
    switch (id) {
        case kOpen: {
            const QString folder = QString::fromStdString(model_->packageFolder());
            const QString chosen =
                chooser_(this, {FileRequest::Open, folder,
                                programFileFilter(window_.context().language), QString()});
            // The answer goes to the model even when it is empty. The path is then read back from
            // the model, so the box shows what the model kept.
            model_->chooseFile(chosen.toStdString());
            showPath();
            break;
        }
        case kUpdate:
            // Started is the one outcome that closes the window; after another outcome it stays
            // open and shows the model's path again.
            if (model_->update() == profiles::FirmwareUpdate::Outcome::Started) {
                reject();
                return;
            }
            showPath();
            break;
        case kCancelUpdate:
            model_->cancelUpdate();
            reject();
            break;
        case kBackup: {
            const QString folder = QString::fromStdString(window_.context().userPaths.userFolder);
            QString path = chooser_(
                this, {FileRequest::Save, folder + QStringLiteral("/backup.qmp"),
                       profileFileFilter(window_.context().language), QStringLiteral("qmp")});
            // The suffix is taken from the file name alone: "backup" becomes "backup.qmp", while
            // "my.old" already has the suffix "old" and stays. An empty answer stays empty and
            // does not turn into ".qmp".
            if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) {
                path += QStringLiteral(".qmp");
            }
            model_->backup(path.toStdString());
            break;
        }
        default:
            break;
    }
}

void FirmwareUpdateDialog::reject() {
    SkinnedDialog::reject();
}

void FirmwareUpdateDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        window_.openHelp();
        return;
    }
    // QDialog answers Enter by clicking its default button if it has one. Taking the key here
    // keeps Enter from setting off a command.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    SkinnedDialog::keyPressEvent(event);
}

void attachUpdateDialog(MainWindow& window) {
    // The hooks share this QPointer, which turns null when the dialog is destroyed, so a hook
    // called later does nothing.
    QPointer<FirmwareUpdateDialog> dialog = new FirmwareUpdateDialog(window);
    window.hooks().openUpdateDialog = [dialog] {
        if (dialog) {
            dialog->openDialog();
        }
    };
    window.hooks().closeOnRemoval.push_back([dialog] {
        if (dialog && dialog->isVisible()) {
            dialog->reject();
        }
    });
}

}  // namespace qm::ui
