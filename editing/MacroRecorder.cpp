#include "editing/MacroRecorder.h"

#include <algorithm>

#include "keys/KeyCatalogue.h"
#include "macros/MacroRecord.h"
#include "platform/KeyTranslate.h"

namespace qm::editing {

namespace {

constexpr uint32_t kVkLeftWin = 0x5B;
constexpr uint32_t kVkRightWin = 0x5C;

}  // namespace

void MacroRecorder::start(RecordTarget& target) {
    target_ = &target;
    recording_ = true;
    lastTime_ = clock_.tickCount();
    rememberedVk_ = 0;
}

void MacroRecorder::stop() {
    recording_ = false;
    rememberedVk_ = 0;
}

uint32_t MacroRecorder::delaySinceLast(uint32_t now) const {
    if (!target_->recordsDelays()) {
        return kFixedRecordDelayMs;
    }
    // Modulo 2^32, so a wrap of the tick count does not matter.
    return std::min<uint32_t>(now - lastTime_, macros::MacroRecord::kMaxDelayMs);
}

void MacroRecorder::record(keys::KeyCode code, uint16_t state) {
    const uint32_t now = clock_.tickCount();
    target_->addRecordedAction(delaySinceLast(now), code, state);
    lastTime_ = now;
}

bool MacroRecorder::threadHook(int code, uint32_t vk, uint32_t lParam) {
    if (!recording_ || target_ == nullptr || code != 0) {
        return false;
    }
    const keys::KeyCode k = keys::keyCodeFromKeyEvent(vk, lParam);
    if (k == keys::kNoKey || keys::isMediaKeyCode(k)) {
        return false;  // volume and the like keep working
    }
    const bool release = (lParam & 0x80000000u) != 0;
    const bool wasDown = (lParam & 0x40000000u) != 0;
    if (!release && wasDown) {
        return true;  // auto-repeat: swallowed, not recorded
    }
    if (keys::isReleaseOnlyKey(k)) {
        // Windows delivers only the release of these keys, and the release
        // records the press too. Where a press does arrive it is not recorded
        // a second time.
        if (!release) {
            return true;
        }
        target_->addRecordedAction(
            target_->recordsDelays() ? kReleaseOnlyPressDelayMs : kFixedRecordDelayMs, k,
            macros::kPress);
    }
    record(k, release ? macros::kRelease : macros::kPress);
    return true;
}

bool MacroRecorder::lowLevelHook(int code, uint32_t message, uint32_t vk) {
    if (!recording_ || target_ == nullptr || code != 0) {
        return false;
    }
    bool isNew = true;
    uint16_t state = macros::kRelease;
    if (message == platform::kWmKeyDown || message == platform::kWmSysKeyDown) {
        isNew = vk != rememberedVk_;
        state = macros::kPress;
    } else {
        rememberedVk_ = 0;
    }
    if (vk != kVkLeftWin && vk != kVkRightWin) {
        return false;
    }
    rememberedVk_ = state == macros::kPress ? vk : 0;
    if (isNew) {
        record(vk == kVkLeftWin ? 0x15B : 0x15C, state);
    }
    return true;  // the Start menu never sees it
}

}  // namespace qm::editing
