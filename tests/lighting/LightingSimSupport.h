// Set-up shared by the lighting tests that go over the wire: one emulated
// keyboard without report delay, a KeyboardLink with its command device open,
// the lighting port bound to it, a private folder for wskb.ini and the user
// files, and builders of the exact request frames expected.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/KeyboardArrival.h"
#include "lighting/KeyOverlaySink.h"
#include "lighting/LightingParams.h"
#include "lighting/LinkLightingPort.h"
#include "protocol/KeyboardLink.h"
#include "sim/SimBackend.h"
#include "tests/link/OpenOnSim.h"

namespace qm::lighting::testing {

class TempFolder {
  public:
    TempFolder() {
        std::string pattern = ::testing::TempDir();
        if (pattern.empty() || pattern.back() != '/')
            pattern += '/';
        pattern += "quillmap-lighting-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// The request frame of a command: report id 4, checksum of bytes 3..63.
inline sim::Frame request(uint8_t command, int length, int offset,
                          const std::vector<uint8_t>& payload = {}) {
    sim::Frame f{};
    f[0] = 4;
    f[3] = command;
    f[4] = static_cast<uint8_t>(length);
    f[5] = static_cast<uint8_t>(offset & 0xFF);
    f[6] = static_cast<uint8_t>((offset >> 8) & 0xFF);
    for (size_t i = 0; i < payload.size(); ++i)
        f[8 + i] = payload[i];
    unsigned sum = 0;
    for (size_t i = 3; i < f.size(); ++i)
        sum += f[i];
    f[1] = static_cast<uint8_t>(sum & 0xFF);
    f[2] = static_cast<uint8_t>((sum >> 8) & 0xFF);
    return f;
}
inline sim::Frame beginFrame() {
    return request(0x01, 0, 0);
}
inline sim::Frame endFrame() {
    return request(0x02, 0, 0);
}
inline sim::Frame writeParams(int offset, const std::vector<uint8_t>& bytes) {
    return request(0x06, static_cast<int>(bytes.size()), offset, bytes);
}
inline sim::Frame writeKeyColours(int offset, const std::vector<uint8_t>& bytes) {
    return request(0x11, static_cast<int>(bytes.size()), offset, bytes);
}
// CMD_BEGIN, the writes, CMD_END.
inline std::vector<sim::Frame> bracket(std::vector<sim::Frame> inside) {
    inside.insert(inside.begin(), beginFrame());
    inside.push_back(endFrame());
    return inside;
}

// What the lighting models did to the key buttons.
class RecordingOverlays : public KeyOverlaySink {
  public:
    void clearOverlays() override {
        overlays.clear();
        ++clears;
    }
    void setOverlay(int id, Colour c) override { overlays[id] = c; }
    void showKeyFunctions() override { ++keyFunctions; }
    std::map<int, Colour> overlays;
    int clears = 0;
    int keyFunctions = 0;
};

class LightingOnSim : public ::testing::Test {
  protected:
    void SetUp() override { connect(variant); }

    void connect(sim::Variant variant) { qm::testing::plugInAndOpen(bus, link, variant, keyboard); }
    // Sets the keyboard's supported modes (bytes 12..43 of the information block).
    void supportModes(std::vector<uint8_t> modes) {
        modes.resize(32, 0);
        keyboard->withFirmware(
            [&](sim::KeyboardFirmware& fw) { ASSERT_TRUE(fw.poke(sim::Memory::Info, 12, modes)); });
    }
    void pokeParams(int offset, const std::vector<uint8_t>& bytes) {
        keyboard->withFirmware([&](sim::KeyboardFirmware& fw) {
            ASSERT_TRUE(fw.poke(sim::Memory::Params, static_cast<size_t>(offset), bytes));
        });
    }
    std::vector<uint8_t> keyboardParams() const {
        return keyboard->firmware().memory(sim::Memory::Params);
    }
    std::vector<sim::Frame> frames() const { return keyboard->framesReceived(); }

    sim::Variant variant = sim::Variant::A;
    sim::SimBackend bus;
    std::shared_ptr<sim::SimKeyboard> keyboard;
    protocol::KeyboardLink link{bus};
    LinkLightingPort port{link};
    TempFolder folder;
    LightingState state;
};

}  // namespace qm::lighting::testing
