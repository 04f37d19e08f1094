/*
 * Keeps the lasting state of an emulated keyboard in one file and compares, copies or merges that
 * state between keyboards. The file is an 8-byte header (magic, version, model letter, active
 * profile), then each memory of kStored as a 32-bit length and its bytes, then a CRC-32 of
 * everything before it. The active profile lives in the Info memory, which is not stored as a
 * whole, so each function that moves or compares state handles it separately.
 */
#include "sim/FirmwareStateFile.h"

#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

#include <array>
#include <cerrno>
#include <filesystem>

namespace qm::sim {

namespace {

constexpr char kMagic[4] = {'Q', 'M', 'K', 'S'};
// Decoding accepts this number only, so raising it makes existing files read as Damaged.
constexpr uint16_t kVersion = 1;
// The order is part of the file format, because decoding walks this list and the file holds no
// memory names. A change here needs a new kVersion.
constexpr Memory kStored[] = {Memory::Params, Memory::Keymaps, Memory::Macros, Memory::KeyColours};

// Writes the low byte first on any host: 0x180 becomes 80 01 00 00.
void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// The caller must have checked that four bytes are left at this offset.
uint32_t getU32(const std::vector<uint8_t>& in, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        v |= static_cast<uint32_t>(in[at + static_cast<size_t>(i)]) << (8 * i);
    }
    return v;
}

}  // namespace

std::vector<uint8_t> encodeFirmwareState(const KeyboardFirmware& firmware) {
    std::vector<uint8_t> out(std::begin(kMagic), std::end(kMagic));
    out.push_back(static_cast<uint8_t>(kVersion & 0xFF));
    out.push_back(static_cast<uint8_t>(kVersion >> 8));
    out.push_back(static_cast<uint8_t>(firmware.model().letter));
    out.push_back(static_cast<uint8_t>(firmware.activeProfile()));
    for (Memory m : kStored) {
        const std::vector<uint8_t>& mem = firmware.memory(m);
        putU32(out, static_cast<uint32_t>(mem.size()));
        out.insert(out.end(), mem.begin(), mem.end());
    }
    // The CRC is taken before its own four bytes are appended, so it covers everything but itself.
    putU32(out, firmwareStateCrc32(out.data(), out.size()));
    return out;
}

// Changes firmware only after every check has passed; on false it is as it was.
bool decodeFirmwareState(const std::vector<uint8_t>& bytes, KeyboardFirmware& firmware) {
    constexpr size_t kHeader = 8;
    // The length test must come first: with fewer than 4 bytes, the subtraction for body below
    // would wrap around.
    if (bytes.size() < kHeader + 4 ||
        !std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin())) {
        return false;
    }
    const size_t body = bytes.size() - 4;
    if (firmwareStateCrc32(bytes.data(), body) != getU32(bytes, body)) {
        return false;
    }
    const uint16_t version = static_cast<uint16_t>(bytes[4] | bytes[5] << 8);
    if (version != kVersion || bytes[6] != static_cast<uint8_t>(firmware.model().letter) ||
        bytes[7] >= wire::kProfileCount) {
        return false;
    }
    // The memories are filled into a new keyboard, so a file that fails halfway leaves no mix
    // behind.
    KeyboardFirmware loaded(firmware.variant());
    size_t at = kHeader;
    for (Memory m : kStored) {
        if (at + 4 > body) {
            return false;
        }
        const size_t size = getU32(bytes, at);
        at += 4;
        // The stored size must match this model's memory exactly. Since at + 4 <= body was checked
        // above, body - at cannot wrap.
        if (size != loaded.memory(m).size() || size > body - at) {
            return false;
        }
        loaded.poke(m, 0,
                    std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(at + size)));
        at += size;
    }
    // Bytes left between the last memory and the CRC also make the file invalid.
    if (at != body) {
        return false;
    }
    loaded.poke(Memory::Info, wire::kInfoActiveProfile, {bytes[7]});
    firmware = loaded;
    return true;
}

// Must follow the layout of encodeFirmwareState(): 12 bytes, plus 4 and the contents for each
// stored memory.
size_t firmwareStateSize(Variant variant) {
    const KeyboardFirmware factory(variant);
    size_t size = 8 + 4;  // header and CRC
    for (Memory m : kStored) {
        size += 4 + factory.memory(m).size();
    }
    return size;
}

// Only Unreadable and Damaged come with a problem text; a missing file is an outcome of its own,
// so a caller can treat it as a first start.
FirmwareStateRead readFirmwareState(KeyboardFirmware& firmware, const std::string& path) {
    FirmwareStateRead result;
    std::vector<uint8_t> bytes;
    const platform::FileReadResult read = platform::readRegularFile(
        path, firmwareStateSize(firmware.variant()), &bytes, &result.status);
    if (read.missing()) {
        result.outcome = FirmwareStateRead::Outcome::Missing;
        return result;
    }
    if (!read.ok()) {
        result.outcome = FirmwareStateRead::Outcome::Unreadable;
        result.problem = read.describe(path);
        return result;
    }
    if (!decodeFirmwareState(bytes, firmware)) {
        result.outcome = FirmwareStateRead::Outcome::Damaged;
        result.problem = path + ": not an intact state of keyboard model " +
                         std::string(1, firmware.model().letter);
        return result;
    }
    result.outcome = FirmwareStateRead::Outcome::Loaded;
    return result;
}

platform::AtomicWriteResult writeFirmwareState(const KeyboardFirmware& firmware,
                                               const std::string& path) {
    const std::filesystem::path target(path);
    std::error_code ec;
    // A bare file name has no parent folder to create.
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path(), ec);
    }
    const std::vector<uint8_t> bytes = encodeFirmwareState(firmware);
    return platform::replaceFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
        platform::LinkRule::NeverFollow);
}

bool saveFirmwareState(const KeyboardFirmware& firmware, const std::string& path) {
    return writeFirmwareState(firmware, path).ok;
}

bool loadFirmwareState(KeyboardFirmware& firmware, const std::string& path) {
    return readFirmwareState(firmware, path).outcome == FirmwareStateRead::Outcome::Loaded;
}

void copyStoredMemories(const KeyboardFirmware& from, KeyboardFirmware& to) {
    for (Memory m : kStored) {
        to.poke(m, 0, from.memory(m));
    }
    to.poke(Memory::Info, wire::kInfoActiveProfile, {static_cast<uint8_t>(from.activeProfile())});
}

// Carries over only the bytes that differ between before and after, so target keeps its own
// changes elsewhere. With before 10, after 20 and target 15 the byte becomes 20; with before and
// after both 10 it stays 15. All three must be the same model, as one index is used for all their
// memories.
void applyStoredChanges(const KeyboardFirmware& before, const KeyboardFirmware& after,
                        KeyboardFirmware& target) {
    auto apply = [&](Memory m, size_t first, size_t count) {
        const std::vector<uint8_t>& was = before.memory(m);
        const std::vector<uint8_t>& now = after.memory(m);
        std::vector<uint8_t> merged = target.memory(m);
        bool changed = false;
        for (size_t i = first; i < first + count && i < merged.size(); ++i) {
            if (now[i] != was[i]) {
                merged[i] = now[i];
                changed = true;
            }
        }
        if (changed) {
            target.poke(m, 0, merged);
        }
    };
    for (Memory m : kStored) {
        apply(m, 0, after.memory(m).size());
    }
    apply(Memory::Info, wire::kInfoActiveProfile, 1);
}

bool storedMemoriesDiffer(const KeyboardFirmware& a, const KeyboardFirmware& b) {
    for (Memory m : kStored) {
        if (a.memory(m) != b.memory(m)) {
            return true;
        }
    }
    return a.activeProfile() != b.activeProfile();
}

// The common reflected CRC-32, as in zlib: "123456789" gives 0xCBF43926 and no data gives 0. The
// table is built once, on the first call.
uint32_t firmwareStateCrc32(const uint8_t* data, size_t length) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

}  // namespace qm::sim
