// Pieces of the fault-injection suite: the emulated keyboard connected as the
// device monitor connects it, with a configuration session, the lighting
// parameters over the same link and a per-user profile file; the request
// frames the protocol fixes for each operation; and a frame tap that arms a
// fault on the keyboard once the host has written a given number of frames.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/ProfileFile.h"
#include "config/SimKeyboardFixture.h"
#include "lighting/LightingParams.h"
#include "lighting/LightingSimSupport.h"
#include "lighting/LinkLightingPort.h"
#include "protocol/CommandSet.h"

namespace qm::robustness_test {

using Bytes = std::vector<uint8_t>;
using lighting::testing::request;

// Worst cases the exchange allows: one answered exchange, one that never gets an
// answer (four writes and four reads), a write that times out.
inline constexpr int kAnsweredMs =
    protocol::KeyboardLink::kWriteTimeoutMs + protocol::KeyboardLink::kReadTimeoutMs;
inline constexpr int kUnansweredMs = protocol::KeyboardLink::kAttempts * kAnsweredMs;
inline constexpr int kStalledMs = protocol::KeyboardLink::kWriteTimeoutMs;
inline constexpr int kEndPauseMs = 10;

// Chunks of a 56-byte chunked transfer of `total` bytes at `base`, with the
// payload taken from `source` when given (writes).
inline std::vector<sim::Frame> chunked(uint8_t command, int total, int base,
                                       const uint8_t* source = nullptr) {
    std::vector<sim::Frame> frames;
    for (int off = 0; off < total; off += 56) {
        const int len = off + 56 < total ? 56 : total - off;
        Bytes payload;
        if (source != nullptr) {
            payload.assign(source + off, source + off + len);
        }
        frames.push_back(request(command, len, base + off, payload));
    }
    return frames;
}

class FaultRig {
  public:
    explicit FaultRig(sim::Variant variant = sim::Variant::A)
        : kb(variant), port(kb.link), params(state, port, kb.folder.file("wskb.ini")) {}

    // Arms `fault` when the host has written `frames` frames from now on (0: at
    // once). With no report delay the answer to the last of them is already
    // queued, so the fault meets the next frame.
    void armAfter(int frames, std::function<void(sim::SimKeyboard&)> fault) {
        if (frames <= 0) {
            fault(*kb.keyboard);
            return;
        }
        written_.store(0);
        kb.link.setFrameTap([this, frames, fault](bool written, const uint8_t*, size_t) {
            if (written && ++written_ == frames) {
                fault(*kb.keyboard);
            }
        });
    }
    void disarm() {
        kb.link.setFrameTap(nullptr);
        kb.keyboard->clearFaults();
    }

    config_test::SimKeyboardFixture kb;
    lighting::LightingState state;
    lighting::LinkLightingPort port;
    lighting::LightingParams params;

  private:
    std::atomic<int> written_{0};
};

}  // namespace qm::robustness_test
