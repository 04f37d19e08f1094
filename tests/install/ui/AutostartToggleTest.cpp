// The autostart switch of the tray menu and the About dialog write and remove
// the per-user entry and show each other's changes; the tray tip names the udev
// rule while a keyboard refuses us.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/ProcessPaths.h"
#include "tests/platform/ScratchFolder.h"
#include "ui/AboutDialog.h"
#include "ui/MainWindowIds.h"
#include "ui/TrayIcon.h"

namespace qm::ui {
namespace {

QString keyText(const char* key) {
    return QString::fromLatin1(key);
}

class AutostartSwitch : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(scratch_.path().empty());
        const char* old = std::getenv("XDG_CONFIG_HOME");
        hadOld_ = old != nullptr;
        old_ = hadOld_ ? old : "";
        ::setenv("XDG_CONFIG_HOME", (scratch_ / "config").c_str(), 1);
    }
    void TearDown() override {
        if (hadOld_) {
            ::setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
    }
    std::string entryFile() const {
        return scratch_ / "config/autostart/io.github.quillmap.Quillmap.desktop";
    }

    test::ScratchFolder scratch_;
    bool hadOld_ = false;
    std::string old_;
};

TEST_F(AutostartSwitch, TrayItemAndAboutCheckBoxWriteAndRemoveTheEntry) {
    TrayIcon tray(keyText);
    QAction* item = tray.autostartAction();
    ASSERT_NE(item, nullptr);
    tray.menu();
    EXPECT_EQ(item->text(), "MENU_AUTOSTART");
    EXPECT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());
    // It sits just before Exit.
    const QList<QAction*> actions = tray.menu()->actions();
    const int at = int(actions.indexOf(item));
    ASSERT_GE(at, 0);
    ASSERT_LT(at + 2, int(actions.size()));
    EXPECT_TRUE(actions[at + 1]->isSeparator());
    EXPECT_EQ(actions[at + 2]->data().toInt(), ids::kCmdExit);

    item->trigger();
    EXPECT_TRUE(item->isChecked());
    std::ifstream in(entryFile());
    const std::string entry((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(entry.find("Exec=\"" + platform::executablePath() + "\" /Start\n"), std::string::npos)
        << entry;

    AboutDialog about(keyText, nullptr);
    about.show();
    QCheckBox* box = about.autostartBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "MENU_AUTOSTART");
    EXPECT_TRUE(box->isChecked());
    box->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(std::filesystem::exists(entryFile()));
    tray.menu();
    EXPECT_FALSE(item->isChecked());

    // Switched on in the tray, the dialog shows it when it opens again.
    about.hide();
    item->trigger();
    about.show();
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(std::filesystem::exists(entryFile()));
}

TEST_F(AutostartSwitch, TrayTipNamesTheRuleOnlyWhileNoKeyboardIsInUse) {
    TrayIcon tray(keyText);
    bool refused = true;
    int checks = 0;
    tray.add(keyText("KEYBOARD_TRAY_DESC"), ids::kIconApp);
    tray.setAccessCheck([&] {
        ++checks;
        return refused;
    });
    EXPECT_EQ(tray.toolTip(), "KEYBOARD_TRAY_NO_ACCESS");
    tray.setIcon(ids::kIconDevice);
    EXPECT_EQ(tray.toolTip(), "KEYBOARD_TRAY_DESC");
    const int checksWhilePresent = checks;
    tray.setIcon(ids::kIconEvent);  // still present: no new look
    EXPECT_EQ(checks, checksWhilePresent);
    tray.setIcon(ids::kIconApp);
    EXPECT_EQ(tray.toolTip(), "KEYBOARD_TRAY_NO_ACCESS");
    // The rule got installed: the next look (every few seconds) clears the tip.
    refused = false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return tray.toolTip() == "KEYBOARD_TRAY_DESC"; }, 5000));
}

}  // namespace
}  // namespace qm::ui
