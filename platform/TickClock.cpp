/*
 * Supplies the real clock, shared through one static object, and the forward-only setting of the
 * manual clock.
 */
#include "platform/TickClock.h"

#include <ctime>

namespace qm::platform {

uint64_t SteadyTickClock::nowMs() const {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

void ManualTickClock::set(uint64_t ms) {
    uint64_t current = now_.load();
    // A failed exchange reloads current, so the loop ends once another thread has moved the time
    // to ms or beyond.
    while (ms > current && !now_.compare_exchange_weak(current, ms)) {
    }
}

TickClock& systemTickClock() {
    static SteadyTickClock clock;
    return clock;
}

}  // namespace qm::platform
