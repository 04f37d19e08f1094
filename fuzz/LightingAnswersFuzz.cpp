// Feeds the keyboard's information block and parameter blocks, as its answers
// carry them, to LightingParams::read, then shows the decoded state the way
// the main window does: the mode's panel options and controls, and a
// preview of it for 60 ticks. Input: byte 0 (bits 0..1 the current profile
// 0..2, bit 2 the panel on), then one record per read: a result byte (0 no
// answer, 1 rejected, anything else success) and the answer's payload (44
// bytes of information block, 56 of parameters; a short input is padded with
// zeros). Checks: the mode table lists exactly the non-zero supported modes
// in order; decoded values stay in their ranges; the preview and the panel
// lookups take any mode byte without leaving their tables.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "lighting/HueSource.h"
#include "lighting/LightingParams.h"
#include "lighting/ModeCatalogue.h"
#include "lighting/PanelControls.h"
#include "lighting/PreviewEngine.h"
#include "protocol/ResultCode.h"

using namespace qm;

namespace {

class FuzzedPort : public lighting::LightingPort {
  public:
    FuzzedPort(const uint8_t* data, size_t size) : data_(data), left_(size) {}

    int readInfo(protocol::DeviceInfoBlock& block) override {
        return answer(block.bytes.data(), block.bytes.size());
    }
    int begin() override {
        ++depth_;
        return protocol::kResultOk;
    }
    int end() override {
        QM_FUZZ_CHECK(depth_ > 0);
        --depth_;
        return protocol::kResultOk;
    }
    int readParams(uint8_t* destination, int n, int offset) override {
        QM_FUZZ_CHECK(n >= 0 && n <= 56);
        QM_FUZZ_CHECK(offset >= 0 && offset + n <= 3 * 42 + 56);
        return answer(destination, 56);
    }
    int writeParams(const uint8_t*, int n, int) override {
        QM_FUZZ_CHECK(n >= 0 && n <= 56);
        return protocol::kResultOk;
    }
    int writeKeyColours(const uint8_t*, int n, int keyIndex) override {
        QM_FUZZ_CHECK(n >= 0 && n <= 56 && keyIndex >= 0 && keyIndex * 3 + n <= 512);
        return protocol::kResultOk;
    }
    int keyCount() const override { return 128; }
    void setCurrentProfile(int) override {}
    int depth() const { return depth_; }

  private:
    // The keyboard's answer: what the exchange copies into the caller's buffer.
    int answer(uint8_t* destination, size_t length) {
        if (left_ == 0) {
            return protocol::kResultNoAnswer;
        }
        const uint8_t result = *data_++;
        --left_;
        if (result == 0) {
            return protocol::kResultNoAnswer;
        }
        if (result == 1) {
            return protocol::kResultRejected;
        }
        const size_t n = std::min(length, left_);
        std::memset(destination, 0, length);
        std::memcpy(destination, data_, n);
        data_ += n;
        left_ -= n;
        return protocol::kResultOk;
    }

    const uint8_t* data_;
    size_t left_;
    int depth_ = 0;
};

class FixedHues : public lighting::HueSource {
  public:
    int nextHue() override { return (next_ = (next_ * 37 + 11) % 255); }

  private:
    int next_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static fuzz::TempFolder folder;
    const int profile = (data[0] & 3) % 3;
    FuzzedPort port(data + 1, size - 1);
    lighting::LightingState state;
    lighting::LightingParams params(state, port, folder.file("wskb.ini"));
    params.setCurrentProfile(profile);
    const int read = params.read();
    QM_FUZZ_CHECK(read == 0 || read == -1);
    QM_FUZZ_CHECK(port.depth() == 0);

    size_t listed = 0;
    for (uint8_t m : state.supportedModes) {
        if (m != 0) {
            QM_FUZZ_CHECK(listed < state.modeTable.size());
            QM_FUZZ_CHECK(state.modeTable[listed].mode == m);
            QM_FUZZ_CHECK(state.modeTable[listed].listIndex == static_cast<int>(listed));
            ++listed;
        }
    }
    QM_FUZZ_CHECK(listed == state.modeTable.size());
    QM_FUZZ_CHECK(state.currentProfile == profile);
    QM_FUZZ_CHECK(state.reportRate >= 0 && state.reportRate <= 3);
    QM_FUZZ_CHECK(state.mode17Colour >= 0 && state.mode17Colour <= 3);
    QM_FUZZ_CHECK((state.colour & 0xFF000000u) == 0);

    (void)lighting::modeOptions(state.mode);
    (void)lighting::modeWritesMulticolour(state.mode);
    (void)lighting::control::controlsShownFor(state.mode);

    state.panelActive = (data[0] & 4) != 0 || state.panelActive;
    FixedHues hues;
    lighting::PreviewEngine preview(hues);
    preview.modeChosen();
    for (int tick = 0; tick < 60; ++tick) {
        const lighting::PreviewFrame& frame = preview.tick(state);
        if (!state.panelActive) {
            QM_FUZZ_CHECK(frame.kind == lighting::PreviewFrame::Kind::Unchanged);
        }
    }
    return 0;
}
