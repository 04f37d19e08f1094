// Feeds the answers of a keyboard to the command protocol and to everything
// that reads the keyboard on arrival and when the configuration is read back:
// readArrivalData (factory key matrix, information block), currentProfile,
// readKeyboardIntoFile (three key matrices, the macro area) and the profile
// file it writes, then single reads of parameters and key colours and a
// profile switch. Input: byte 0 bit 0 picks variant B; then one record per
// read of the command device: a length 0..64 and that many answer bytes
// (short answers included), 0xFE for a failed write, anything else for no
// answer. Checks: every result is one the protocol defines; the macro
// capacity stays what a byte of units can give; the active profile is -1..3;
// what was read back is written as a profile file that validates and loads
// with no more than 100 macros of at most 4000 events.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "DeviceAnswerSequence.h"
#include "FuzzSupport.h"
#include "device/KeyboardArrival.h"
#include "protocol/KeyboardLink.h"

using namespace qm;

namespace {

constexpr uint8_t kFailWrite = 0xFE;

// The keyboard's side: each read takes the next record of the input.
struct Script {
    const uint8_t* data = nullptr;
    size_t left = 0;
    bool failNextWrite = false;
};

class ScriptedHandle : public platform::HidHandle {
  public:
    explicit ScriptedHandle(Script& script) : script_(script) {}
    platform::HidAttributes attributes() const override { return {0x0C45, 0x5004, 0x0100}; }
    const std::vector<uint8_t>& reportDescriptor() const override { return descriptor_; }
    int collectionIndex() const override { return 0; }
    platform::HidIoResult read(uint8_t* buffer, size_t length, size_t* transferred, int) override {
        *transferred = 0;
        if (script_.left == 0) {
            return platform::HidIoResult::TimedOut;
        }
        const uint8_t tag = *script_.data++;
        --script_.left;
        if (tag == kFailWrite) {
            script_.failNextWrite = true;
            return platform::HidIoResult::TimedOut;
        }
        if (tag > 64) {
            return platform::HidIoResult::TimedOut;
        }
        const size_t n = std::min<size_t>({tag, script_.left, length});
        std::memcpy(buffer, script_.data, n);
        script_.data += std::min<size_t>(tag, script_.left);
        script_.left -= std::min<size_t>(tag, script_.left);
        *transferred = n;
        return platform::HidIoResult::Ok;
    }
    platform::HidIoResult write(const uint8_t*, size_t length, size_t* transferred, int) override {
        if (script_.failNextWrite) {
            script_.failNextWrite = false;
            *transferred = 0;
            return platform::HidIoResult::Failed;
        }
        *transferred = length;
        return platform::HidIoResult::Ok;
    }
    void cancel() override {}
    int lastError() const override { return 0; }

  private:
    Script& script_;
    // The command interface: vendor page 0xFF1C usage 0x92, report id 4, 63 bytes each way.
    std::vector<uint8_t> descriptor_ = {0x06, 0x1C, 0xFF, 0x09, 0x92, 0xA1, 0x01, 0x85, 0x04, 0x09,
                                        0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x3F,
                                        0x81, 0x02, 0x09, 0x02, 0x95, 0x3F, 0x91, 0x02, 0xC0};
};

class ScriptedBackend : public platform::HidBackend {
  public:
    explicit ScriptedBackend(Script& script) : script_(script) {}
    bool enumerate(std::vector<std::string>& paths) override {
        paths = {"fuzz#vid_0c45&pid_5004&mi_01"};
        return true;
    }
    std::unique_ptr<platform::HidHandle> open(const std::string&, const platform::HidOpenFlags&,
                                              int*) override {
        return std::make_unique<ScriptedHandle>(script_);
    }
    bool probe(const std::string&) override { return true; }
    std::unique_ptr<platform::HidHotplugWatch> watchHotplug(std::function<void()>) override {
        return nullptr;
    }

  private:
    Script& script_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static fuzz::TempFolder folder;
    const bool variantB = (data[0] & 1) != 0;
    Script script{data + 1, size - 1};
    ScriptedBackend backend(script);
    protocol::KeyboardLink link(backend);
    QM_FUZZ_CHECK(
        link.commandDevice().open("fuzz#vid_0c45&pid_5004&mi_01", true, true, true, false));
    link.setDevicePresent(true);
    device::applyModelValues(link, variantB ? 0x320F : 0x0C45, variantB ? 0x5000 : 0x5004);

    fuzz::runAnswerSequence(link, folder.file("$Profile0"));
    link.commandDevice().close();
    return 0;
}
