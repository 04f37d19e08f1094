// The automatic switching dialog on the real main window: every change lands in
// the settings file at once and in the running switcher, changes made by the
// command line show in the open dialog, it is reached from both menus and by
// keyboard, and while it is open no automatic switch happens.
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "autoswitch/AutoSwitchSettings.h"
#include "tests/ui/MainWindowFixture.h"
#include "ui/AutoSwitchDialog.h"
#include "ui/AutoSwitchHookup.h"
#include "ui/AutoSwitchService.h"
#include "ui/ColourLabel.h"
#include "ui/ControllerSwitchTarget.h"
#include "ui/TrayIcon.h"

using namespace qm;
using namespace qm::ui;
using qm::autoswitch::AutoSwitchRule;
using qm::autoswitch::AutoSwitchSettings;
using namespace qm::ui::testing;

namespace {

// Drives the dialog with real key presses and clicks, then compares three places that must agree:
// the widgets, the settings file and the running service. Changes also go the other way, written
// to the file with addRule() and expected to show up in the dialog. The service gets a backend
// choice that carries only a reason, so no window in front is followed and the rules change only
// when a test changes them. The hookup ties window and service together, so it is built after both
// and taken down before either.
class AutoSwitchDialogTest : public MainWindowFixture {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startShownWindow());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        target_ = std::make_unique<ControllerSwitchTarget>(window_->controller());
        autoswitch::BackendChoice none;
        none.reason = "this desktop tells no program which window is in front";
        service_ =
            std::make_unique<AutoSwitchService>(*settings_, *target_, none, dir_.path() + "/kwin");
        service_->start();
        hookup_ = std::make_unique<AutoSwitchHookup>(*window_, *service_);
        // Owned by the window, not by the fixture; the pointer is dead once the base TearDown()
        // has run.
        dialog_ = window_->findChild<AutoSwitchDialog*>();
        ASSERT_NE(dialog_, nullptr);
    }
    void TearDown() override {
        hookup_.reset();
        MainWindowFixture::TearDown();  // the dialog goes with the window, before the service
        service_.reset();
    }

    // A failed ASSERT leaves only this helper, and the calling test goes on.
    void open() {
        window_->command(ids::kCmdAutoSwitch);
        ASSERT_TRUE(dialog_->isVisible());
    }
    // Loads the settings anew on each call, so it shows what was stored and not what the dialog or
    // the service holds.
    AutoSwitchSettings inFile() const {
        return autoswitch::loadAutoSwitchSettings(*settings_).settings;
    }
    void typeAndAdd(const QString& name) {
        dialog_->nameBox()->lineEdit()->setFocus(Qt::TabFocusReason);
        dialog_->nameBox()->lineEdit()->clear();
        QTest::keyClicks(dialog_->nameBox()->lineEdit(), name);
        QTest::mouseClick(named(dialog_, "FUNC_ADD"), Qt::LeftButton);
    }
    // Gives an empty name when the widget has no accessible interface, which the caller's check
    // then reports as a failure.
    QString accessibleName(QWidget* w) const {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        return a != nullptr ? a->text(QAccessible::Name) : QString();
    }

    std::unique_ptr<ControllerSwitchTarget> target_;
    std::unique_ptr<AutoSwitchService> service_;
    std::unique_ptr<AutoSwitchHookup> hookup_;
    AutoSwitchDialog* dialog_ = nullptr;
};

TEST_F(AutoSwitchDialogTest, EveryChangeIsInTheSettingsFileAndTheSwitcherAtOnce) {
    open();
    EXPECT_FALSE(dialog_->enabledBox()->isChecked());  // off until the first rule
    EXPECT_EQ(dialog_->defaultBox()->currentIndex(), autoswitch::kLeaveAsItIs);

    typeAndAdd("Firefox");
    // Adding the first rule also turns switching on, and the new rule starts with profile 1.
    AutoSwitchSettings expected{true, autoswitch::kLeaveAsItIs, {{"Firefox", 1}}};
    EXPECT_EQ(inFile(), expected);
    EXPECT_TRUE(dialog_->enabledBox()->isChecked());

    // Enter in the name field adds too; the row's drop-down sets the profile.
    dialog_->nameBox()->lineEdit()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(dialog_->nameBox()->lineEdit(), "steam_app_730");
    QTest::keyClick(dialog_->nameBox()->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(dialog_->rulesTable()->rowCount(), 2);
    // A row's drop-down counts from 0 and the stored profile from 1, so index 2 is saved as 3. The
    // default box stores its index as it is, so 2 stays 2.
    dialog_->profileBoxOfRow(1)->setCurrentIndex(2);
    dialog_->defaultBox()->setCurrentIndex(2);
    expected = {true, 2, {{"Firefox", 1}, {"steam_app_730", 3}}};
    EXPECT_EQ(inFile(), expected);

    // A name that has a rule keeps it; a bad name is refused with a reason.
    typeAndAdd("FIREFOX");
    typeAndAdd("a=b");
    EXPECT_EQ(inFile(), expected);
    // One message for two attempts: the name that differs only in case is passed over silently,
    // and the refused one explains itself.
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("'='"), std::string::npos) << messages_[0];

    dialog_->enabledBox()->click();
    // Remove acts on the selected row, so Firefox has to be selected first.
    dialog_->rulesTable()->selectRow(0);
    QTest::mouseClick(named(dialog_, "FUNC_DELETE"), Qt::LeftButton);
    // Switching off keeps the default and the remaining rule.
    expected = {false, 2, {{"steam_app_730", 3}}};
    EXPECT_EQ(inFile(), expected);
    EXPECT_EQ(service_->settings(), expected);
    ASSERT_EQ(dialog_->rulesTable()->rowCount(), 1);
    EXPECT_EQ(dialog_->rulesTable()->item(0, 0)->text(), "steam_app_730");
    // The remaining rule moved up to row 0 and kept its profile 3, shown as index 2.
    EXPECT_EQ(dialog_->profileBoxOfRow(0)->currentIndex(), 2);
}

TEST_F(AutoSwitchDialogTest, ShowsWhatTheCommandLineChangedAndWhyNothingSwitchesHere) {
    open();
    // Writes past the dialog and the service, as another process would. Profile 2 must then appear
    // as index 1.
    ASSERT_EQ(autoswitch::addRule(*settings_, "code", 2), autoswitch::EditResult::Ok);
    // The file watch brings the change in.
    ASSERT_TRUE(waitFor([&] { return dialog_->rulesTable()->rowCount() == 1; }));
    EXPECT_EQ(dialog_->rulesTable()->item(0, 0)->text(), "code");
    EXPECT_EQ(dialog_->profileBoxOfRow(0)->currentIndex(), 1);
    EXPECT_TRUE(dialog_->enabledBox()->isChecked());

    EXPECT_TRUE(dialog_->backendLabel()->text().contains(
        "this desktop tells no program which window is in front"))
        << dialog_->backendLabel()->text().toStdString();
    EXPECT_EQ(dialog_->hintLabel()->text().toStdString(), text("AUTOSWITCH_HINT_TYPE"));
}

TEST_F(AutoSwitchDialogTest, WhileItIsOpenTheProgramDoesNotSwitchAutomatically) {
    // Switching must be possible beforehand, or the false after opening would prove nothing about
    // the dialog.
    ASSERT_TRUE(waitFor([&] { return window_->controller().canSwitchAutomatically(); }));
    open();
    EXPECT_FALSE(window_->controller().canSwitchAutomatically());
    QTest::keyClick(dialog_, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !dialog_->isVisible(); }));
    EXPECT_TRUE(window_->controller().canSwitchAutomatically());
}

TEST_F(AutoSwitchDialogTest, BothMenusOpenItAndTabWalksEveryNamedControlInOrder) {
    QMenu* tray = window_->tray().menu();
    QAction* item = nullptr;
    // The tray action is found by the command id in its data, so its text can be checked
    // separately.
    for (QAction* a : tray->actions()) {
        if (a->data().toInt() == ids::kCmdAutoSwitch) {
            item = a;
        }
    }
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text().toStdString(), text("MENU_AUTOSWITCH"));
    item->trigger();
    ASSERT_TRUE(dialog_->isVisible());

    ASSERT_EQ(autoswitch::addRule(*settings_, "firefox", 2), autoswitch::EditResult::Ok);
    ASSERT_EQ(autoswitch::addRule(*settings_, "code", 3), autoswitch::EditResult::Ok);
    // Reloads directly instead of waiting for the file watch, since the row count is checked at
    // once.
    service_->reloadSettings();
    ASSERT_EQ(dialog_->rulesTable()->rowCount(), 2);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_));

    // The drop-downs inside the table are stops of their own, between the table and the name
    // field.
    const std::vector<QWidget*> order = {
        dialog_->enabledBox(),          dialog_->defaultBox(),
        dialog_->rulesTable(),          dialog_->profileBoxOfRow(0),
        dialog_->profileBoxOfRow(1),    dialog_->nameBox(),
        named(dialog_, "FUNC_ADD"),     named(dialog_, "FUNC_DELETE"),
        named(dialog_, "CONTROL_CLOSE")};
    // Only the first control is given the focus by hand; from there each Tab has to lead to the
    // next entry.
    order.front()->setFocus(Qt::TabFocusReason);
    for (QWidget* w : order) {
        EXPECT_FALSE(accessibleName(w).trimmed().isEmpty()) << w->objectName().toStdString();
        QWidget* focused = dialog_->focusWidget();
        // The name field's own edit line takes the focus for its combo box.
        EXPECT_TRUE(focused == w || w->isAncestorOf(focused))
            << "expected " << w->objectName().toStdString() << ", focus on "
            << (focused ? focused->metaObject()->className() : "nothing");
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    // Reaching a row's drop-down selects its rule: Remove, reached with Tab, takes that one.
    EXPECT_EQ(dialog_->profileBoxOfRow(1)->accessibleName().toStdString(), "Profile for code");
    // The offscreen platform leaves the main window active; the focus follows
    // the keys only in the active window.
    QApplication::setActiveWindow(dialog_);
    dialog_->rulesTable()->setFocus(Qt::TabFocusReason);
    // The first Tab goes from the table to the drop-down of row 0, the second to that of row 1.
    QTest::keyClick(dialog_->rulesTable(), Qt::Key_Tab);
    QTest::keyClick(dialog_->focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(dialog_->focusWidget(), dialog_->profileBoxOfRow(1));
    // Three steps: name field, Add, Remove. The selected row has to survive them.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(dialog_->focusWidget(), Qt::Key_Tab);
    }
    ASSERT_EQ(dialog_->focusWidget(), named(dialog_, "FUNC_DELETE"));
    QTest::keyClick(dialog_->focusWidget(), Qt::Key_Space);
    // Row 1, "code", is gone, and the rule for firefox in row 0 is untouched.
    EXPECT_EQ(inFile().rules, (std::vector<AutoSwitchRule>{{"firefox", 2}}));

    // Enter away from the name field closes; the main menu opens it again.
    dialog_->defaultBox()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(dialog_->defaultBox(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !dialog_->isVisible(); }));
    bool chosen = false;
    // The menu button's command is expected to return only when its menu has closed, so the choice
    // has to be made from a timer that fires while the menu is open.
    QTimer chooser;
    chooser.setInterval(10);
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // The menu is not up yet; the next tick, 10 ms later, looks again.
        if (menu == nullptr) {
            return;
        }
        // Stopped before anything is triggered, so that no later tick acts on another popup.
        chooser.stop();
        for (QAction* a : menu->actions()) {
            if (a->text().toStdString() == text("MENU_AUTOSWITCH")) {
                chosen = true;
                // The popup is closed before its action opens the dialog.
                menu->close();
                a->trigger();
            }
        }
        // Closes the menu even when no entry matched, so the test fails on the check of chosen
        // instead of hanging in an open menu.
        menu->close();
    });
    chooser.start();
    window_->command(ids::kMenuButton);
    EXPECT_TRUE(chosen);
    EXPECT_TRUE(dialog_->isVisible());
}

}  // namespace
