// The reads a keyboard is put through by fuzz_device_answers, in order: the
// target runs them on fuzzed answers, the seed generator on the emulated
// keyboard to record real ones. Both must ask the same questions in the same
// order, so they share this one list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "config/ConfigSession.h"
#include "config/ConfigWindow.h"
#include "config/KeyboardReadBack.h"
#include "config/ProfileFile.h"
#include "device/KeyboardArrival.h"
#include "protocol/CommandSet.h"
#include "protocol/KeyboardLink.h"
#include "protocol/ResultCode.h"

namespace qm::fuzz {

inline bool definedResult(int result) {
    return result == protocol::kResultOk || result == protocol::kResultNoAnswer ||
           result == protocol::kResultWriteFailed || result == protocol::kResultRejected ||
           result == protocol::kResultOutOfRange;
}

// The link has its command device open, the device present and the model set.
inline void runAnswerSequence(protocol::KeyboardLink& link, const std::string& profilePath) {
    SilentPrompt prompt;
    device::readArrivalData(link);
    QM_FUZZ_CHECK(link.macroCapacity() >= 0 && link.macroCapacity() <= 255 * 128);

    config::ConfigDocument doc;
    config::HeadlessConfigWindow window;
    config::ConfigSession session{doc,    link,
                                  prompt, [](std::string_view key) { return std::string(key); },
                                  window, [&] { return profilePath; }};
    const int profile = config::currentProfile(session);
    QM_FUZZ_CHECK(profile >= -1 && profile <= 3);
    if (config::readKeyboardIntoFile(session, profilePath) == config::kDone) {
        QM_FUZZ_CHECK(config::validateProfileFile(profilePath, nullptr, session.text) ==
                      config::kDone);
        QM_FUZZ_CHECK(config::loadProfileFile(doc, profilePath) == config::kDone);
        std::lock_guard lock(doc.masterLock());
        QM_FUZZ_CHECK(doc.master().macros.size() <= static_cast<size_t>(keys::kMaxMacroCount));
        for (const auto& m : doc.master().macros) {
            QM_FUZZ_CHECK(m.eventCount() <= macros::MacroRecord::kMaxEvents);
        }
    }

    // Destinations of exactly the size the callers use, so an overrun is a report.
    auto params = std::make_unique<uint8_t[]>(wire::kPayloadSize);
    QM_FUZZ_CHECK(definedResult(protocol::cmdReadParams(link, params.get(), 42, 42)));
    auto colours = std::make_unique<uint8_t[]>(wire::kPayloadSize);
    QM_FUZZ_CHECK(definedResult(protocol::cmdReadKeyColours(link, colours.get(), 54, 18, 1)));
    uint16_t word = 0;
    QM_FUZZ_CHECK(definedResult(protocol::cmdReadParamWord(link, &word)));
    QM_FUZZ_CHECK(definedResult(protocol::setActiveProfile(link, 2)));
    const int active = protocol::getActiveProfile(link);
    QM_FUZZ_CHECK(active >= -1 && active <= 255);
}

}  // namespace qm::fuzz
