// Macro recording: while it is on, every keystroke that reaches the program is
// turned into a KeyCode, handed to the macro editor with the time since the
// previous keystroke, and swallowed. The two hook procedures take the data the
// Windows keyboard hooks got (see platform/KeyTranslate); the widget layer's
// event filter calls them on the user-interface thread.
#pragma once

#include <cstdint>

#include "keys/KeyCode.h"
#include "platform/TickClock.h"

namespace qm::editing {

// Where recorded actions go (the macro editor).
class RecordTarget {
  public:
    virtual ~RecordTarget() = default;
    virtual void addRecordedAction(uint32_t delay, keys::KeyCode code, uint16_t state) = 0;
    // The record-delay option: measured waits when on, 50 ms each when off.
    virtual bool recordsDelays() const = 0;
};

inline constexpr uint32_t kFixedRecordDelayMs = 50;
inline constexpr uint32_t kReleaseOnlyPressDelayMs = 2;

class MacroRecorder {
  public:
    explicit MacroRecorder(platform::TickClock& clock) : clock_(clock) {}

    bool recording() const { return recording_; }
    // Starts measuring from now; the target receives every recorded action.
    void start(RecordTarget& target);
    void stop();

    // The thread hook: code, virtual-key code, keystroke flags. True: swallow.
    bool threadHook(int code, uint32_t vk, uint32_t lParam);
    // The low-level hook: code, message, virtual-key code. True: swallow.
    bool lowLevelHook(int code, uint32_t message, uint32_t vk);

  private:
    uint32_t delaySinceLast(uint32_t now) const;
    void record(keys::KeyCode code, uint16_t state);

    platform::TickClock& clock_;
    RecordTarget* target_ = nullptr;
    bool recording_ = false;
    uint32_t lastTime_ = 0;
    uint32_t rememberedVk_ = 0;
};

}  // namespace qm::editing
