/*
 * Goes from the keyboard back to the document by way of a file. readKeyboardMemory collects the
 * raw images, readKeyboardIntoFile decodes them into a key block and macro records and writes
 * these in the profile file layout, and reloadFromKeyboard loads that file like any other. The
 * keyboard is held only while it is read; decoding and writing come after the transfer has ended.
 */
#include "config/KeyboardReadBack.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "config/ProfileFile.h"
#include "keys/KeyMatrixImage.h"
#include "macros/MacroAreaImage.h"
#include "platform/Utf16.h"
#include "protocol/CommandSet.h"
#include "protocol/ResultCode.h"
#include "wire/ByteOrder.h"

namespace qm::config {

int currentProfile(ConfigSession& session) {
    int p = protocol::getActiveProfile(session.link);
    return (p < 0 || p > 3) ? -1 : p;
}

namespace {

// What the keyboard holds: its key maps and macro area.
struct KeyboardMemory {
    std::array<keys::KeyMatrixImage, keys::kProfileCount> images{};
    std::vector<uint8_t> area;
    size_t macroCount = 0;
};

// Key maps and macros as one picture: one transfer, which no other program's
// writes can split. False at the first failing command.
bool readKeyboardMemory(ConfigSession& session, KeyboardMemory& memory) {
    protocol::KeyboardLink& link = session.link;
    protocol::KeyboardLink::Transfer transfer(link);
    // The transfer object lives until the function returns, so every read below falls within it.
    // The profile number itself is not used; asking for it checks that the keyboard answers.
    if (!transfer.held() || currentProfile(session) < 0) {
        return false;
    }
    for (int p = 0; p < keys::kProfileCount; ++p) {
        if (protocol::cmdReadKeymap(link, memory.images[p].data(), p) != protocol::kResultOk) {
            return false;
        }
    }
    uint8_t head[macros::kMacroImageHeaderSize] = {};
    if (protocol::cmdReadMacros(link, head, sizeof head) != protocol::kResultOk) {
        return false;
    }
    // Without the magic number the keyboard counts as holding no macros: count and area stay empty
    // and the read still succeeds.
    if (wire::getU16(head) == macros::kMacroImageMagic) {
        size_t length = wire::getU16(head + 2);
        // A length past the macro memory (a damaged header) would fail the whole
        // read; what the memory holds is read instead, and the decoder clips.
        if (link.macroCapacity() > 0) {
            length = std::min(length, static_cast<size_t>(link.macroCapacity()));
        }
        // The count comes from the header and sizes the record list later, so it is capped: 150
        // would become 100.
        memory.macroCount = std::min<size_t>(wire::getU16(head + 4), keys::kMaxMacroCount);
        memory.area.resize(length);
        if (length > 0 &&
            protocol::cmdReadMacros(link, memory.area.data(), static_cast<int>(length)) !=
                protocol::kResultOk) {
            return false;
        }
    }
    return true;
}

}  // namespace

int readKeyboardIntoFile(ConfigSession& session, const std::string& path,
                         platform::LinkRule links) {
    KeyboardMemory memory;
    if (!readKeyboardMemory(session, memory)) {
        return kNotDone;
    }
    protocol::KeyboardLink& link = session.link;
    const auto& images = memory.images;
    const std::vector<uint8_t>& area = memory.area;
    const size_t n = memory.macroCount;

    keys::KeyBlock block;
    // The text length is 0 because no string area follows the records in this file.
    block.stampHeader(static_cast<uint16_t>(n), 0, 0);
    block.writeIdentityBlock();
    // Decoding compares with the link's default image, the same one that buildAndSendKeyImages
    // adjusts at position 99 before it sends.
    const keys::KeyMatrixImage defaults = link.defaultKeyMatrixImage();
    for (int p = 0; p < keys::kProfileCount; ++p) {
        keys::decodeKeyMatrixImage(block, p, images[p].data(), defaults.data(), link.keyCount());
    }
    std::vector<macros::MacroRecord> records(n);
    if (n > 0) {
        macros::decodeMacroAreaImage(records, area,
                                     platform::utf8ToUtf16(session.textOf("MACRO_NEW_PREFIX")));
    }
    std::vector<uint8_t> file(keys::kKeyBlockSize + n * keys::kMacroRecordSize);
    std::memcpy(file.data(), block.bytes.data(), keys::kKeyBlockSize);
    if (n > 0) {
        // Copies the records as raw bytes, which relies on MacroRecord having exactly the layout
        // and size of a stored record.
        std::memcpy(file.data() + keys::kKeyBlockSize, records.data(), n * keys::kMacroRecordSize);
    }
    return replaceFileContents(path, file, links);
}

// Without an active profile or a file path the keyboard's memory is not read and the master
// becomes blank. The key view is then refreshed only if the profile is known.
int reloadFromKeyboard(ConfigSession& session, bool keepApply) {
    const int profile = currentProfile(session);
    const std::string path = session.profileFilePath ? session.profileFilePath() : std::string();
    int loaded = kNotDone;
    if (profile >= 0 && !path.empty() &&
        readKeyboardIntoFile(session, path, platform::LinkRule::NeverFollow) == kDone) {
        loaded = loadProfileFile(session.doc, path);
    }
    {
        // Held across the blank install and the redraw, so that no other thread changes the master
        // between the two.
        std::lock_guard lock(session.doc.masterLock());
        if (loaded != kDone) {
            session.doc.installBlankMaster();
        }
        if (profile >= 0) {
            session.window.refreshKeyView(profile);
        }
    }
    if (!keepApply) {
        session.window.setApplyEnabled(false);
    }
    return loaded;
}

}  // namespace qm::config
