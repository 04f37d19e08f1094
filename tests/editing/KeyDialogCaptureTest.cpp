// Key capture on the single-key page: key events as the toolkit delivers them,
// turned into hook data and then into the catalogue's KeyCodes.
#include <gtest/gtest.h>

#include <set>

#include "config/SimKeyboardFixture.h"
#include "editing/KeyDialogModel.h"
#include "editing/KeyView.h"
#include "keys/KeyCatalogue.h"
#include "platform/KeyTranslate.h"

namespace qm::editing {
namespace {

using platform::HookKeyEvent;
using platform::KeyEventInput;
using platform::KeyTransition;
using platform::NumLockState;
namespace qtkey = platform::qtkey;

keys::KeyCode codeOf(const HookKeyEvent& e) {
    return keys::keyCodeFromKeyEvent(e.vk, e.lParam);
}

HookKeyEvent keyEvent(int evdev, int qtKey, uint32_t mods = 0,
                      KeyTransition t = KeyTransition::Press,
                      NumLockState numLock = NumLockState::Unknown) {
    return platform::translateKeyEvent({evdev, qtKey, mods, numLock, t});
}

// Every key a keyboard can send names its own catalogue row: the KeyCode the
// hook data gives is the key's Windows scan code, and every keyboard row of
// the catalogue is reached by some key.
TEST(KeyCaptureTranslation, EveryKeyboardKeyOfTheCatalogueIsToldApart) {
    std::set<keys::KeyCode> reached;
    for (int evdev = 1; evdev < 256; ++evdev) {
        for (NumLockState numLock : {NumLockState::On, NumLockState::Off}) {
            const HookKeyEvent e = keyEvent(evdev, 0, 0, KeyTransition::Press, numLock);
            if (!e.known) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "evdev " << evdev);
            // Keys outside the catalogue (F14 and up) give 0 and are passed on.
            const keys::KeyCode k = codeOf(e);
            if (k != keys::kNoKey) {
                EXPECT_EQ(k, (e.lParam >> 16) & 0x1FF);
                reached.insert(k);
            }
        }
    }
    reached.insert(codeOf(keyEvent(99, qtkey::SysReq, qtkey::AltModifier)));
    reached.insert(codeOf(keyEvent(119, qtkey::Pause, qtkey::ControlModifier)));

    // Rows no keyboard key sends: mouse buttons and wheel, the mouse extras and
    // the function row, and the second Right Shift row (right Shift is 0x036).
    const std::set<keys::KeyCode> notKeys = {0x171, 0x172, 0x173, 0x161, 0x162, 0x170, 0x16E,
                                             0x16F, 0x174, 0x175, 0x176, 0x177, 0x178, 0x179,
                                             0x17A, 0x17B, 0x17C, 0x17D, 0x17E, 0x136};
    const auto& catalogue = keys::keyCatalogue();
    for (int slot = 0; slot < keys::kCatalogueSlots; ++slot) {
        const keys::KeyCode code = keys::keyCodeFromIndex(slot);
        if (catalogue[slot].listCode == keys::kEmptyListCode || notKeys.count(code) != 0) {
            continue;
        }
        EXPECT_TRUE(reached.count(code) != 0) << std::hex << "no key sends 0x" << code;
    }
}

class CaptureTest : public testing::Test {
  protected:
    config_test::SimKeyboardFixture kb{sim::Variant::A};
    platform::ManualTickClock clock;
    editing::MacroEditor editor{kb.session, clock, nullptr};
    KeyDialogModel dialog{kb.session, editor};

    // What the event filter does: the low-level view first, then the thread hook.
    bool deliver(const HookKeyEvent& e) {
        if (!e.known) {
            return false;
        }
        if (dialog.captureLowLevelHook(0, e.llMessage, e.llVk)) {
            return true;
        }
        return dialog.captureThreadHook(0, e.vk, e.lParam);
    }
};

constexpr int kButtonA = 1058;  // position 0, KeyCode 0x01E

TEST_F(CaptureTest, PressesAreCapturedReleasesAndRepeatsConsumedWithoutEffect) {
    ASSERT_TRUE(dialog.open(kButtonA, 0));
    ASSERT_TRUE(dialog.captureActive());
    EXPECT_FALSE(dialog.applyEnabled());

    // Right Shift: the name of 0x036, whatever the generic virtual-key code.
    EXPECT_TRUE(deliver(keyEvent(54, qtkey::Shift)));
    EXPECT_EQ(dialog.capturedCode(), 0x036);
    EXPECT_EQ(dialog.keyEditText(), keys::keyNameOf(0x036, kb.session.text));
    EXPECT_EQ(dialog.type(), keys::kTypeSingleKey);
    EXPECT_TRUE(dialog.applyEnabled());

    // Held B: the first press captures; repeats and releases are swallowed.
    EXPECT_TRUE(deliver(keyEvent(48, 'B')));
    EXPECT_EQ(dialog.capturedCode(), 0x030);
    EXPECT_TRUE(deliver(keyEvent(48, 'B', 0, KeyTransition::RepeatRelease)));
    EXPECT_TRUE(deliver(keyEvent(48, 'B', 0, KeyTransition::RepeatPress)));
    EXPECT_TRUE(deliver(keyEvent(54, qtkey::Shift, 0, KeyTransition::RepeatPress)));
    EXPECT_TRUE(deliver(keyEvent(54, qtkey::Shift, 0, KeyTransition::Release)));
    EXPECT_EQ(dialog.capturedCode(), 0x030);

    // Num 7 with Num Lock off is the numeric-pad key; Home is the navigation key.
    EXPECT_TRUE(deliver(keyEvent(71, qtkey::Home, qtkey::KeypadModifier)));
    EXPECT_EQ(dialog.capturedCode(), 0x047);
    EXPECT_TRUE(deliver(keyEvent(102, qtkey::Home)));
    EXPECT_EQ(dialog.capturedCode(), 0x147);

    // Print Screen reports only its release, which is captured.
    EXPECT_TRUE(deliver(keyEvent(99, qtkey::Print, 0, KeyTransition::Release)));
    EXPECT_EQ(dialog.capturedCode(), 0x137);

    // A media key is neither captured nor consumed.
    EXPECT_FALSE(deliver(keyEvent(115, qtkey::VolumeUp)));
    EXPECT_FALSE(deliver(keyEvent(0, qtkey::VolumeMute)));
    EXPECT_EQ(dialog.capturedCode(), 0x137);

    // The Windows keys come through the low-level view, press or release.
    EXPECT_TRUE(deliver(keyEvent(125, qtkey::Super_L, 0, KeyTransition::Release)));
    EXPECT_EQ(dialog.capturedCode(), 0x15B);
    EXPECT_TRUE(deliver(keyEvent(127, qtkey::Menu)));
    EXPECT_EQ(dialog.capturedCode(), 0x15D);
}

TEST_F(CaptureTest, MouseSourceConsumesKeysWithoutCapturing) {
    ASSERT_TRUE(dialog.open(kButtonA, 0));
    dialog.command(dlg::kSourceMouse);
    EXPECT_TRUE(deliver(keyEvent(30, 'A')));
    EXPECT_EQ(dialog.capturedCode(), 0);
    EXPECT_EQ(dialog.source(), KeySource::Mouse);
    dialog.selectMouseItem(3);
    dialog.ok();
    EXPECT_EQ(kb.masterEntry(0, 0x1E).type, keys::kTypeSingleKey);
    EXPECT_EQ(kb.masterEntry(0, 0x1E).value, 0x161u);
}

TEST_F(CaptureTest, CaptureStopsOffTheSingleKeyPageAndOnClose) {
    ASSERT_TRUE(dialog.open(kButtonA, 0));
    dialog.command(dlg::kTabMultimedia);
    EXPECT_FALSE(dialog.captureActive());
    EXPECT_FALSE(deliver(keyEvent(30, 'A')));
    dialog.command(dlg::kTabSingleKey);
    EXPECT_TRUE(dialog.captureActive());
    dialog.close();
    EXPECT_FALSE(dialog.captureActive());
    EXPECT_FALSE(deliver(keyEvent(30, 'A')));
    EXPECT_EQ(dialog.openCount(), 0);
}

TEST_F(CaptureTest, CapturingTheEditedKeyItselfStoresTheDefault) {
    {
        std::lock_guard lock(kb.doc.masterLock());
        kb.doc.master().keyBlock->setEntry(0, 0x1E, {keys::kTypeSingleKey, 0, 0x030, 1, 0});
    }
    ASSERT_TRUE(dialog.open(kButtonA, 0));
    EXPECT_EQ(dialog.keyEditText(), keys::keyNameOf(0x030, kb.session.text));
    EXPECT_TRUE(deliver(keyEvent(30, 'A')));
    EXPECT_EQ(dialog.capturedCode(), 0x01E);
    dialog.ok();
    const keys::KeyEntry e = kb.masterEntry(0, 0x1E);
    EXPECT_EQ(e.type, keys::kTypeDefault);
    EXPECT_EQ(e.selection, 1u);  // the mark is not the dialog's to change
}

// Tab and Esc are keys to assign here; Ctrl+Enter and Ctrl+Esc are the
// keyboard's way out, and what was captured before the Ctrl press stays.
TEST_F(CaptureTest, CtrlEnterAndCtrlEscLeaveTheCaptureKeepingTheKeyBeforeCtrl) {
    using Exit = KeyDialogModel::CaptureExit;
    struct Case {
        const char* what;
        int ctrlEvdev;
        int ctrlKey;
        int evdev;
        int qtKey;
        Exit exit;
    };
    const Case cases[] = {
        {"left Ctrl + Enter", 29, qtkey::Control, 28, qtkey::Return, Exit::Ok},
        {"right Ctrl + Num Enter", 97, qtkey::Control, 96, qtkey::Enter, Exit::Ok},
        {"left Ctrl + Esc", 29, qtkey::Control, 1, qtkey::Escape, Exit::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(dialog.open(kButtonA, 0));
        // Tab and Esc alone are captured as keys.
        EXPECT_TRUE(deliver(keyEvent(15, qtkey::Tab)));
        EXPECT_EQ(dialog.capturedCode(), 0x00F);
        EXPECT_TRUE(deliver(keyEvent(1, qtkey::Escape)));
        EXPECT_EQ(dialog.capturedCode(), 0x001);
        EXPECT_EQ(dialog.takeCaptureExit(), Exit::None);

        EXPECT_TRUE(deliver(keyEvent(c.ctrlEvdev, c.ctrlKey, qtkey::ControlModifier)));
        EXPECT_NE(dialog.capturedCode(), 0x001);  // Ctrl alone is a key too
        EXPECT_TRUE(deliver(keyEvent(c.evdev, c.qtKey, qtkey::ControlModifier)));
        EXPECT_EQ(dialog.takeCaptureExit(), c.exit);
        EXPECT_EQ(dialog.takeCaptureExit(), Exit::None);
        EXPECT_EQ(dialog.capturedCode(), 0x001);
        EXPECT_EQ(dialog.keyEditText(), keys::keyNameOf(0x001, kb.session.text));
        EXPECT_TRUE(deliver(
            keyEvent(c.ctrlEvdev, c.ctrlKey, qtkey::ControlModifier, KeyTransition::Release)));
        if (c.exit == Exit::Ok) {
            dialog.ok();
            EXPECT_EQ(kb.masterEntry(0, 0x1E).type, keys::kTypeSingleKey);
            EXPECT_EQ(kb.masterEntry(0, 0x1E).value, 0x001u);
        } else {
            dialog.close();
        }
    }
    // Ctrl pressed and released, then Enter: Enter is a key again.
    ASSERT_TRUE(dialog.open(kButtonA, 0));
    EXPECT_TRUE(deliver(keyEvent(29, qtkey::Control, qtkey::ControlModifier)));
    EXPECT_TRUE(deliver(keyEvent(29, qtkey::Control, 0, KeyTransition::Release)));
    EXPECT_TRUE(deliver(keyEvent(28, qtkey::Return)));
    EXPECT_EQ(dialog.takeCaptureExit(), Exit::None);
    EXPECT_EQ(dialog.capturedCode(), 0x01C);
    dialog.close();
}

}  // namespace
}  // namespace qm::editing
