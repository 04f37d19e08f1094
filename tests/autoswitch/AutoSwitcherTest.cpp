// The settle time and the pause, driven by a hand-moved clock: the timer fires
// when the test moves the clock past its deadline, never by sleeping.
#include "autoswitch/AutoSwitcher.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/TickClock.h"

namespace {

using namespace qm::autoswitch;

constexpr pid_t kOwnPid = 4242;

class ManualSettleTimer : public SettleTimer {
  public:
    explicit ManualSettleTimer(qm::platform::ManualTickClock& clock) : clock_(clock) {}
    void start(int ms) override { deadline_ = clock_.nowMs() + static_cast<uint64_t>(ms); }
    void stop() override { deadline_.reset(); }
    bool running() const { return deadline_.has_value(); }
    // Moves the clock by ms, firing the timer on the way if it is due.
    void advance(uint64_t ms, AutoSwitcher& switcher) {
        const uint64_t until = clock_.nowMs() + ms;
        if (deadline_ && *deadline_ <= until) {
            clock_.set(*deadline_);
            deadline_.reset();
            switcher.settleTimeElapsed();
        }
        clock_.set(until);
    }

  private:
    qm::platform::ManualTickClock& clock_;
    std::optional<uint64_t> deadline_;
};

class RecordingTarget : public SwitchTarget {
  public:
    bool canSwitch = true;
    std::vector<int> switches;  // onboard profiles 0..2
    bool canSwitchAutomatically() const override { return canSwitch; }
    bool keyboardPresent() const override { return true; }
    void requestProfileSwitch(int onboardProfile) override { switches.push_back(onboardProfile); }
};

class AutoSwitcherTest : public testing::Test {
  protected:
    AutoSwitcherTest() {
        switcher_.setSettings(
            {true, kLeaveAsItIs, {{"game", 3}, {"editor", 2}, {"browser", 1}, {"tool.bin", 2}}});
        switcher_.switchConditionsChanged();
    }
    void focus(const std::string& instance, pid_t pid = 100) {
        switcher_.activeWindowChanged({instance, instance, "", pid});
    }
    void advance(uint64_t ms) { timer_.advance(ms, switcher_); }

    qm::platform::ManualTickClock clock_{1000};
    ManualSettleTimer timer_{clock_};
    RecordingTarget target_;
    AutoSwitcher switcher_{target_, timer_, kOwnPid, [](pid_t pid) {
                               return pid == 777 ? std::string("tool.bin") : std::string();
                           }};
};

TEST_F(AutoSwitcherTest, OnlyAFocusThatStaysForTheSettleTimeSwitches) {
    focus("game");
    advance(kSettleMs - 1);
    EXPECT_TRUE(target_.switches.empty());
    advance(1);
    EXPECT_EQ(target_.switches, std::vector<int>{2});

    // Alt+Tab through three windows within 100 ms: one switch, for the last.
    focus("browser");
    advance(40);
    focus("game");
    advance(40);
    focus("editor");
    advance(kSettleMs - 1);
    EXPECT_EQ(target_.switches, std::vector<int>{2});
    advance(1);
    EXPECT_EQ(target_.switches, (std::vector<int>{2, 1}));
    EXPECT_FALSE(timer_.running());

    // The program's file name, from the window's process.
    focus("unnamed", 777);
    advance(kSettleMs);
    EXPECT_EQ(target_.switches, (std::vector<int>{2, 1, 1}));
}

TEST_F(AutoSwitcherTest, OurOwnWindowsNeverSwitchAndCancelWhatWasPending) {
    switcher_.setSettings({true, 1, {{"game", 3}, {"quillmap", 2}}});
    focus("quillmap", kOwnPid);
    advance(1000);
    EXPECT_TRUE(target_.switches.empty());  // neither its rule nor the default

    focus("game");
    advance(100);
    focus("quillmap", kOwnPid);
    EXPECT_FALSE(timer_.running());
    advance(1000);
    EXPECT_TRUE(target_.switches.empty());
}

TEST_F(AutoSwitcherTest, PausedDecisionsWaitAndTheApplicationInFrontDecidesOnResume) {
    target_.canSwitch = false;
    switcher_.switchConditionsChanged();
    focus("game");
    advance(kSettleMs);
    EXPECT_TRUE(switcher_.paused());
    focus("editor");  // still paused: the later window is the one that counts
    advance(kSettleMs);
    EXPECT_TRUE(target_.switches.empty());

    switcher_.switchConditionsChanged();  // nothing changed yet
    EXPECT_TRUE(target_.switches.empty());
    target_.canSwitch = true;
    switcher_.switchConditionsChanged();
    EXPECT_EQ(target_.switches, std::vector<int>{1});
    EXPECT_FALSE(switcher_.paused());
    switcher_.switchConditionsChanged();  // once per resume
    EXPECT_EQ(target_.switches, std::vector<int>{1});

    // A window that has not settled when the pause ends waits for its settle time.
    target_.canSwitch = false;
    switcher_.switchConditionsChanged();
    focus("game");
    advance(100);
    target_.canSwitch = true;
    switcher_.switchConditionsChanged();
    EXPECT_EQ(target_.switches, std::vector<int>{1});
    advance(kSettleMs - 100);
    EXPECT_EQ(target_.switches, (std::vector<int>{1, 2}));
}

TEST_F(AutoSwitcherTest, SwitchedOffOrUnmatchedWithoutDefaultDoesNothing) {
    focus("xterm");
    advance(kSettleMs);
    EXPECT_TRUE(target_.switches.empty());  // default: leave as it is

    focus("game");
    advance(100);
    switcher_.setSettings({false, 1, {{"game", 3}}});
    EXPECT_FALSE(timer_.running());
    advance(kSettleMs);
    focus("editor");
    EXPECT_FALSE(timer_.running());
    advance(kSettleMs);
    EXPECT_TRUE(target_.switches.empty());
}

}  // namespace
