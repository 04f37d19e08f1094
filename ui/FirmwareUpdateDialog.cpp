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

// The two state pictures, loaded once per process (the over picture also shows
// the pressed look). Never freed: they live as long as the process.
struct UpdatePictures {
    SkinSurface normal;
    SkinSurface over;
    bool loaded = false;
};
UpdatePictures& pictures() {
    static auto* p = new UpdatePictures;
    return *p;
}

struct NamedButton {
    int id;
    const char* layoutKey;
};
constexpr NamedButton kButtons[] = {
    {FirmwareUpdateDialog::kOpen, "CONTROL_OPENButton"},
    {FirmwareUpdateDialog::kUpdate, "CONTROL_UPButton"},
    {FirmwareUpdateDialog::kCancelUpdate, "CONTROL_CUPButton"},
    {FirmwareUpdateDialog::kBackup, "CONTROL_BACKUPButton"},
};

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
    pathBox_->setEditable(true);
    pathBox_->lineEdit()->setReadOnly(true);
    pathBox_->setStyleSheet(kPathStyle);
    pathBox_->setFocusPolicy(Qt::NoFocus);
    for (const NamedButton& b : kButtons) {
        addSkinButton(b.id, b.layoutKey, [this](int id) { command(id); });
    }
}

FirmwareUpdateDialog::~FirmwareUpdateDialog() = default;

bool FirmwareUpdateDialog::loadSkin() {
    if (background().isNull() && !initSkin()) {
        return false;
    }
    UpdatePictures& p = pictures();
    if (!p.loaded) {
        if (!loadStatePictures({{&p.normal, "update_normal.jpg"}, {&p.over, "update_over.jpg"}})) {
            return false;
        }
        p.loaded = true;
    }
    for (const auto& [id, button] : skinButtons()) {
        button->setSurfaces({&p.normal, &p.over, &p.over, &p.normal, nullptr});
    }
    return true;
}

void FirmwareUpdateDialog::placeControls() {
    const app::SkinLayout skin(skinIni().toStdString());
    const app::ControlPlacement l = skin.plainControl("CONTROL_UPStatic");
    label_->setGeometry(l.x, l.y, l.w, l.h);
    const app::ControlPlacement box = skin.plainControl("CONTROL_UPCombox");
    // Inside the well the skin draws for it.
    pathBox_->setGeometry(box.x + 1, box.y + 1, std::max(box.w - 2, 1), std::max(box.h - 2, 1));
    for (const NamedButton& b : kButtons) {
        const app::ControlPlacement p = skin.skinnedButton(b.layoutKey);
        SkinButton* button = skinButton(b.id);
        button->setGeometry(p.x, p.y, p.w, p.h);
        button->setPictureOrigin(QPoint(p.pictureX, p.pictureY));
        button->setEnabled(p.enabled);
    }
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
    label_->setText(QString::fromStdString(window_.context().language.text("UPDATE_STATIC")));
    showPath();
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
            model_->chooseFile(chosen.toStdString());
            showPath();
            break;
        }
        case kUpdate:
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
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    SkinnedDialog::keyPressEvent(event);
}

void attachUpdateDialog(MainWindow& window) {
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
