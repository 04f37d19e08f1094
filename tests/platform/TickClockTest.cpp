/*
 * Checks the millisecond clocks: the steady one against a real sleep, the manual one by moving it
 * by hand, including the wrap of its 32-bit tick count.
 */
#include "platform/TickClock.h"

#include <gtest/gtest.h>
#include <chrono>
#include <thread>

namespace qm::platform {
namespace {

TEST(TickClock, SteadyClockNeverGoesBackAndCountsMilliseconds) {
    SteadyTickClock clock;
    uint64_t before = clock.nowMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    uint64_t after = clock.nowMs();
    EXPECT_GE(after - before, 20u);
    EXPECT_GE(systemTickClock().nowMs(), before);
}

TEST(TickClock, ManualClockMovesOnlyForward) {
    ManualTickClock clock(1000);
    EXPECT_EQ(1000u, clock.nowMs());
    clock.advance(50);
    EXPECT_EQ(1050u, clock.nowMs());
    clock.set(900);
    EXPECT_EQ(1050u, clock.nowMs());
    clock.set(2000);
    EXPECT_EQ(2000u, clock.nowMs());
}

TEST(TickClock, TickCountWrapsAndDifferencesSurviveTheWrap) {
    // Starts at 0xFFFFFFF6, ten ticks before the wrap: 25 ms later the count reads 15, and
    // unsigned 32-bit subtraction still gives 25.
    ManualTickClock clock(0xFFFFFFFFull - 9);
    uint32_t start = clock.tickCount();
    clock.advance(25);
    EXPECT_EQ(15u, clock.tickCount());
    EXPECT_EQ(25u, static_cast<uint32_t>(clock.tickCount() - start));
}

}  // namespace
}  // namespace qm::platform
