// The arrows, bars and lock lights around the main window's profile buttons:
// the bar under the active profile is lit and the arrows switch from it as the
// buttons do; the lights follow the host's locks (on X11, with a real server).
#include <xcb/xcb.h>
// xkb.h names a field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <QGuiApplication>
#include <QTest>

#include "tests/ui/MainWindowFixture.h"
#include "ui/HostLockLights.h"
#include "ui/ProfileStrip.h"
#include "wire/FrameLayout.h"

using namespace qm;
using namespace qm::ui;
using namespace qm::ui::testing;

namespace {

class ProfileStripTest : public MainWindowFixture {
  protected:
    int keyboardsProfile() const {
        return keyboard_->firmware().memory(sim::Memory::Info)[wire::kInfoActiveProfile];
    }
    void expectShown(int profile) {
        ProfileStrip& strip = window_->profileStrip();
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(strip.bar(p)->isSelected(), p == profile) << "bar " << p;
            EXPECT_EQ(strip.bar(p)->currentLook(),
                      p == profile ? SkinButton::Look::Selected : SkinButton::Look::Unselected);
            EXPECT_EQ(named(window_.get(), profileButtonKey(p))->isSelected(), p == profile);
        }
        EXPECT_EQ(strip.previousArrow()->isEnabled(), profile > 0);
        EXPECT_EQ(strip.nextArrow()->isEnabled(), profile < 2);
    }
};

TEST_F(ProfileStripTest, ArrowsSwitchAndTheBarFollowsTheActiveProfile) {
    ASSERT_NO_FATAL_FAILURE(startShownWindow());
    ProfileStrip& strip = window_->profileStrip();
    expectShown(0);
    const struct {
        SkinButton* arrow;
        int expected;
    } clicks[] = {{strip.nextArrow(), 1},
                  {strip.nextArrow(), 2},
                  {strip.previousArrow(), 1},
                  {strip.previousArrow(), 0}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.arrow->objectName().toStdString() + " to " + std::to_string(c.expected));
        QTest::mouseClick(c.arrow, Qt::LeftButton);
        EXPECT_EQ(keyboardsProfile(), c.expected);
        expectShown(c.expected);
    }
    // A profile button moves the bar as well.
    QTest::mouseClick(named(window_.get(), profileButtonKey(2)), Qt::LeftButton);
    EXPECT_EQ(keyboardsProfile(), 2);
    expectShown(2);
    // Dimmed at the end: a click there does nothing.
    QTest::mouseClick(strip.nextArrow(), Qt::LeftButton);
    EXPECT_EQ(keyboardsProfile(), 2);
}

TEST(LockIndicatorState, EachLockReadsItsOwnIndicatorBit) {
    const LockIndicators usual{1, 0, 2};  // the X server's usual order: Caps, Num, Scroll
    const struct {
        uint32_t state;
        LockIndicators where;
        LockStates expected;
    } cases[] = {
        {0x0, usual, {false, false, false}},
        {0x1, usual, {false, true, false}},
        {0x2, usual, {true, false, false}},
        {0x4, usual, {false, false, true}},
        {0x7, usual, {true, true, true}},
        // Other indicators lit (Compose, Kana, ...) light nothing here.
        {0xfffffff8u, usual, {false, false, false}},
        // A keymap without a Scroll Lock indicator: never lit.
        {0xffffffffu, {5, 31, -1}, {true, true, false}},
        {0x80000000u, {5, 31, -1}, {false, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(locksFromIndicatorState(c.state, c.where), c.expected);
    }
}

// Caps Lock locked and unlocked on the X server (as its key would) lights and
// darkens the CAPS light, through the server's own notification.
TEST_F(ProfileStripTest, CapsLightFollowsTheServersCapsLock) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "the host's locks are read on X11 only";
    }
    startWindow(true);
    ASSERT_TRUE(window_->hostLocks().available());
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(c), 0);
    xcb_xkb_use_extension_reply_t* use =
        xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr);
    ASSERT_NE(use, nullptr);
    free(use);
    auto lockCaps = [&](bool on) {
        xcb_xkb_latch_lock_state(c, XCB_XKB_ID_USE_CORE_KBD, XCB_MOD_MASK_LOCK,
                                 on ? XCB_MOD_MASK_LOCK : 0, 0, 0, 0, 0, 0);
        xcb_flush(c);
    };
    SkinButton* caps = window_->profileStrip().light(1);
    for (const bool on : {true, false, true, false}) {
        SCOPED_TRACE(on ? "locked" : "unlocked");
        lockCaps(on);
        EXPECT_TRUE(waitFor([&] { return caps->isSelected() == on; }));
        EXPECT_EQ(window_->hostLocks().states().caps, on);
    }
    xcb_disconnect(c);
}

}  // namespace
