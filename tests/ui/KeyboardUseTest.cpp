// Every dialog can be used from the keyboard and by a screen reader: each
// control has an accessible name, Tab reaches every control that takes input,
// the focused skinned button shows a ring and Space or Enter press it, and the
// arrow keys walk across the keyboard picture.
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <set>

#include "tests/ui/MainWindowFixture.h"
#include "ui/BitmapSlider.h"
#include "ui/FirmwareUpdateDialog.h"
#include "ui/KeyAssignmentDialog.h"
#include "ui/PanelPicture.h"
#include "ui/ProfileManagerDialog.h"

using namespace qm;
using namespace qm::ui;
using namespace qm::ui::testing;

namespace {

bool isControl(QWidget* w) {
    return qobject_cast<QAbstractButton*>(w) != nullptr || qobject_cast<QComboBox*>(w) != nullptr ||
           qobject_cast<QLineEdit*>(w) != nullptr ||
           qobject_cast<QAbstractItemView*>(w) != nullptr ||
           qobject_cast<QAbstractSlider*>(w) != nullptr ||
           qobject_cast<PanelPicture*>(w) != nullptr || qobject_cast<BitmapSlider*>(w) != nullptr;
}

// The dialog's own visible controls (not the parts inside a combo box or list).
std::vector<QWidget*> controlsOf(QWidget* dialog) {
    std::vector<QWidget*> out;
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (!isControl(w) || !w->isVisibleTo(dialog) || !w->isEnabled()) {
            continue;
        }
        // A picture the pointer and the focus pass through is decoration.
        if (w->focusPolicy() == Qt::NoFocus && w->testAttribute(Qt::WA_TransparentForMouseEvents)) {
            continue;
        }
        QWidget* p = w->parentWidget();
        bool inner = false;
        for (; p != nullptr && p != dialog; p = p->parentWidget()) {
            inner = inner || isControl(p);
        }
        if (!inner) {
            out.push_back(w);
        }
    }
    return out;
}

QString accessibleName(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a != nullptr ? a->text(QAccessible::Name) : QString();
}

class KeyboardUseTest : public MainWindowFixture {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startShownWindow());
        // The window activates itself once it shows; let that pass before a
        // dialog takes the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    // Every control is named; Tab from the first visits every one that takes
    // focus, and no display-only field is left without a name either.
    void checkDialog(QWidget* dialog, const char* what) {
        ASSERT_TRUE(dialog->isVisible()) << what;
        std::set<QWidget*> tabbable;
        for (QWidget* w : controlsOf(dialog)) {
            EXPECT_FALSE(accessibleName(w).trimmed().isEmpty())
                << what << ": " << w->metaObject()->className() << " "
                << w->objectName().toStdString() << " has no accessible name";
            if (w->focusPolicy() & Qt::TabFocus) {
                tabbable.insert(w);
            }
        }
        ASSERT_FALSE(tabbable.empty()) << what;
        // The dialog's own focus (which the window manager's activation only
        // hands to the application): what Tab moves.
        (*tabbable.begin())->setFocus(Qt::TabFocusReason);
        std::set<QWidget*> reached;
        for (size_t i = 0; i < 2 * tabbable.size() + 2; ++i) {
            QWidget* focused = dialog->focusWidget();
            ASSERT_NE(focused, nullptr) << what;
            reached.insert(focused);
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        for (QWidget* w : tabbable) {
            EXPECT_TRUE(reached.count(w) != 0)
                << what << ": Tab never reaches " << w->objectName().toStdString();
        }
    }
};

TEST_F(KeyboardUseTest, EveryDialogIsNamedAndWalkedWithTab) {
    window_->command(ids::kProfileMenuButton);
    auto* profiles = window_->findChild<ProfileManagerDialog*>();
    ASSERT_NE(profiles, nullptr);
    checkDialog(profiles, "profile manager");
    QTest::keyClick(profiles, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !profiles->isVisible(); }));

    window_->command(ids::kCmdUpdate);
    auto* update = window_->findChild<FirmwareUpdateDialog*>();
    ASSERT_NE(update, nullptr);
    checkDialog(update, "firmware update");
    update->reject();

    auto* keyDialog = window_->findChild<KeyAssignmentDialog*>();
    ASSERT_NE(keyDialog, nullptr);
    named(window_.get(), "KEY_01E")->click();
    QTest::mouseClick(named(keyDialog, "CONTROL_MEDIA"), Qt::LeftButton);
    checkDialog(keyDialog, "key dialog, multimedia page");
    QTest::mouseClick(named(keyDialog, "CONTROL_MACRO"), Qt::LeftButton);
    checkDialog(keyDialog, "key dialog, macro page");
    QTest::mouseClick(named(keyDialog, "CONTROL_CANCEL"), Qt::LeftButton);
}

// The main window and About: every control named, and Tab walks the main
// window as it reads: title bar, profile row, keys, lighting panel, OK row.
TEST_F(KeyboardUseTest, MainWindowAndAboutAreNamedAndWalkedInReadingOrder) {
    checkDialog(window_.get(), "main window");

    QWidget* w = window_.get();
    const std::vector<QWidget*> landmarks = {
        named(w, "CONTROL_HELP"),
        named(w, "CONTROL_MENU"),
        named(w, "CONTROL_MINIMIZE"),
        named(w, "CONTROL_CLOSE"),
        named(w, "FUNC_PROFILE1"),
        named(w, "FUNC_PROFILE2"),
        named(w, "FUNC_PROFILE3"),
        window_->profileStrip().nextArrow(),
        named(w, "FUNC_PROFILES"),
        named(w, "FUNC_MACRO"),
        named(w, "FUNC_SWITCH"),
        named(w, "FUNC_DEFAULT"),
        window_->keyView().button(1022),  // Esc, first of the keyboard picture
        window_->keyView().button(1118),  // numeric Enter, on a later row
        // The lighting panel while the lighting is off: the switch, then the rates.
        named<QWidget>(w, "CONTROL_DengStaPic"),
        named(w, "FUNC_REPORT1"),
        named(w, "FUNC_REPORT4"),
        named(w, "CONTROL_OK"),
        named(w, "CONTROL_CANCEL"),
    };
    landmarks.front()->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> walked;
    for (int i = 0; i < 400 && (walked.empty() || w->focusWidget() != walked.front()); ++i) {
        walked.push_back(w->focusWidget());
        QTest::keyClick(w->focusWidget(), Qt::Key_Tab);
    }
    ASSERT_EQ(w->focusWidget(), walked.front()) << "Tab comes round again";
    size_t previous = 0;
    for (QWidget* landmark : landmarks) {
        const auto at = std::find(walked.begin(), walked.end(), landmark);
        ASSERT_NE(at, walked.end()) << landmark->objectName().toStdString();
        const size_t index = size_t(at - walked.begin());
        EXPECT_GE(index, previous) << landmark->objectName().toStdString();
        previous = index;
    }
    EXPECT_EQ(walked.back(), named(w, "CONTROL_CANCEL")) << "Apply is off: Cancel ends the walk";

    // Space on the lighting switch (a picture) turns the lighting panel on; its
    // controls are named and reached as well.
    QWidget* lightingSwitch = named<QWidget>(w, "CONTROL_DengStaPic");
    lightingSwitch->setFocus(Qt::TabFocusReason);
    QTest::keyClick(lightingSwitch, Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return named<QWidget>(w, "CONTROL_XGcombox")->isVisible(); }));
    checkDialog(window_.get(), "main window, lighting on");

    window_->command(ids::kCmdAbout);
    ASSERT_NE(window_->about(), nullptr);
    checkDialog(window_->about(), "About");
}

TEST_F(KeyboardUseTest, AFocusedSkinnedButtonShowsARingAndSpaceOrEnterPressIt) {
    auto* keyDialog = window_->findChild<KeyAssignmentDialog*>();
    ASSERT_NE(keyDialog, nullptr);
    SkinButton* f1 = named(window_.get(), "KEY_03B");
    const QImage unfocused = f1->grab().toImage();
    f1->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(f1->hasFocus());
    EXPECT_NE(f1->grab().toImage(), unfocused) << "no focus ring";

    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        f1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f1, key);
        EXPECT_TRUE(waitFor([&] { return keyDialog->isVisible(); })) << int(key);
        EXPECT_EQ(keyDialog->windowTitle().toStdString(), "Key settings \xE2\x80\x94 F1")
            << int(key);
        QTest::mouseClick(named(keyDialog, "CONTROL_CANCEL"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return !keyDialog->isVisible(); }));
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }
}

TEST_F(KeyboardUseTest, ArrowKeysWalkAcrossTheKeyboardPicture) {
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    const struct {
        const char* from;
        Qt::Key arrow;
        const char* to;
    } cases[] = {{"KEY_01E", Qt::Key_Right, "KEY_01F"},   // A -> S
                 {"KEY_01F", Qt::Key_Left, "KEY_01E"},    // S -> A
                 {"KEY_01E", Qt::Key_Up, "KEY_010"},      // A -> Q
                 {"KEY_010", Qt::Key_Down, "KEY_01E"},    // Q -> A
                 {"KEY_03B", Qt::Key_Right, "KEY_03C"}};  // F1 -> F2
    for (const auto& c : cases) {
        SkinButton* from = named(window_.get(), c.from);
        from->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(from->hasFocus()) << c.from;
        QTest::keyClick(from, c.arrow);
        EXPECT_EQ(QApplication::focusWidget(), named(window_.get(), c.to))
            << c.from << " -> " << c.to;
    }
    // A key button is named by its key for screen readers.
    EXPECT_EQ(accessibleName(named(window_.get(), "KEY_03B")), "F1");
}

}  // namespace
