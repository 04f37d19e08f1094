/*
 * Answers request frames out of six byte-vector memories. handle() deals with the boot command,
 * checks checksum and length, then lets dispatch() choose the memory and pass the frame to read(),
 * write() or writeInfo(). Those test the range before they touch a byte and build their answer on
 * answerHeader(), finished by seal(). Begin and End only switch inBracket_, which handle()
 * consults after each command to count writes made outside a bracket. The keyboard-side actions
 * change the parameter memory directly, without a frame.
 */
#include "sim/KeyboardFirmware.h"

#include <algorithm>
#include <utility>

#include "sim/FactoryKeyMatrix.h"

namespace qm::sim {

namespace {

constexpr uint8_t kStatusOk = 0;

size_t lengthOf(const Frame& f) {
    return f[wire::kOffLength];
}

// Little-endian 16-bit offset: low byte 0x00 and high byte 0x02 give 512, the start of profile 1's
// key colours.
size_t offsetOf(const Frame& f) {
    return static_cast<size_t>(f[wire::kOffAddressLo]) | static_cast<size_t>(f[wire::kOffAddressHi])
                                                             << 8;
}

// Has to be the last step on a frame, because status and payload are part of the sum. The sum
// starts behind the two checksum bytes, so storing it does not change it.
void seal(Frame& f) {
    const uint16_t sum = KeyboardFirmware::checksum(f);
    f[wire::kOffChecksumLo] = static_cast<uint8_t>(sum & 0xFF);
    f[wire::kOffChecksumHi] = static_cast<uint8_t>(sum >> 8);
}

// The frame starts zeroed, so payload bytes that no read fills go out as zeros.
Frame answerHeader(const Frame& request, uint8_t status) {
    Frame a{};
    a[wire::kOffReportId] = wire::kReportId;
    a[wire::kOffCommand] = request[wire::kOffCommand];
    a[wire::kOffLength] = request[wire::kOffLength];
    a[wire::kOffAddressLo] = request[wire::kOffAddressLo];
    a[wire::kOffAddressHi] = request[wire::kOffAddressHi];
    a[wire::kOffStatus] = status;
    return a;
}

FirmwareReply rejectWith(const Frame& request, uint8_t status) {
    FirmwareReply r;
    r.answered = true;
    r.answer = KeyboardFirmware::rejection(request, status);
    return r;
}

bool isWriteCommand(uint8_t command) {
    return command == wire::cmd::WriteInfo || command == wire::cmd::WriteParams ||
           command == wire::cmd::WriteKeymap || command == wire::cmd::WriteMacros ||
           command == wire::cmd::WriteKeyColours;
}

}  // namespace

KeyboardFirmware::KeyboardFirmware(Variant variant) : variant_(variant) {
    factoryReset();
}

const KeyboardVariant& KeyboardFirmware::model() const {
    return keyboardVariant(variant_);
}

uint16_t KeyboardFirmware::checksum(const Frame& frame) {
    uint32_t sum = 0;
    // 61 bytes of at most 255 add up to 15555 at most, so the 16-bit result never wraps.
    for (size_t i = wire::kChecksumFirst; i < wire::kFrameSize; ++i) {
        sum += frame[i];
    }
    return static_cast<uint16_t>(sum & 0xFFFF);
}

Frame KeyboardFirmware::rejection(const Frame& request, uint8_t status) {
    Frame a = answerHeader(request, status);
    seal(a);
    return a;
}

// The default keymap is loaded before the loop because every profile starts as a copy of it.
// unbracketedWrites_ keeps its count across a reset.
void KeyboardFirmware::factoryReset() {
    info_ = factoryInfoBlock(variant_);
    params_ = factoryParamArea(variant_);
    defaultKeymap_ = factoryKeyMatrix(variant_);
    keymaps_.clear();
    for (size_t p = 0; p < wire::kProfileCount; ++p) {
        keymaps_.insert(keymaps_.end(), defaultKeymap_.begin(), defaultKeymap_.end());
    }
    macros_ = factoryMacroArea(variant_);
    keyColours_ = factoryKeyColours(variant_);
    inBracket_ = false;
}

const std::vector<uint8_t>& KeyboardFirmware::memory(Memory which) const {
    switch (which) {
        case Memory::Info:
            return info_;
        case Memory::Params:
            return params_;
        case Memory::Keymaps:
            return keymaps_;
        case Memory::DefaultKeymap:
            return defaultKeymap_;
        case Memory::Macros:
            return macros_;
        case Memory::KeyColours:
            break;
    }
    return keyColours_;
}

std::vector<uint8_t>& KeyboardFirmware::mutableMemory(Memory which) {
    return const_cast<std::vector<uint8_t>&>(std::as_const(*this).memory(which));
}

bool KeyboardFirmware::poke(Memory which, size_t offset, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t>& mem = mutableMemory(which);
    // Compared by subtraction so that a huge offset cannot wrap a sum: in a 126-byte memory,
    // offset 120 leaves room for 6 bytes.
    if (offset > mem.size() || bytes.size() > mem.size() - offset) {
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), mem.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
}

// changeLighting() and cycleMode() turn this into an index unchecked. writeInfo() admits only
// 0..2, and a caller of poke() has to keep to that range too.
int KeyboardFirmware::activeProfile() const {
    return info_[wire::kInfoActiveProfile];
}

bool KeyboardFirmware::changeLighting(size_t field, uint8_t value) {
    if (field >= wire::kParamBlockSize) {
        return false;
    }
    // Field 1 of profile 1 lands at 1 x 42 + 1 = 43.
    params_[static_cast<size_t>(activeProfile()) * wire::kParamBlockSize + field] = value;
    return true;
}

void KeyboardFirmware::cycleMode() {
    const std::vector<uint8_t>& modes = model().supportedModes;
    if (modes.empty()) {
        return;
    }
    uint8_t& mode = params_[static_cast<size_t>(activeProfile()) * wire::kParamBlockSize];
    auto it = std::find(modes.begin(), modes.end(), mode);
    // Model A lists 1..17 and then 20, so 17 steps to 20 and 20 wraps to 1. A stored mode that is
    // not in the list, such as 18, also restarts at 1.
    mode = (it == modes.end() || it + 1 == modes.end()) ? modes.front() : *(it + 1);
}

FirmwareReply KeyboardFirmware::accept(const Frame& request) {
    FirmwareReply r;
    r.answered = true;
    r.answer = answerHeader(request, kStatusOk);
    seal(r.answer);
    return r;
}

FirmwareReply KeyboardFirmware::read(const Frame& request, const std::vector<uint8_t>& mem,
                                     bool zeroPastEnd) {
    const size_t len = lengthOf(request);
    const size_t off = offsetOf(request);
    // A parameter read of 56 bytes at 84 reaches 140 in a 126-byte area: with zeroPastEnd it gets
    // 42 stored bytes and 14 zeros, without it the request would be refused.
    const bool inside = zeroPastEnd ? off < mem.size() : off + len <= mem.size();
    if (!inside) {
        return rejectWith(request, wire::kStatusOutOfRange);
    }
    FirmwareReply r;
    r.answered = true;
    r.answer = answerHeader(request, kStatusOk);
    for (size_t i = 0; i < len && off + i < mem.size(); ++i) {
        r.answer[wire::kOffPayload + i] = mem[off + i];
    }
    seal(r.answer);
    return r;
}

FirmwareReply KeyboardFirmware::write(const Frame& request, Memory which) {
    std::vector<uint8_t>& mem = mutableMemory(which);
    const size_t len = lengthOf(request);
    const size_t off = offsetOf(request);
    // Tested before the copy, so a refused write leaves the memory as it was.
    if (off + len > mem.size()) {
        return rejectWith(request, wire::kStatusOutOfRange);
    }
    std::copy_n(request.begin() + wire::kOffPayload, len,
                mem.begin() + static_cast<std::ptrdiff_t>(off));
    FirmwareReply r = accept(request);
    // Set for each accepted write, even when the new bytes equal the old ones.
    r.wrote = true;
    return r;
}

FirmwareReply KeyboardFirmware::writeInfo(const Frame& request) {
    const size_t len = lengthOf(request);
    const size_t off = offsetOf(request);
    if (off + len > info_.size()) {
        return rejectWith(request, wire::kStatusOutOfRange);
    }
    const size_t active = wire::kInfoActiveProfile;
    if (off > active || off + len <= active) {
        return accept(request);  // nothing writable in range
    }
    // With offset 8 and length 4 the request covers bytes 8..11, and byte 10 comes from payload
    // index 2.
    const uint8_t profile = request[wire::kOffPayload + (active - off)];
    if (profile >= wire::kProfileCount) {
        return rejectWith(request, wire::kStatusOutOfRange);
    }
    info_[active] = profile;
    FirmwareReply r = accept(request);
    r.wrote = true;
    return r;
}

FirmwareReply KeyboardFirmware::handle(const Frame& request) {
    const uint8_t command = request[wire::kOffCommand];
    if (command == wire::cmd::EnterBoot) {
        FirmwareReply r;
        r.enterBoot = true;
        inBracket_ = false;
        return r;
    }
    const uint16_t carried =
        static_cast<uint16_t>(request[wire::kOffChecksumLo] | request[wire::kOffChecksumHi] << 8);
    // read() and write() rely on this length limit: the payload starts at byte 8 of 64, so 56
    // bytes are all that a frame can hold.
    if (carried != checksum(request) || lengthOf(request) > wire::kPayloadSize) {
        return rejectWith(request, wire::kStatusRejected);
    }
    FirmwareReply r = dispatch(request);
    // Refused writes are not counted. An accepted CMD_WRITE_INFO that misses byte 10 is counted,
    // although its reply has wrote false.
    if (isWriteCommand(command) && !inBracket_ && r.answer[wire::kOffStatus] == kStatusOk) {
        ++unbracketedWrites_;
    }
    return r;
}

FirmwareReply KeyboardFirmware::dispatch(const Frame& request) {
    switch (request[wire::kOffCommand]) {
        case wire::cmd::Begin:
            inBracket_ = true;
            return accept(request);
        case wire::cmd::End: {
            inBracket_ = false;
            FirmwareReply r = accept(request);
            r.closedBracket = true;
            return r;
        }
        case wire::cmd::Test:
        case wire::cmd::Cmd0B:
        case wire::cmd::Cmd0C:
        case wire::cmd::Cmd0E:
            return accept(request);
        case wire::cmd::ReadInfo:
            return read(request, info_, false);
        case wire::cmd::WriteInfo:
            return writeInfo(request);
        case wire::cmd::ReadParams:
            return read(request, params_, true);
        case wire::cmd::WriteParams:
            return write(request, Memory::Params);
        case wire::cmd::ReadKeymap:
            return read(request, keymaps_, false);
        case wire::cmd::WriteKeymap:
            return write(request, Memory::Keymaps);
        case wire::cmd::ReadMacros:
            return read(request, macros_, false);
        case wire::cmd::WriteMacros:
            return write(request, Memory::Macros);
        case wire::cmd::ReadDefaultKeymap:
            return read(request, defaultKeymap_, false);
        case wire::cmd::ReadKeyColours:
            return read(request, keyColours_, false);
        case wire::cmd::WriteKeyColours:
            return write(request, Memory::KeyColours);
        default:
            return rejectWith(request, wire::kStatusRejected);
    }
}

}  // namespace qm::sim
