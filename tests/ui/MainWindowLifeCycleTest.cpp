#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <thread>

#include "editing/KeyView.h"
#include "platform/CopyChannel.h"
#include "platform/WindowTags.h"
#include "tests/ui/MainWindowFixture.h"
#include "ui/MainWindowIds.h"
#include "ui/QuillmapApp.h"
#include "ui/TrayIcon.h"
#include "wire/FrameLayout.h"

using namespace qm;
using namespace qm::ui;
using namespace qm::ui::testing;

TEST_F(MainWindowFixture, StartsHiddenThenOpensOnceWhenTheKeyboardIsThere) {
    startWindow(true);
    // Hidden until the init message ran; then the first arrival opens it once.
    EXPECT_FALSE(window_->isVisible());
    ASSERT_TRUE(waitFor([&] { return window_->controller().initComplete(); }));
    ASSERT_TRUE(waitFor([&] { return window_->isVisible(); }));
    EXPECT_EQ(window_->trayIconResource(), ids::kIconDevice);
    EXPECT_TRUE(startHidden_.load());  // never opens by itself again

    // Unplug: dialogs close, the window hides, the tray shows 128.
    keyboard_->unplug();
    ASSERT_TRUE(waitFor([&] { return window_->trayIconResource() == ids::kIconApp; }));
    EXPECT_TRUE(waitFor([&] { return !window_->isVisible(); }));
    // Plugged again: the icon comes back but the window stays in the tray.
    keyboard_->plug();
    ASSERT_TRUE(waitFor([&] { return window_->trayIconResource() == ids::kIconDevice; }));
    QTest::qWait(100);
    EXPECT_FALSE(window_->isVisible());
}

TEST_F(MainWindowFixture, WithoutKeyboardOpenShowsTheNoDevicePrompt) {
    startWindow(false);
    ASSERT_TRUE(waitFor([&] { return window_->controller().initComplete(); }));
    QTest::qWait(100);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(window_->trayIconResource(), ids::kIconApp);
    window_->command(ids::kCmdOpen);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], text("MAIN_NO_DEVICE_PROMPT"));
    EXPECT_FALSE(window_->isVisible());
}

TEST_F(MainWindowFixture, RequestsOfAnotherCopyWithAWrongTagAreIgnored) {
    startWindow(false);
    ASSERT_TRUE(waitFor([&] { return window_->controller().initComplete(); }));
    const platform::CopyHandler handler = copyRequestHandler(*window_);
    EXPECT_EQ(handler({platform::kMsgOpen, platform::kKillTag, 0}), 0);
    EXPECT_EQ(handler({platform::kMsgKill, platform::kOpenTag, 0}), 0);
    QTest::qWait(50);
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(window_->controller().exited());
    // The right tag is taken at once and carried out on the window's thread.
    EXPECT_EQ(handler({platform::kMsgKill, platform::kKillTag, 0}), 1);
    EXPECT_FALSE(window_->controller().exited());
    EXPECT_TRUE(waitFor([&] { return window_->controller().exited(); }));
}

// Another copy's --keyboard-event drives this copy's emulated keyboard, which
// then acts as the real one: pulled out, plugged in again, reset. A copy
// without an emulated keyboard refuses.
TEST_F(MainWindowFixture, KeyboardEventsOfAnotherCopyDriveTheDemoKeyboardOnly) {
    startWindow(true);
    ASSERT_TRUE(waitFor([&] { return window_->controller().keyboardPresent(); }));
    const auto request = [](app::DemoKeyboardEvent e) {
        return platform::CopyRequest{platform::kMsgKeyboardEvent, platform::kKeyboardEventTag,
                                     static_cast<int64_t>(e)};
    };
    EXPECT_EQ(copyRequestHandler(*window_)(request(app::DemoKeyboardEvent::Unplug)), 0);
    EXPECT_TRUE(keyboard_->plugged());

    const platform::CopyHandler demo = copyRequestHandler(*window_, keyboard_.get());
    EXPECT_EQ(demo(request(app::DemoKeyboardEvent::Unplug)), 1);
    EXPECT_TRUE(waitFor([&] { return !window_->controller().keyboardPresent(); }));
    EXPECT_EQ(demo(request(app::DemoKeyboardEvent::Replug)), 1);
    EXPECT_TRUE(waitFor([&] { return window_->controller().keyboardPresent(); }));

    // Profile 2 chosen, then the keyboard's own reset: back on profile 0.
    named(window_.get(), profileButtonKey(2))->click();
    ASSERT_EQ(window_->controller().currentProfile(), 2);
    EXPECT_EQ(demo(request(app::DemoKeyboardEvent::FactoryReset)), 1);
    EXPECT_TRUE(waitFor([&] { return window_->controller().currentProfile() == 0; }));
    EXPECT_TRUE(named(window_.get(), profileButtonKey(0))->isSelected());
    EXPECT_FALSE(named(window_.get(), profileButtonKey(2))->isSelected());

    // A lighting key: the next mode on the keyboard, which the window reads back.
    const int before = window_->controller().lightingParams().state().mode;
    EXPECT_EQ(demo(request(app::DemoKeyboardEvent::LightingChanged)), 1);
    const auto keyboardsMode = [&] {
        return int(keyboard_->firmware().memory(sim::Memory::Params)[0]);
    };
    EXPECT_NE(keyboardsMode(), before);
    EXPECT_TRUE(waitFor(
        [&] { return window_->controller().lightingParams().state().mode == keyboardsMode(); }));
}

TEST_F(MainWindowFixture, EnterAndEscapeDoNothingCloseHidesAndExitEnds) {
    ASSERT_NO_FATAL_FAILURE(startShownWindow());
    QSignalSpy exits(window_.get(), &MainWindow::exitRequested);
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(window_.get(), Qt::Key(key));
    }
    EXPECT_TRUE(window_->isVisible());
    window_->close();  // the system close command hides
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(exits.count(), 0);
    // So does the window's own close button.
    window_->command(ids::kCmdOpen);
    ASSERT_TRUE(waitFor([&] { return window_->isVisible(); }));
    window_->command(ids::kClose);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(exits.count(), 0);
    window_->command(ids::kCmdExit);
    ASSERT_EQ(exits.count(), 1);
    EXPECT_EQ(exits.at(0).at(0).toInt(), 0);
}

TEST_F(MainWindowFixture, TheHeaderNamesTheKeyboardWhileItIsThere) {
    ASSERT_NO_FATAL_FAILURE(startShownWindow());
    auto* header = window_->findChild<QLabel*>("keyboardHeader");
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->isVisible());
    EXPECT_EQ(header->text(),
              QString::fromUtf8("M88-RGB Keyboard, variant A \u00b7 firmware 1.07"));
    keyboard_->unplug();
    EXPECT_TRUE(waitFor([&] { return header->text() == QStringLiteral("No keyboard"); }));
}

TEST_F(MainWindowFixture, ExitWithUnappliedEditsAsksApplyDiscardOrCancel) {
    ASSERT_NO_FATAL_FAILURE(startShownWindow());
    QSignalSpy exits(window_.get(), &MainWindow::exitRequested);
    window_->controller().setApplyEnabled(true);
    pendingEditsAnswer_ = platform::PendingEditsChoice::Cancel;
    window_->command(ids::kCmdExit);  // the tray's Exit
    EXPECT_EQ(questions_, std::vector<std::string>{text("EXIT_UNAPPLIED_ASK")});
    EXPECT_EQ(exits.count(), 0);
    EXPECT_TRUE(named(window_.get(), "CONTROL2_APPLY")->isEnabled());

    pendingEditsAnswer_ = platform::PendingEditsChoice::Discard;
    window_->command(ids::kCmdMenuExit);  // the main menu's Exit
    EXPECT_EQ(questions_.size(), 2u);
    EXPECT_EQ(exits.count(), 1);
}

TEST_F(MainWindowFixture, SwitchingThePanelModeTwiceReturnsToTheFirstLook) {
    ASSERT_NO_FATAL_FAILURE(startShownWindow());
    SkinButton* sw = named(window_.get(), "FUNC_SWITCH");
    const QString functionLabel = sw->text();
    EXPECT_EQ(functionLabel.toStdString(), text("MAIN_SWITCH_FUNCTION_TEXT"));
    sw->click();
    EXPECT_EQ(window_->controller().panelMode(), 1);
    EXPECT_EQ(sw->text().toStdString(), text("MAIN_SWITCH_COLOR_TEXT"));
    SkinButton* a = named(window_.get(), "KEY_01E");
    EXPECT_EQ(a->currentLook(), SkinButton::Look::Unselected);

    // Colour mode: G1 and the key at position 0 share one mark.
    named(window_.get(), "FUNC_G1")->click();
    EXPECT_EQ(a->currentLook(), SkinButton::Look::Selected);
    a->click();
    EXPECT_EQ(a->currentLook(), SkinButton::Look::Unselected);
    EXPECT_TRUE(window_->controller().applyEnabled());

    sw->click();
    EXPECT_EQ(window_->controller().panelMode(), 0);
    EXPECT_EQ(sw->text(), functionLabel);
    EXPECT_NE(a->currentLook(), SkinButton::Look::Unselected);
}

TEST_F(MainWindowFixture, ArrivalLoadsTheKeyboardIntoTheKeyView) {
    ASSERT_NO_FATAL_FAILURE(startShownWindow());
    // The profile button of the keyboard's active profile is pressed.
    const int active = link_.activeProfileCache();
    ASSERT_GE(active, 0);
    EXPECT_TRUE(named(window_.get(), profileButtonKey(active))->isSelected());
    // Every key button has a tooltip naming its key; Apply has nothing to send.
    EXPECT_FALSE(named(window_.get(), "KEY_01E")->accessibleDescription().isEmpty());
    EXPECT_FALSE(window_->controller().applyEnabled());
}

TEST_F(MainWindowFixture, ApplySendsTheMarksAndTurnsTheBusyIndicator) {
    ASSERT_NO_FATAL_FAILURE(startShownWindow());
    // A slow bus, so that Apply lasts several steps of the wheel.
    keyboard_->setReportDelay(std::chrono::microseconds(10000));
    named(window_.get(), "FUNC_SWITCH")->click();
    named(window_.get(), "KEY_01E")->click();  // mark the key at position 0
    ASSERT_TRUE(window_->controller().applyEnabled());
    keyboard_->clearLog();

    named(window_.get(), "CONTROL2_APPLY")->click();
    EXPECT_FALSE(window_->controller().applyEnabled());
    EXPECT_FALSE(window_->busyIndicator().running());
    // The active profile's key map goes out in a bracket (seven frames of
    // model A), and the wheel turned while it did, although the loop never ran.
    const auto frames = keyboard_->framesReceived();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front()[3], 0x01);  // CMD_BEGIN
    EXPECT_EQ(frames.back()[3], 0x02);   // CMD_END
    const auto keymapFrames =
        std::count_if(frames.begin(), frames.end(), [](const auto& f) { return f[3] == 0x08; });
    EXPECT_EQ(keymapFrames, 7);
    EXPECT_GT(window_->busyIndicator().steps(), 0);
}

namespace {

QMessageBox* visibleBox() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

}  // namespace

// The factory key matrix cannot be read when the keyboard arrives: the user is
// told with a real message box, built and run on the GUI thread (never on the
// device monitor's), and the arrival goes on.
class UnreadFactoryMatrix : public MainWindowFixture,
                            public ::testing::WithParamInterface<bool /* pulled out */> {};

TEST_P(UnreadFactoryMatrix, IsToldOnTheGuiThread) {
    const bool pulledOut = GetParam();
    realPrompts_ = true;
    prepareKeyboard_ = [pulledOut](sim::SimKeyboard& kb) {
        if (pulledOut) {
            // The monitor's first look takes one frame; the arrival loses the
            // keyboard after the second chunk of the factory matrix.
            kb.unplugAfterFrames(3);
        } else {
            kb.rejectCommand(wire::cmd::ReadDefaultKeymap, 255);
        }
    };
    int boxes = 0;
    bool onGuiThread = true;
    QString shown;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (QMessageBox* box = visibleBox()) {
            ++boxes;
            onGuiThread = onGuiThread && box->thread() == QApplication::instance()->thread();
            shown = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    watcher.start(5);
    startWindow(true);
    ASSERT_TRUE(waitFor([&] { return boxes == 1; }));
    EXPECT_TRUE(onGuiThread);
    EXPECT_EQ(shown.toStdString(), text("MAIN_DEFAULT_MATRIX_PROMPT"));
    // Arrival went on: the keyboard shows in the tray, or has gone again.
    const int expectedIcon = pulledOut ? ids::kIconApp : ids::kIconDevice;
    ASSERT_TRUE(waitFor([&] {
        return window_->trayIconResource() == expectedIcon && startHidden_.load() &&
               link_.devicePresent() == !pulledOut;
    }));
    QTest::qWait(50);
    EXPECT_EQ(boxes, 1);
}

INSTANTIATE_TEST_SUITE_P(RefusedOrPulledOut, UnreadFactoryMatrix, ::testing::Values(false, true));

// Another copy's requests are answered at once and carried out afterwards: a
// second start whose hand-over opens the no-keyboard box gets its answer while
// the box is open, and a kill request that comes meanwhile still ends this
// copy through its exit path, closing the box.
TEST_F(MainWindowFixture, KillIsTakenWhileTheNoKeyboardBoxIsOpen) {
    realPrompts_ = true;
    startWindow(false);
    ASSERT_TRUE(
        waitFor([&] { return window_->controller().initComplete() && startHidden_.load(); }));

    QTemporaryDir runtime;
    platform::CopyChannelServer server(platform::kMainWindowMarker);
    ASSERT_TRUE(server.open(runtime.path().toStdString() + "/", ::getpid()));
    ASSERT_TRUE(server.serve(copyRequestHandler(*window_)));
    QSignalSpy exits(window_.get(), &MainWindow::exitRequested);

    auto send = [&](uint32_t message, uint32_t tag) {
        return platform::sendToSocket(server.path(), platform::kMainWindowMarker, {message, tag, 0},
                                      5000);
    };
    std::atomic<bool> openAnswered{false};
    platform::CopySendResult open;
    std::thread opener([&] {
        open = send(platform::kMsgOpen, platform::kOpenTag);
        openAnswered = true;
    });
    std::atomic<bool> killAnswered{false};
    platform::CopySendResult kill;
    std::thread killer;
    QString boxText;
    bool openAnsweredWhileBoxOpen = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QMessageBox* box = visibleBox();
        if (box == nullptr) {
            return;
        }
        if (!killer.joinable()) {
            boxText = box->text();
            killer = std::thread([&] {
                kill = send(platform::kMsgKill, platform::kKillTag);
                killAnswered = true;
            });
        }
        openAnsweredWhileBoxOpen = openAnsweredWhileBoxOpen || openAnswered.load();
        // Should the kill not get through, the box must not keep the test forever.
        if (killAnswered.load() && kill.status != platform::CopySendStatus::Delivered) {
            box->button(QMessageBox::Ok)->click();
        }
    });
    watcher.start(5);

    ASSERT_TRUE(
        waitFor([&] { return exits.count() == 1 || (killAnswered && openAnswered); }, 20000));
    opener.join();
    if (killer.joinable()) {
        killer.join();
    }
    watcher.stop();
    server.close();
    EXPECT_EQ(boxText.toStdString(), text("MAIN_NO_DEVICE_PROMPT"));
    EXPECT_EQ(open.status, platform::CopySendStatus::Delivered);
    EXPECT_EQ(open.reply, 1);
    EXPECT_TRUE(openAnsweredWhileBoxOpen);
    EXPECT_EQ(kill.status, platform::CopySendStatus::Delivered);
    EXPECT_EQ(kill.reply, 1);
    EXPECT_TRUE(waitFor([&] { return exits.count() == 1; }));
    EXPECT_TRUE(window_->controller().exited());
    EXPECT_EQ(visibleBox(), nullptr);
}

TEST_F(MainWindowFixture, HiddenItHoldsNoPicturesAndOpenedItShowsWhatTheControllerSays) {
    ASSERT_NO_FATAL_FAILURE(startShownWindow());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    const QImage functionLook = window_->grab().toImage();
    window_->command(ids::kSwitch);
    const QImage colourLook = window_->grab().toImage();
    ASSERT_NE(colourLook, functionLook);
    window_->command(ids::kSwitch);

    // Each time the mode changes while hidden: opened, the window shows that mode
    // exactly as it did before it ever hid.
    for (const QImage* expected : {&colourLook, &functionLook}) {
        window_->hide();
        EXPECT_TRUE(window_->picturesReleased());
        EXPECT_TRUE(window_->background().isNull());
        EXPECT_TRUE(window_->surfaces().normal.isNull());
        EXPECT_TRUE(window_->surfaces().colour0.isNull());
        window_->command(ids::kSwitch);
        window_->command(ids::kCmdOpen);
        ASSERT_TRUE(window_->isVisible());
        EXPECT_FALSE(window_->picturesReleased());
        EXPECT_TRUE(window_->grab().toImage() == *expected)
            << "panel mode " << window_->controller().panelMode();
    }
}
