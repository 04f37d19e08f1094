#include "config/ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "platform/AtomicFile.h"
#include "platform/TextFormat.h"
#include "wire/ByteOrder.h"

namespace qm::config {

namespace {

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Reads up to `limit` bytes from the start of the file. -1 when it cannot be opened.
int readFilePrefix(const std::string& path, size_t limit, std::vector<uint8_t>& out,
                   uint64_t* fileSize) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    *fileSize = static_cast<uint64_t>(st.st_size);
    size_t want = static_cast<size_t>(std::min<uint64_t>(*fileSize, limit));
    out.resize(want);
    size_t got = 0;
    while (got < want) {
        ssize_t n = ::read(fd, out.data() + got, want - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    out.resize(got);
    return 0;
}

// An open file read by position; closed when it goes.
class FileReader {
  public:
    explicit FileReader(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat st {};
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
            size_ = static_cast<uint64_t>(st.st_size);
            ok_ = true;
        }
    }
    ~FileReader() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool ok() const { return ok_; }
    uint64_t size() const { return size_; }
    bool readAt(uint64_t offset, void* destination, uint64_t length) {
        auto* out = static_cast<uint8_t*>(destination);
        while (length > 0) {
            ssize_t got = ::pread(fd_, out, length, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return false;
            }
            out += got;
            offset += static_cast<uint64_t>(got);
            length -= static_cast<uint64_t>(got);
        }
        return true;
    }

  private:
    int fd_;
    uint64_t size_ = 0;
    bool ok_ = false;
};

int writeMaster(ConfigDocument& doc, bool takeLock, const std::string& path) {
    std::unique_lock lock(doc.masterLock(), std::defer_lock);
    if (takeLock) {
        lock.lock();
    }
    if (!doc.master().keyBlock) {
        return 0;
    }
    return replaceFileContents(path, serializeMaster(doc.master()));
}

}  // namespace

int replaceFileContents(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return platform::writeFileAtomically(path, view) ? 1 : 0;
}

std::vector<uint8_t> serializeMaster(MasterCopy& master) {
    std::vector<uint8_t> area = packTexts(master);
    const size_t n = master.macros.size();
    master.keyBlock->stampHeader(static_cast<uint16_t>(n), master.textBytes(), 0);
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
    if (profileFilePath.empty() || !fileExists(profileFilePath)) {
        return 0;
    }
    return writeMaster(doc, false, profileFilePath);
}

int exportProfileFile(ConfigDocument& doc, bool takeLock, const std::string& path) {
    if (path.empty()) {
        return 0;
    }
    return writeMaster(doc, takeLock, path);
}

int writeBlankProfileFile(const std::string& path, uint8_t flag) {
    auto block = keys::createBlankKeyBlock(flag);
    std::vector<uint8_t> bytes(block->bytes.begin(), block->bytes.end());
    return replaceFileContents(path, bytes);
}

int loadProfileFile(ConfigDocument& doc, const std::string& path) {
    // Each part is read straight into where it stays: no copy of the whole file.
    FileReader file(path);
    if (!file.ok() || file.size() < keys::kKeyBlockSize) {
        return 0;
    }
    auto block = std::make_unique<keys::KeyBlock>();
    if (!file.readAt(0, block->bytes.data(), keys::kKeyBlockSize)) {
        return 0;
    }
    const size_t n = block->macroCount();
    const uint64_t macroBytes = static_cast<uint64_t>(n) * keys::kMacroRecordSize;
    if (file.size() - keys::kKeyBlockSize < macroBytes) {
        return 0;  // the records the header promises are not there
    }
    std::vector<macros::MacroRecord> records(n);
    if (n > 0 && !file.readAt(keys::kKeyBlockSize, records.data(), macroBytes)) {
        return 0;
    }
    // The string area: what the header says, as far as the file holds it.
    const uint64_t areaAt = keys::kKeyBlockSize + macroBytes;
    const size_t areaSize =
        static_cast<size_t>(std::min<uint64_t>(block->textBytes(), file.size() - areaAt));
    std::vector<uint8_t> areaBytes(areaSize);
    if (areaSize > 0 && !file.readAt(areaAt, areaBytes.data(), areaSize)) {
        return 0;
    }
    const uint8_t* area = areaBytes.data();

    TextTable texts;
    for (int global = 0; global < keys::kEntryCount; ++global) {
        const keys::KeyEntry e = block->entryAt(global);
        if (!keys::typeCarriesText(e.type)) {
            continue;
        }
        const size_t offset = e.value & ~1u;
        std::u16string text;
        bool terminated = false;
        for (size_t at = offset; at + 2 <= areaSize; at += 2) {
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

    std::lock_guard lock(doc.masterLock());
    MasterCopy& master = doc.master();
    master.keyBlock = std::move(block);
    master.macros = std::move(records);
    master.texts = std::move(texts);
    return 1;
}

int validateProfileFile(const std::string& path, platform::UserPrompt* prompt,
                        const platform::TextLookup& text) {
    if (!fileExists(path)) {
        return 0;
    }
    std::vector<uint8_t> head;
    uint64_t size = 0;
    if (readFilePrefix(path, keys::kHeaderSize, head, &size) != 0) {
        return kValidateCannotOpen;
    }
    if (size > std::numeric_limits<uint32_t>::max() || size < keys::kKeyBlockSize ||
        head.size() < keys::kHeaderSize) {
        return 0;
    }
    const uint8_t* h = head.data();
    const uint32_t total = wire::getU32(h + keys::header::TotalLength);
    const uint16_t macros = wire::getU16(h + keys::header::MacroCount);
    const uint32_t textBytes = wire::getU32(h + keys::header::TextBytes);
    const uint64_t expected =
        static_cast<uint64_t>(macros) * keys::kMacroRecordSize + textBytes + keys::kKeyBlockSize;
    const bool valid = wire::getU16(h + keys::header::Magic) == keys::kKeyBlockMagic &&
                       wire::getU16(h + keys::header::HeaderSize) == keys::kHeaderSize &&
                       wire::getU16(h + keys::header::Major) == keys::kFormatMajor &&
                       wire::getU16(h + keys::header::Minor) == keys::kFormatMinor &&
                       total >= keys::kKeyBlockSize &&
                       wire::getU16(h + keys::header::EntryCount) == keys::kEntryCount &&
                       macros <= keys::kMaxMacroCount && h[keys::header::Flag] <= 1 &&
                       total == expected && h[keys::header::Checksum] == keys::headerChecksum(h) &&
                       size >= total;
    if (valid) {
        return 1;
    }
    if (prompt != nullptr) {
        std::string format = text ? text("PROFILE_FORMAT_ERROR") : std::string("%s");
        prompt->message(platform::formatWithText(format, path));
    }
    return 0;
}

}  // namespace qm::config
