// The switching service follows the settings file by watching its folder:
// watching must leave the folder as it is (a change to the folder is reported
// by the watch and would be followed again, without end), and an edit made
// by another program must still be followed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "autoswitch/AutoSwitchSettings.h"
#include "autoswitch/BackendChoice.h"
#include "autoswitch/SwitchTarget.h"
#include "platform/SettingsStore.h"
#include "tests/ui/MainWindowFixture.h"
#include "ui/AutoSwitchService.h"

using namespace qm;
using qm::ui::testing::waitFor;

namespace {

class NeverSwitches : public autoswitch::SwitchTarget {
  public:
    bool canSwitchAutomatically() const override { return false; }
    bool keyboardPresent() const override { return true; }
    void requestProfileSwitch(int) override {}
};

// The folder's inode change time: any change of its mode or contents moves it.
timespec changeTime(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_ctim;
}

bool operator==(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

TEST(AutoSwitchServiceTest, WatchingLeavesTheFolderAloneAndFollowsEdits) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const platform::SettingsStore store(home.path().toStdString());
    ASSERT_EQ(autoswitch::setEnabled(store, false), autoswitch::EditResult::Ok);
    const std::string folder =
        QFileInfo(QString::fromStdString(store.frameworkFilePath())).absolutePath().toStdString();
    const timespec before = changeTime(folder);

    NeverSwitches target;
    autoswitch::BackendChoice none;
    none.reason = "test";
    ui::AutoSwitchService service(store, target, none, home.path());
    QSignalSpy changed(&service, &ui::AutoSwitchService::settingsChanged);
    service.start();
    QApplication::processEvents();
    EXPECT_TRUE(changeTime(folder) == before);
    EXPECT_FALSE(service.settings().enabled);

    ASSERT_EQ(autoswitch::setEnabled(store, true), autoswitch::EditResult::Ok);
    EXPECT_TRUE(waitFor([&] { return changed.count() > 0; }));
    EXPECT_TRUE(service.settings().enabled);
}
