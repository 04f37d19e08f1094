#include <QComboBox>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "platform/AtomicFile.h"
#include "profiles/FirmwareUpdate.h"
#include "tests/ui/MainWindowFixture.h"
#include "ui/ColourLabel.h"
#include "ui/FirmwareUpdateDialog.h"
#include "ui/MainWindowIds.h"

using namespace qm;
using namespace qm::ui;
using namespace qm::ui::testing;

namespace {

class UpdateDialogTest : public MainWindowFixture {
  protected:
    void open(bool keyboardPlugged = true) {
        startWindow(keyboardPlugged);
        if (keyboardPlugged) {
            ASSERT_TRUE(waitFor([&] { return window_->isVisible(); }));
        } else {
            // Without a keyboard the main window is not waited for, because it only opens while
            // one is connected; the end of the controller's start-up is the sign that commands can
            // be sent.
            ASSERT_TRUE(waitFor([&] { return window_->controller().initComplete(); }));
        }
        dialog_ = window_->findChild<FirmwareUpdateDialog*>();
        ASSERT_NE(dialog_, nullptr);
        // A real file window would wait for a user, so the request is recorded and answer_ is
        // returned at once. The lambda reads answer_ when it is called, so a test may change the
        // answer between two clicks.
        dialog_->setFileChooser([this](QWidget*, const FileRequest& request) {
            requests_.push_back(request);
            return answer_;
        });
        // The process's folder stays where the test runner put it.
        dialog_->model().setChangeDirectory([this](const std::string& folder) {
            folders_.push_back(folder);
            return true;
        });
        // Both hooks have to be in place before the dialog is opened by the same command the menu
        // would send.
        window_->command(ids::kCmdUpdate);
        ASSERT_TRUE(dialog_->isVisible());
    }
    std::string file(const std::string& name) const {
        return dir_.path().toStdString() + "/" + name;
    }
    // A script standing in for the updater: it leaves a marker when it runs.
    std::string updaterScript() {
        const std::string path = file("updater.sh");
        // The temporary stream closes at the end of this statement, so the script is complete
        // before its permissions change and before a test starts it.
        std::ofstream(path) << "#!/bin/sh\necho started > \"" << file("marker") << "\"\n";
        // A newly written file has no execute permission; without it the updater could not be
        // started.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }
    void click(const char* skinKey) { QTest::mouseClick(named(dialog_, skinKey), Qt::LeftButton); }
    void choose(const std::string& path) {
        // The answer must be set before the click, since the chooser runs while the click is
        // handled.
        answer_ = QString::fromStdString(path);
        click("CONTROL_OPENButton");
    }

    // Found as a child of window_, which owns it; the fixture must not delete it.
    FirmwareUpdateDialog* dialog_ = nullptr;
    QString answer_;
    std::vector<FileRequest> requests_;
    std::vector<std::string> folders_;
};

TEST_F(UpdateDialogTest, OpensModallyWithItsLabelAndAnEmptyPath) {
    open();
    EXPECT_TRUE(dialog_->isModal());
    EXPECT_EQ(dialog_->size(), QSize(440, 226));
    EXPECT_EQ(dialog_->label()->text().toStdString(), text("UPDATE_STATIC"));
    EXPECT_TRUE(dialog_->pathBox()->currentText().isEmpty());
}

TEST_F(UpdateDialogTest, OpenShowsTheChosenPathAndMovesToThePackageFolder) {
    open();
    choose(updaterScript());
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].kind, FileRequest::Open);
    // A Linux updater has no fixed suffix: every file of the package folder is offered.
    EXPECT_EQ(requests_[0].filter, QStringLiteral("All files (*)"));
    EXPECT_EQ(requests_[0].initialPath.toStdString(), context_->paths.packageFolder);
    EXPECT_EQ(dialog_->pathBox()->currentText().toStdString(), file("updater.sh"));
    // Exactly one folder change is expected, and it goes to the package folder although the chosen
    // script lies in the test's own folder.
    EXPECT_EQ(folders_, std::vector<std::string>{context_->paths.packageFolder});
}

TEST_F(UpdateDialogTest, UpdateWithoutAFileOrWithADeletedOneSendsNothing) {
    open();
    // Drops the frames exchanged at start-up, so the check at the end sees only what the two
    // clicks caused.
    keyboard_->clearLog();
    click("CONTROL_UPButton");
    const std::string gone = updaterScript();
    choose(gone);
    // The path stays in the dialog while the file is gone, so the second click shows that the file
    // is looked up when Update is pressed. Both cases give the same message.
    std::filesystem::remove(gone);
    click("CONTROL_UPButton");
    EXPECT_EQ(messages_, (std::vector<std::string>{text(profiles::kMsgChooseUpdateFile),
                                                   text(profiles::kMsgChooseUpdateFile)}));
    EXPECT_TRUE(keyboard_->framesReceived().empty());
    EXPECT_TRUE(dialog_->isVisible());
}

TEST_F(UpdateDialogTest, WithTheKeyboardGoneTheBootIsRefusedAndNothingStarts) {
    open(false);
    choose(updaterScript());
    click("CONTROL_UPButton");
    EXPECT_EQ(messages_, std::vector<std::string>{text(profiles::kMsgCannotEnterBoot)});
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_EQ(dialog_->pathBox()->currentText().toStdString(), file("updater.sh"));
    // That something does not happen cannot be waited for, so a wrongly started script gets 200 ms
    // to leave its marker.
    QTest::qWait(200);
    EXPECT_FALSE(std::filesystem::exists(file("marker")));
}

TEST_F(UpdateDialogTest, ASuccessfulStartClosesTheDialogAndTheKeyboardComesBack) {
    open();
    // Keeps the keyboard away long enough for the change of the tray icon to be seen.
    keyboard_->setBootReturnDelay(std::chrono::milliseconds(300));
    choose(updaterScript());
    click("CONTROL_UPButton");
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_TRUE(messages_.empty());
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(file("marker")); }));

    // The boot loader takes the keyboard away; it returns with the "new firmware".
    ASSERT_TRUE(waitFor([&] { return window_->trayIconResource() == ids::kIconApp; }));
    // The order of the two waits matters: the device icon can already be showing before the boot,
    // so only after the app icon was seen does it prove that the keyboard came back.
    ASSERT_TRUE(waitFor([&] { return window_->trayIconResource() == ids::kIconDevice; }));

    window_->command(ids::kCmdUpdate);
    ASSERT_TRUE(dialog_->isVisible());
    // A successful start clears the path, unlike a plain close, which keeps it.
    EXPECT_TRUE(dialog_->pathBox()->currentText().isEmpty());
}

TEST_F(UpdateDialogTest, CancelUpdateForgetsTheFileAndCloses) {
    open();
    choose(updaterScript());
    click("CONTROL_CUPButton");
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_TRUE(dialog_->model().updateFilePath().empty());
}

TEST_F(UpdateDialogTest, ThePathSurvivesClosingAndReopening) {
    open();
    choose(updaterScript());
    // Closes the dialog without going through its cancel button, which would forget the path.
    dialog_->reject();
    window_->command(ids::kCmdUpdate);
    EXPECT_EQ(dialog_->pathBox()->currentText().toStdString(), file("updater.sh"));
}

TEST_F(UpdateDialogTest, BackupReportsSuccessAndFailure) {
    open();
    answer_ = QString::fromStdString(file("saved"));  // ".qmp" is added
    click("CONTROL_BACKUPButton");
    EXPECT_EQ(requests_.back().kind, FileRequest::Save);
    EXPECT_EQ(requests_.back().filter, QStringLiteral("quillmap profiles (*.qmp);;All files (*)"));
    EXPECT_EQ(std::filesystem::file_size(file("saved.qmp")), 32832u);

    std::ofstream(file("plain")) << "x";
    answer_ = QString::fromStdString(file("plain/backup.qmp"));  // under a regular file
    click("CONTROL_BACKUPButton");

    answer_ = QString::fromStdString(file("saved.qmp"));
    // Only the rename step fails, with a read-only file system error; the other steps return 0 and
    // run normally. The write therefore gets as far as replacing the target and stops there.
    platform::setAtomicWriteFaultHook([](platform::AtomicWriteStep step) {
        return step == platform::AtomicWriteStep::Rename ? EROFS : 0;
    });
    click("CONTROL_BACKUPButton");
    // The hook is set through a free function and not through the dialog, so it is removed here to
    // keep later writes from failing too.
    platform::setAtomicWriteFaultHook({});

    // One message each: where it went, or why not (not a second box from the file layer).
    ASSERT_EQ(messages_.size(), 3u);
    EXPECT_EQ(messages_[0], "The backup was saved to " + file("saved.qmp") + ".");
    for (const size_t failed : {1u, 2u}) {
        // rfind with position 0 can match only at the start of the text, so a result of 0 means
        // the message begins with this prefix.
        EXPECT_EQ(messages_[failed].rfind("The backup could not be saved: ", 0), 0u)
            << messages_[failed];
    }
    EXPECT_NE(messages_[1].find(file("plain/backup.qmp")), std::string::npos) << messages_[1];
    // The size is unchanged after the failed rename, which shows that the earlier backup is still
    // there in full.
    EXPECT_EQ(std::filesystem::file_size(file("saved.qmp")), 32832u);
    EXPECT_TRUE(dialog_->isVisible());
}

}  // namespace
