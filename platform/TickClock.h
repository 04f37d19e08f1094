// A monotonic millisecond clock, the stand-in for GetTickCount. Code that
// measures time takes a TickClock so that tests can drive it by hand.
#pragma once

#include <atomic>
#include <cstdint>

namespace qm::platform {

class TickClock {
  public:
    virtual ~TickClock() = default;
    // Milliseconds since an arbitrary fixed point; never goes back.
    virtual uint64_t nowMs() const = 0;
    // The low 32 bits, wrapping after about 49.7 days as GetTickCount does;
    // differences of two ticks taken modulo 2^32 stay right across the wrap.
    uint32_t tickCount() const { return static_cast<uint32_t>(nowMs()); }
};

// CLOCK_MONOTONIC: unaffected by changes of the wall clock.
class SteadyTickClock : public TickClock {
  public:
    uint64_t nowMs() const override;
};

// Moves only when told to; safe to read from other threads.
class ManualTickClock : public TickClock {
  public:
    explicit ManualTickClock(uint64_t startMs = 0) : now_(startMs) {}
    uint64_t nowMs() const override { return now_.load(); }
    void advance(uint64_t ms) { now_.fetch_add(ms); }
    // Sets the time; a value earlier than now is ignored, as time never goes back.
    void set(uint64_t ms);

  private:
    std::atomic<uint64_t> now_;
};

// The process-wide real clock.
TickClock& systemTickClock();

}  // namespace qm::platform
