/*
 * Writes the master as a profile file, reads one back and checks one before it is used. The layout
 * is the key block, then the macro records, then the string area, and the header in the key block
 * gives the sizes of the other two. Saving and exporting go through writeMaster, serializeMaster
 * and replaceFileContents. Loading checks only sizes and counts, while the magic number, version
 * and checksum are left to validateProfileFile, which therefore belongs before loading a file of
 * unknown origin.
 */
#include "config/ProfileFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/AtomicFile.h"
#include "platform/FileProblems.h"
#include "platform/RegularFile.h"
#include "platform/TextFormat.h"
#include "wire/ByteOrder.h"

namespace qm::config {

namespace {

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The lock stays held through the write. It is needed even though this is a save, because
// serializeMaster changes the master's header and text offsets.
int writeMaster(ConfigDocument& doc, bool takeLock, const std::string& path,
                platform::LinkRule links, std::string* problem = nullptr) {
    std::unique_lock lock(doc.masterLock(), std::defer_lock);
    if (takeLock) {
        lock.lock();
    }
    if (!doc.master().keyBlock) {
        return kNotDone;
    }
    return replaceFileContents(path, serializeMaster(doc.master()), links, problem);
}

// "PATH: not a regular file", for a file that is not what a profile file can be.
void reportRefused(const platform::FileReadResult& opened, const std::string& path) {
    // A missing file is passed over in silence; the other failures are reported.
    if (!opened.ok() && !opened.missing()) {
        platform::reportFileProblem(opened.describe(path) + "; it is not read as a profile file");
    }
}

}  // namespace

int replaceFileContents(const std::string& path, const std::vector<uint8_t>& bytes,
                        platform::LinkRule links, std::string* problem) {
    std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const platform::AtomicWriteResult written = platform::replaceFileAtomically(path, view, links);
    // A caller that passes problem receives the reason there and nothing is reported; otherwise
    // the failure is reported each time it happens.
    if (!written && problem != nullptr) {
        *problem = written.describe(path);
        return kNotDone;
    }
    if (!written) {
        platform::reportFileProblem(written.describe(path) + " (the profile file was not saved)",
                                    platform::ProblemRepeat::Always);
        return kNotDone;
    }
    return kDone;
}

// The caller holds masterLock and has made sure that there is a key block, which is used here
// without a check.
std::vector<uint8_t> serializeMaster(MasterCopy& master) {
    // Has to come before the key block is copied, because it stores the text offsets in the
    // entries that go into the file.
    std::vector<uint8_t> area = packTexts(master);
    const size_t n = master.macros.size();
    master.keyBlock->stampHeader(static_cast<uint16_t>(n), master.textBytes(), 0);
    // Two macros and 16 bytes of text give kKeyBlockSize + 2 * kMacroRecordSize + 16 bytes, the
    // same sum that validateProfileFile expects.
    std::vector<uint8_t> file(keys::kKeyBlockSize + n * keys::kMacroRecordSize + area.size());
    std::memcpy(file.data(), master.keyBlock->bytes.data(), keys::kKeyBlockSize);
    if (n > 0) {
        std::memcpy(file.data() + keys::kKeyBlockSize, master.macros.data(),
                    n * keys::kMacroRecordSize);
    }
    if (!area.empty()) {
        std::memcpy(file.data() + keys::kKeyBlockSize + n * keys::kMacroRecordSize, area.data(),
                    area.size());
    }
    return file;
}

int saveProfileFile(ConfigDocument& doc, const std::string& profileFilePath, bool takeLock) {
    std::unique_lock lock(doc.masterLock(), std::defer_lock);
    if (takeLock) {
        lock.lock();
    }
    // Saving only replaces a file that is already there and never creates one; a missing file
    // gives kNotDone, not kSaveFailed.
    if (profileFilePath.empty() || !fileExists(profileFilePath)) {
        return kNotDone;
    }
    if (!doc.master().keyBlock) {
        return kNotDone;
    }
    // The lock is already held here or by the caller, hence false. The key block was checked
    // above, so a failure at this point comes from the write and is told apart as kSaveFailed.
    return writeMaster(doc, false, profileFilePath, platform::LinkRule::NeverFollow) == kDone
               ? kDone
               : kSaveFailed;
}

// Unlike saveProfileFile this does not require the file to exist, and a failed write gives
// kNotDone.
int exportProfileFile(ConfigDocument& doc, bool takeLock, const std::string& path,
                      std::string* problem) {
    if (path.empty()) {
        return kNotDone;
    }
    return writeMaster(doc, takeLock, path, platform::LinkRule::Protected, problem);
}

// The file is the key block alone, with no macro records and no string area after it.
int writeBlankProfileFile(const std::string& path, uint8_t flag) {
    auto block = keys::createBlankKeyBlock(flag);
    std::vector<uint8_t> bytes(block->bytes.begin(), block->bytes.end());
    return replaceFileContents(path, bytes, platform::LinkRule::Protected);
}

// Everything is read into local objects and moved into the document at the very end, so a failure
// at any step leaves the document as it was.
int loadProfileFile(ConfigDocument& doc, const std::string& path) {
    // Each part is read straight into where it stays: no copy of the whole file.
    platform::RegularFile file;
    const platform::FileReadResult opened = file.open(path, kMaxProfileFileSize);
    if (!opened.ok()) {
        reportRefused(opened, path);
        return kNotDone;
    }
    if (file.size() < keys::kKeyBlockSize) {
        return kNotDone;
    }
    auto block = std::make_unique<keys::KeyBlock>();
    if (!file.readAt(0, block->bytes.data(), keys::kKeyBlockSize)) {
        return kNotDone;
    }
    const size_t n = block->macroCount();
    if (n > keys::kMaxMacroCount || block->textBytes() > kMaxTextBytes) {
        return kNotDone;  // more than any real file holds: nothing is allocated for it
    }
    const uint64_t macroBytes = static_cast<uint64_t>(n) * keys::kMacroRecordSize;
    // The subtraction cannot wrap, because a file shorter than the key block was turned away
    // above. This check in turn keeps file.size() - areaAt from wrapping further down.
    if (file.size() - keys::kKeyBlockSize < macroBytes) {
        return kNotDone;  // the records the header promises are not there
    }
    std::vector<macros::MacroRecord> records(n);
    if (n > 0 && !file.readAt(keys::kKeyBlockSize, records.data(), macroBytes)) {
        return kNotDone;
    }
    // The string area: what the header says, as far as the file holds it.
    const uint64_t areaAt = keys::kKeyBlockSize + macroBytes;
    // If the header says 400 bytes and only 300 follow the records, 300 are read; texts cut off by
    // this have no terminator and are dropped.
    const size_t areaSize =
        static_cast<size_t>(std::min<uint64_t>(block->textBytes(), file.size() - areaAt));
    std::vector<uint8_t> areaBytes(areaSize);
    if (areaSize > 0 && !file.readAt(areaAt, areaBytes.data(), areaSize)) {
        return kNotDone;
    }
    const uint8_t* area = areaBytes.data();

    TextTable texts;
    for (int global = 0; global < keys::kEntryCount; ++global) {
        const keys::KeyEntry e = block->entryAt(global);
        if (!keys::typeCarriesText(e.type)) {
            continue;
        }
        // Texts consist of 16-bit units, so an odd offset is rounded down: 7 becomes 6.
        const size_t offset = e.value & ~1u;
        std::u16string text;
        bool terminated = false;
        // A text longer than any real one loads as no text, like an unterminated one.
        const size_t end = std::min<size_t>(areaSize, offset + kMaxTextUnits * 2);
        // An offset at or past the end never enters the loop and leaves the entry without a text.
        // That is how the value packTexts stores for a missing text is read back: in a 16-byte
        // area, offset 16 fails 16 + 2 <= 16.
        for (size_t at = offset; at + 2 <= end; at += 2) {
            char16_t c = static_cast<char16_t>(wire::getU16(area + at));
            if (c == 0) {
                terminated = true;
                break;
            }
            text += c;
        }
        if (terminated) {
            texts.set(global, text);
        }
    }

    // Locked only for the exchange, so other threads can use the master while the file is read.
    // All three parts change together, since entries refer to macros and texts.
    std::lock_guard lock(doc.masterLock());
    MasterCopy& master = doc.master();
    master.keyBlock = std::move(block);
    master.macros = std::move(records);
    master.texts = std::move(texts);
    return kDone;
}

// A missing file and one shorter than the key block give kNotDone without a message. A file of the
// wrong kind, too large or with a wrong header also shows the format message, if there is a
// prompt. A file that fails to open gives kValidateCannotOpen.
int validateProfileFile(const std::string& path, platform::UserPrompt* prompt,
                        const platform::TextLookup& text) {
    auto formatError = [&] {
        if (prompt != nullptr) {
            // Without a text lookup the message is just the path.
            std::string format = text ? text("PROFILE_FORMAT_ERROR") : std::string("%s");
            prompt->message(platform::formatWithText(format, path));
        }
        return kNotDone;
    };
    platform::RegularFile file;
    const platform::FileReadResult opened = file.open(path, kMaxProfileFileSize);
    switch (opened.status) {
        case platform::FileReadStatus::Ok:
            break;
        case platform::FileReadStatus::Missing:
            return kNotDone;
        case platform::FileReadStatus::NotRegular:
        case platform::FileReadStatus::TooLarge:
            reportRefused(opened, path);
            return formatError();
        case platform::FileReadStatus::Failed:
            return kValidateCannotOpen;
    }
    const uint64_t size = file.size();
    uint8_t h[keys::kHeaderSize] = {};
    if (size < keys::kKeyBlockSize || !file.readAt(0, h, sizeof h)) {
        return kNotDone;
    }
    const uint32_t total = wire::getU32(h + keys::header::TotalLength);
    const uint16_t macros = wire::getU16(h + keys::header::MacroCount);
    const uint32_t textBytes = wire::getU32(h + keys::header::TextBytes);
    // Added up in 64 bits, so a huge text length in the header cannot wrap round to a sum that
    // matches the 32-bit total.
    const uint64_t expected =
        static_cast<uint64_t>(macros) * keys::kMacroRecordSize + textBytes + keys::kKeyBlockSize;
    // The header's total must equal the computed size exactly, but the file may be longer than
    // that; extra bytes at its end are accepted.
    const bool valid = wire::getU16(h + keys::header::Magic) == keys::kKeyBlockMagic &&
                       wire::getU16(h + keys::header::HeaderSize) == keys::kHeaderSize &&
                       wire::getU16(h + keys::header::Major) == keys::kFormatMajor &&
                       wire::getU16(h + keys::header::Minor) == keys::kFormatMinor &&
                       total >= keys::kKeyBlockSize &&
                       wire::getU16(h + keys::header::EntryCount) == keys::kEntryCount &&
                       macros <= keys::kMaxMacroCount && h[keys::header::Flag] <= 1 &&
                       total == expected && h[keys::header::Checksum] == keys::headerChecksum(h) &&
                       size >= total && textBytes <= kMaxTextBytes;
    if (valid) {
        return kDone;
    }
    return formatError();
}

}  // namespace qm::config
