/*
 * Moves lighting parameters between the keyboard and the shared state. A read goes from the
 * information block to the mode table, then through each profile's block into a local area, and
 * only the current profile's block is decoded into the state. A change goes the other way: a
 * setter updates the state first, then passes its bytes to writeFields, which addresses the
 * current profile's block. setCurrentProfile must therefore come before a read or change meant for
 * another profile.
 */
#include "lighting/LightingParams.h"

#include <algorithm>

#include "lighting/ModeCatalogue.h"
#include "platform/IniFile.h"

namespace qm::lighting {

namespace {

constexpr int kMaxPosition = 5;

// Only tests the range, both ends included; the value itself is not altered, so callers reject a
// bad value rather than correct it.
bool clampedInRange(int v, int lo, int hi) {
    return v >= lo && v <= hi;
}

}  // namespace

LightingParams::LightingParams(LightingState& state, LightingPort& port, std::string wskbIniPath)
    : state_(state), port_(port), wskbIni_(std::move(wskbIniPath)) {
    // Key-colour writes use the profile held by the port, while parameter writes take theirs from
    // the state, so the two must agree from the start.
    port_.setCurrentProfile(state_.currentProfile);
}

void LightingParams::setCurrentProfile(int profile) {
    if (!clampedInRange(profile, 0, kProfiles - 1))
        return;
    state_.currentProfile = profile;
    port_.setCurrentProfile(profile);
}

// Zero bytes are skipped without leaving a gap in the list positions: 3, 0, 5 gives the entries
// {0, 3} and {1, 5}.
std::vector<ModeEntry> LightingParams::buildModeTable(const std::array<uint8_t, 32>& supported) {
    std::vector<ModeEntry> table;
    for (uint8_t m : supported) {
        if (m != 0)
            table.push_back({static_cast<int>(table.size()), m});
    }
    return table;
}

void LightingParams::decode(const ProfileParamBlock& b, LightingState& s) {
    s.mode = b[field::Mode];
    s.brightness = b[field::Brightness];
    s.speed = b[field::Speed];
    s.direction = b[field::Direction];
    // A value above 3 falls back to 0 here, while the report rate is capped: a stored 7 becomes 0
    // in this field but 3 in reportRate.
    s.mode17Colour = b[field::Mode17Colour] > 3 ? 0 : b[field::Mode17Colour];
    s.colour = rgb(b[field::Colour], b[field::Colour + 1], b[field::Colour + 2]);
    s.reportRate = std::min<int>(b[field::ReportRate], 3);
    // Outside mode 7, or with a byte above 1, the option keeps its earlier value.
    if (s.mode == 7 && b[field::Mode7Option] <= 1)
        s.mode7Option = b[field::Mode7Option] == 1;
    // Any kind other than 0 or 1 leaves both trigger flags as they were.
    if (b[field::TriggerKind] == 0) {
        s.singleKeyTrigger = true;
        s.gridTrigger = false;
    } else if (b[field::TriggerKind] == 1) {
        s.singleKeyTrigger = false;
        s.gridTrigger = true;
    }
    s.multicolour = b[field::Multicolour] != 0;
    s.secondColour =
        rgb(b[field::SecondColour], b[field::SecondColour + 1], b[field::SecondColour + 2]);
    s.secondMulticolour = b[field::SecondMulticolour] != 0;
    s.thirdColour =
        rgb(b[field::ThirdColour], b[field::ThirdColour + 1], b[field::ThirdColour + 2]);
    s.thirdMulticolour = b[field::ThirdMulticolour] != 0;
}

int LightingParams::read() {
    return readBlocksAndDecode(nullptr, false);
}

int LightingParams::readOnConnect(const std::function<void()>& onUserMode) {
    return readBlocksAndDecode(
        onUserMode ? onUserMode : [] {}, true);
}

int LightingParams::readBlocksAndDecode(const std::function<void()>& insideBracket,
                                        bool exactPanelFlag) {
    state_.supportedModes.fill(0);
    state_.modeTable.clear();
    lastReadComplete_ = false;

    protocol::DeviceInfoBlock info;
    if (port_.readInfo(info) != protocol::kResultOk)
        return -1;
    std::copy_n(info.bytes.begin() + wire::kInfoModesFirst, state_.supportedModes.size(),
                state_.supportedModes.begin());
    state_.modeTable = buildModeTable(state_.supportedModes);

    port_.begin();
    // supportsUserMode looks through supportedModes, so the copy above has to come first. The
    // callback runs before the blocks are read and still sees the previous mode and colours in the
    // state.
    if (insideBracket && state_.supportsUserMode())
        insideBracket();
    bool currentRead = false;
    for (int p = 0; p < kProfiles; ++p) {
        std::array<uint8_t, kParamReadLength> answer{};
        int offset = paramOffset(p, 0);
        // A block that could not be read keeps its last contents rather than
        // taking whatever the failed answer left behind.
        if (port_.readParams(answer.data(), kParamReadLength, offset) == protocol::kResultOk) {
            // The answer runs on past this profile's block, so only its first kBlockSize bytes are
            // kept.
            std::copy_n(answer.begin(), kBlockSize, area_.begin() + offset);
            if (p == state_.currentProfile)
                currentRead = true;
        }
    }
    port_.end();

    lastReadComplete_ = currentRead;
    // When the current block failed, the state keeps its old values and the function still returns
    // 0; lastReadComplete tells the two cases apart.
    if (currentRead) {
        ProfileParamBlock block;
        std::copy_n(area_.begin() + paramOffset(state_.currentProfile, 0), kBlockSize,
                    block.begin());
        decode(block, state_);
    }

    // A missing key counts as off. An ordinary read can switch the flag on but never off; only the
    // connect variant does both.
    bool on = platform::IniFile(wskbIni_, kWskbIniOptions).getInt("KEYCOLOR", "DengCheck", 0) == 1;
    if (exactPanelFlag) {
        state_.panelActive = on;
    } else if (on) {
        state_.panelActive = true;
    }
    return 0;
}

// Sends every field and closes the bracket even after a failure, keeping the first result that is
// not OK: results 1, -1, 1 leave -1.
void LightingParams::writeFields(const std::vector<FieldWrite>& writes) {
    auto keep = [this](int r) {
        if (lastWrite_ == protocol::kResultOk)
            lastWrite_ = r;
    };
    lastWrite_ = protocol::kResultOk;
    keep(port_.begin());
    for (const auto& w : writes) {
        keep(port_.writeParams(w.bytes.data(), static_cast<int>(w.bytes.size()),
                               paramOffset(state_.currentProfile, w.fieldOffset)));
    }
    keep(port_.end());
}

// The mode is stored even when the catalogue does not know it, but then nothing is sent.
bool LightingParams::chooseMode(int mode) {
    state_.mode = mode;
    if (!modeOptions(mode).known)
        return false;
    std::vector<FieldWrite> writes{{field::Mode, {static_cast<uint8_t>(mode)}}};
    if (modeWritesMulticolour(mode)) {
        writes.push_back({field::Multicolour, {static_cast<uint8_t>(state_.multicolour ? 1 : 0)}});
    }
    writeFields(writes);
    return true;
}

bool LightingParams::setBrightnessPosition(int position) {
    // An unchanged position sends nothing, so repeated slider messages cause no traffic.
    if (!clampedInRange(position, 0, kMaxPosition) || position == state_.brightness)
        return false;
    state_.brightness = position;
    writeFields({{field::Brightness, {static_cast<uint8_t>(position)}}});
    return true;
}

bool LightingParams::setSpeedPosition(int position) {
    if (!clampedInRange(position, 0, kMaxPosition))
        return false;
    // The slider runs opposite to the device value: position 5 stores 0 and position 1 stores 4.
    int value = kMaxPosition - position;
    if (value == state_.speed)
        return false;
    state_.speed = value;
    writeFields({{field::Speed, {static_cast<uint8_t>(value)}}});
    return true;
}

bool LightingParams::setDirection(int direction) {
    int value = direction != 0 ? kDirectionFirst : kDirectionSecond;
    state_.direction = value;
    writeFields({{field::Direction, {static_cast<uint8_t>(value)}}});
    return true;
}

// Picking a colour also ends multicolour, and both fields go out in one bracket. The state keeps
// only the low 24 bits.
bool LightingParams::pickColour(Colour colour) {
    state_.multicolour = false;
    state_.colour = colour & 0x00FFFFFF;
    writeFields({{field::Multicolour, {0}},
                 {field::Colour,
                  {static_cast<uint8_t>(red(colour)), static_cast<uint8_t>(green(colour)),
                   static_cast<uint8_t>(blue(colour))}}});
    return true;
}

bool LightingParams::setMulticolour(bool on) {
    state_.multicolour = on;
    writeFields({{field::Multicolour, {static_cast<uint8_t>(on ? 1 : 0)}}});
    return true;
}

bool LightingParams::setMode17Colour(int colour) {
    if (!clampedInRange(colour, 0, 3))
        return false;
    state_.mode17Colour = colour;
    writeFields({{field::Mode17Colour, {static_cast<uint8_t>(colour)}}});
    return true;
}

bool LightingParams::setReportRate(int index) {
    if (!clampedInRange(index, 0, 3))
        return false;
    state_.reportRate = index;
    writeFields({{field::ReportRate, {static_cast<uint8_t>(index)}}});
    return true;
}

// Writes to the given profile, which need not be the current one, and leaves the state untouched;
// a read is needed before the state shows the factory values.
void LightingParams::restoreDefaults(int profile) {
    if (!clampedInRange(profile, 0, kProfiles - 1)) {
        return;
    }
    lastWrite_ = port_.begin();
    int r = port_.writeParams(kDefaultParams.data(), static_cast<int>(kDefaultParams.size()),
                              paramOffset(profile, 0));
    if (lastWrite_ == protocol::kResultOk) {
        lastWrite_ = r;
    }
    r = port_.end();
    if (lastWrite_ == protocol::kResultOk) {
        lastWrite_ = r;
    }
}

}  // namespace qm::lighting
