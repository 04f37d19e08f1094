// The firmware update dialog: the chosen updater program's path,
// Browse, Update, Cancel and Back up. The rules live in profiles::FirmwareUpdate;
// this window shows the path and forwards the clicks. Opened modally by the main
// window's command 32780; a started update closes it.
#pragma once

#include <map>
#include <memory>

#include "profiles/FirmwareUpdate.h"
#include "ui/ProfileManagerDialog.h"
#include "ui/SkinButton.h"
#include "ui/SkinnedDialog.h"

class QComboBox;

namespace qm::ui {

class MainWindow;
class ColourLabel;

class FirmwareUpdateDialog : public SkinnedDialog {
    Q_OBJECT
  public:
    static constexpr int kResourceId = 149;
    static constexpr int kOpen = 1181;
    static constexpr int kUpdate = 1147;
    static constexpr int kCancelUpdate = 1180;
    static constexpr int kBackup = 1182;

    explicit FirmwareUpdateDialog(MainWindow& window);
    ~FirmwareUpdateDialog() override;

    void openDialog();
    void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

    profiles::FirmwareUpdate& model() { return *model_; }
    QComboBox* pathBox() const { return pathBox_; }
    ColourLabel* label() const { return label_; }
    void command(int id);

    void reject() override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool loadSkin();
    void placeControls();
    void showPath();

    MainWindow& window_;
    std::unique_ptr<profiles::FirmwareUpdate> model_;
    ColourLabel* label_ = nullptr;
    QComboBox* pathBox_ = nullptr;
    FileChooser chooser_ = chooseWithFileDialog;
};

void attachUpdateDialog(MainWindow& window);

}  // namespace qm::ui
