// Feeds a user lighting file ("UserDengColor_<profile>.userd") to
// UserLighting: fillModeList and loadUserMode(send), as the lighting panel
// does when a profile is shown. Input: byte 0 picks the profile (0..2), the
// rest is the file. Checks: the user mode index addresses a list entry; the
// three names fit the lookup buffer; the colour table is sent in whole
// frames that stay inside the profile's 512 bytes, in one bracket; saving
// the mode settings and loading again gives back the same state.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "lighting/KeyButtons.h"
#include "lighting/LightingParams.h"
#include "lighting/UserLighting.h"
#include "platform/IniDocument.h"
#include "platform/IniFile.h"
#include "protocol/ResultCode.h"

using namespace qm;

namespace {

class CheckingPort : public lighting::LightingPort {
  public:
    int readInfo(protocol::DeviceInfoBlock&) override { return protocol::kResultNoAnswer; }
    int begin() override {
        QM_FUZZ_CHECK(!open_);
        open_ = true;
        return protocol::kResultOk;
    }
    int end() override {
        QM_FUZZ_CHECK(open_);
        open_ = false;
        return protocol::kResultOk;
    }
    int readParams(uint8_t*, int, int) override { return protocol::kResultNoAnswer; }
    int writeParams(const uint8_t*, int, int) override { return protocol::kResultOk; }
    int writeKeyColours(const uint8_t* source, int n, int keyIndex) override {
        QM_FUZZ_CHECK(open_);
        QM_FUZZ_CHECK(n > 0 && n <= 56 && n % 3 == 0);
        QM_FUZZ_CHECK(keyIndex >= 0 && keyIndex * 3 + n <= 512);
        // Reads every byte: a source shorter than n is a sanitizer report.
        for (int i = 0; i < n; ++i) {
            sum_ += source[i];
        }
        return protocol::kResultOk;
    }
    int keyCount() const override { return 128; }
    void setCurrentProfile(int) override {}

  private:
    bool open_ = false;
    unsigned sum_ = 0;
};

void writeWhole(const std::string& path, const uint8_t* data, size_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    QM_FUZZ_CHECK(fd >= 0);
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        QM_FUZZ_CHECK(n > 0);
        data += n;
        size -= static_cast<size_t>(n);
    }
    ::close(fd);
}

struct Snapshot {
    int userMode;
    int tool;
    lighting::Colour paint;
    lighting::Colour base;
    lighting::UserColorTable table;
    std::array<bool, lighting::kTintableCount> follows;
};

Snapshot take(const lighting::UserLighting& user, int profile) {
    Snapshot s{user.userModeIndex(), user.tool(),  user.paintColour(),
               user.baseColour(),    user.table(), {}};
    for (size_t i = 0; i < lighting::kTintableCount; ++i) {
        s.follows[i] = user.follows(profile, lighting::kTintableButtons[i]);
    }
    return s;
}

bool same(const Snapshot& a, const Snapshot& b, int profile) {
    if (a.userMode != b.userMode || a.tool != b.tool || a.paint != b.paint || a.base != b.base ||
        a.follows != b.follows) {
        return false;
    }
    for (int slot = 0; slot < lighting::UserColorTable::kSlots; ++slot) {
        if (a.table.colour(profile, slot) != b.table.colour(profile, slot)) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static fuzz::TempFolder folder;
    const int profile = data[0] % 3;
    CheckingPort port;
    lighting::LightingState state;
    lighting::LightingParams params(state, port, folder.file("wskb.ini"));
    params.setCurrentProfile(profile);
    lighting::UserLighting user(params, port, folder.path(), folder.file("no-template.userd"));
    writeWhole(user.userFilePath(profile), data + 1, size - 1);

    user.fillModeList();
    user.loadUserMode(true);
    QM_FUZZ_CHECK(user.userModeIndex() >= 0 && user.userModeIndex() < lighting::kUserModeCount);
    QM_FUZZ_CHECK(user.modeNames().size() == static_cast<size_t>(lighting::kUserModeCount));
    for (const std::string& name : user.modeNames()) {
        QM_FUZZ_CHECK(platform::utf16Length(name) < platform::IniFile::kDefaultBufferSize);
    }
    QM_FUZZ_CHECK((user.paintColour() & 0xFF000000u) == 0);
    QM_FUZZ_CHECK((user.baseColour() & 0xFF000000u) == 0);

    // What the panel writes back must read as the same state.
    const Snapshot loaded = take(user, profile);
    user.saveModeSettings();
    user.loadUserMode(false);
    QM_FUZZ_CHECK(same(loaded, take(user, profile), profile));

    // The file goes, and with it what the process keeps of it between reads:
    // libFuzzer takes memory that an input leaves allocated for a leak, and
    // checks that input again at great cost.
    const std::string path = user.userFilePath(profile);
    ::unlink(path.c_str());
    platform::IniFile(path).snapshot();
    return 0;
}
