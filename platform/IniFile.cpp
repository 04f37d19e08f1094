/*
 * Answers lookups and edits of INI files through a process-wide cache of parsed documents. A
 * lookup loads the path through the cache, which stats the file and hands out a shared read-only
 * document; helpers then trim the names, strip quotes and cut the value to the buffer size.
 * Snapshots hold one such document and never go back to the file. Writes go through one read, edit
 * and replace routine that works on a private copy and drops the path from the cache after
 * replacing the file. That routine takes the write mutex first and the cache mutex inside it, an
 * order new code must keep.
 */
#include "platform/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/AtomicFile.h"
#include "platform/FileProblems.h"
#include "platform/IniDocument.h"
#include "platform/RegularFile.h"

namespace qm::platform {

namespace {

// A file changed this recently may change again within the same tick of the
// file-system clock without its stamp changing.
constexpr int64_t kRacyNanoseconds = 2'000'000'000;
// Counts paths, not bytes; a new path beyond this pushes out the one used least recently.
constexpr size_t kCacheCapacity = 16;

// Identity of one state of a file. Replacing the file by rename changes the inode, an edit in
// place changes the times, and ctime still moves when a program sets mtime back by hand.
struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};

    static FileStamp of(const struct stat& st) {
        return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }
    bool operator==(const FileStamp& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// Nanoseconds since 1970 fit in 64 signed bits until the year 2262.
int64_t nanoseconds(const timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// A time stamp in the future gives a negative age and so also counts as racy, which costs an extra
// read but never serves stale content.
bool isRacy(const FileStamp& stamp) {
    timespec now{};
    // The wall clock, because file times are wall-clock times; a monotonic clock could not be
    // compared with them.
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t age = nanoseconds(now) - nanoseconds(stamp.mtime);
    const int64_t changeAge = nanoseconds(now) - nanoseconds(stamp.ctime);
    return age < kRacyNanoseconds || changeAge < kRacyNanoseconds;
}

// The mutex guards the map and the use counter, not the documents: these are const and shared, so
// a caller can go on reading one after its entry has been replaced or evicted.
class IniCache {
  public:
    // 0 with the parsed file, ENOENT when it does not exist, EISDIR for a
    // folder, EINVAL for anything else that is not a regular file, EFBIG when
    // it is larger than maxBytes, or the errno of the failed read. Refusals
    // other than a missing file are reported.
    int load(const std::string& path, uint64_t maxBytes, std::shared_ptr<const IniDocument>* doc) {
        *doc = nullptr;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            const int err = errno;
            // Without this a file deleted and later restored could meet its old entry again.
            forget(path);
            return err == ENOTDIR ? ENOENT : err;
        }
        // A copy taken under the lock. The lock is released during the read, so the entry in the
        // map may be replaced or erased by another thread meanwhile.
        Entry known;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = entries_.find(path);
            if (it != entries_.end()) {
                // Counts as a use even when the entry turns out stale, so a file that keeps
                // changing is not evicted for it.
                it->second.lastUse = ++clock_;
                // Three conditions for answering without a read: same stamp, still a regular file,
                // and no kept bytes. Kept bytes mean the stamp was too fresh when stored, so a
                // match proves nothing.
                if (it->second.stamp == FileStamp::of(st) && S_ISREG(st.st_mode) &&
                    !it->second.racyBytes) {
                    *doc = it->second.doc;
                    return 0;
                }
                known = it->second;
            }
        }
        std::string bytes;
        // Runs without the lock, so a slow disk does not hold up lookups of other files. Two
        // threads may read the same path at once; the later one to finish leaves its entry.
        const FileReadResult read = readRegularFile(path, maxBytes, &bytes, &st);
        if (!read.ok()) {
            forget(path);
            if (!read.missing()) {
                reportFileProblem(read.describe(path) + "; it is ignored and not written over");
            }
            switch (read.status) {
                case FileReadStatus::Missing:
                    return ENOENT;
                case FileReadStatus::NotRegular:
                    return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
                case FileReadStatus::TooLarge:
                    return EFBIG;
                default:
                    return read.error != 0 ? read.error : EIO;
            }
        }
        // The same bytes parse to the same document: a file read again only
        // because its stamp was too recent to vouch for it is not parsed again.
        std::shared_ptr<const IniDocument> parsed =
            known.racyBytes && *known.racyBytes == bytes
                ? known.doc
                : std::make_shared<const IniDocument>(IniDocument::parse(bytes));
        const FileStamp stamp = FileStamp::of(st);
        std::lock_guard<std::mutex> lock(mutex_);
        // Evicts only for a path that is new to the map; refreshing a known path does not grow it.
        if (entries_.size() >= kCacheCapacity && entries_.find(path) == entries_.end()) {
            auto oldest = entries_.begin();
            for (auto it = entries_.begin(); it != entries_.end(); ++it) {
                if (it->second.lastUse < oldest->second.lastUse) {
                    oldest = it;
                }
            }
            // Drops the cache's reference only; snapshots that share the document keep it alive.
            entries_.erase(oldest);
        }
        // A file changed this recently keeps its bytes: its stamp alone cannot
        // tell whether it changed again, so the next lookup reads it and compares.
        entries_[path] =
            Entry{stamp, parsed, ++clock_,
                  isRacy(stamp) ? std::make_shared<const std::string>(std::move(bytes)) : nullptr};
        *doc = std::move(parsed);
        return 0;
    }

    // Takes the mutex itself, so it must not be called with the mutex held. An unknown path is no
    // error.
    void forget(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.erase(path);
    }

  private:
    struct Entry {
        FileStamp stamp;
        std::shared_ptr<const IniDocument> doc;
        uint64_t lastUse = 0;
        // The bytes doc was parsed from, while the stamp is too recent to vouch
        // for them; null once the file had not changed for a while when read.
        std::shared_ptr<const std::string> racyBytes;
    };
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    // A use counter, not a time: it goes up by one per lookup that finds an entry and per store,
    // so lastUse values never tie.
    uint64_t clock_ = 0;
};

// Built on first use, which C++ makes thread-safe, so one cache serves all IniFile objects.
IniCache& cache() {
    static IniCache instance;
    return instance;
}

// One mutex for all paths: writes to different files also wait for each other.
std::mutex& writeMutex() {
    static std::mutex m;
    return m;
}

// Names passed in lose surrounding spaces only (not tabs).
std::string_view trimSpaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') {
        s.remove_prefix(1);
    }
    while (!s.empty() && s.back() == ' ') {
        s.remove_suffix(1);
    }
    return s;
}

// Removes a single matching pair: "'a'" in double quotes becomes 'a' with its single quotes kept,
// and a value with differing ends is left alone. The size check keeps a lone quote, which is its
// own front and back, from making size() - 2 wrap.
std::string_view stripQuotes(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

// One unit is set aside for the terminating NUL, so 260 lets 259 through. Zero is handled apart
// because 0 - 1 would wrap to a huge limit.
std::string cut(std::string_view text, size_t bufferSize) {
    return bufferSize == 0 ? std::string() : truncateToUtf16Units(text, bufferSize - 1);
}

// The Windows multi-string buffer: every string with its NUL, one more NUL
// at the end; the string that does not fit is cut and ends the list.
std::vector<std::string> limitList(std::vector<std::string> items, size_t bufferSize) {
    std::vector<std::string> out;
    for (std::string& item : items) {
        if (!item.empty()) {
            out.push_back(std::move(item));
        }
    }
    // Here 0 means no limit, unlike in cut(), where it gives an empty string.
    if (bufferSize == 0) {
        return out;
    }
    // Room for the closing NUL alone. Returning here also keeps free at 1 or more below, so free -
    // 1 cannot wrap.
    if (bufferSize == 1) {
        return {};
    }
    // The list's closing NUL is taken off first. With a bufferSize of 10 and "abc", "abcdef": free
    // is 9, "abc" uses 4 and leaves 5, the second needs 7 and is cut to 4 units, "abcd"; 4 + 5 + 1
    // fills the 10.
    size_t free = bufferSize - 1;
    for (size_t i = 0; i < out.size(); ++i) {
        const size_t units = utf16Length(out[i]) + 1;
        // An exact fit also ends the list: the string stays whole, and nothing is left for
        // another.
        if (units >= free) {
            out[i] = truncateToUtf16Units(out[i], free - 1);
            // A string cut down to nothing is dropped too, since an empty one would end the list
            // early.
            out.resize(out[i].empty() ? i : i + 1);
            break;
        }
        free -= units;
    }
    return out;
}

bool hasLineBreakOrNul(std::string_view s) {
    // The length 3 is given explicitly; without it the view would stop at the NUL and NULs would
    // go unnoticed.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool acceptableSection(std::string_view section) {
    return !hasLineBreakOrNul(section) && section.find(']') == std::string_view::npos;
}

// A key line starting (after blanks) with '[' would read as a section header,
// with ';' as a comment.
bool acceptableKey(std::string_view key) {
    // Tabs matter here because trimSpaces leaves them in place. A blank or empty key gives npos,
    // which is tested before key[first] is read.
    const size_t first = key.find_first_not_of(" \t\v");
    return !hasLineBreakOrNul(key) && key.find('=') == std::string_view::npos &&
           (first == std::string_view::npos || (key[first] != '[' && key[first] != ';'));
}

// Returns false so that a caller can set the error and leave in one statement; a null error
// pointer is allowed.
bool fail(int* error, int e) {
    if (error != nullptr) {
        *error = e;
    }
    return false;
}

// Read, edit, replace: one write at a time within the process, and nothing
// written when the edit changes nothing (deleting what is not there).
bool edit(const std::string& path, const IniFileOptions& options,
          const std::function<void(IniDocument&)>& change, int* error) {
    // Held from the load to the end of the replacement. The change callback must not start another
    // write, which would deadlock on this mutex.
    std::lock_guard<std::mutex> lock(writeMutex());
    std::shared_ptr<const IniDocument> existing;
    const int loadError = cache().load(path, options.maxBytes, &existing);
    if (loadError != 0 && loadError != ENOENT) {
        // Never replace a file we could not read: its content would be lost.
        return fail(error, loadError);
    }
    // A copy, because the cached document is shared with readers and must not change under them.
    IniDocument doc = existing ? *existing : IniDocument();
    // Compared in serialized form rather than with the file's raw bytes, so a difference can come
    // only from the change itself.
    const std::string before = doc.serialize();
    change(doc);
    const std::string after = doc.serialize();
    // When the file does not exist, a deletion leaves an empty document, and no empty file is
    // created for it.
    if (after == before && (existing || after.empty())) {
        if (error != nullptr) {
            *error = 0;
        }
        return true;
    }
    const AtomicWriteResult written = replaceFileAtomically(path, after, options.links);
    // Done after a failed replacement as well, so the next lookup starts from what is really on
    // disk.
    cache().forget(path);
    if (!written) {
        reportFileProblem(written.describe(path) + " (the setting was not saved)");
        return fail(error, written.error);
    }
    if (error != nullptr) {
        *error = 0;
    }
    return true;
}

// The lookups of IniFile and IniSnapshot on one parsed file (null: no file).
std::optional<std::string> lookupIn(const IniDocument* doc, std::string_view section,
                                    std::string_view key, size_t bufferSize) {
    if (doc) {
        // The quotes come off before the cut and do not count towards the limit: a quoted abcd
        // with a bufferSize of 4 gives abc. The result is a copy and outlives the document.
        if (const std::string* value = doc->find(trimSpaces(section), trimSpaces(key))) {
            return cut(stripQuotes(*value), bufferSize);
        }
    }
    return std::nullopt;
}

// An existing but empty value is returned as it is; only an absent one falls back. The default
// loses trailing spaces but keeps leading ones and its quotes.
std::string valueOrDefault(std::optional<std::string> value, std::string_view defaultValue,
                           size_t bufferSize) {
    if (value) {
        return *std::move(value);
    }
    while (!defaultValue.empty() && defaultValue.back() == ' ') {
        defaultValue.remove_suffix(1);
    }
    return cut(defaultValue, bufferSize);
}

// Stops at the first character that is not a digit: "12px" gives 12, "abc" and "-" give 0, and
// empty text gives the default.
int intOf(const std::string& text, int defaultValue) {
    if (text.empty()) {
        return defaultValue;
    }
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Unsigned, so that too many digits wrap by rule instead of overflowing a signed int, which is
    // undefined: "4294967297" gives 1.
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    }
    if (negative) {
        // Two's complement negation without signed arithmetic: "-5" becomes 4294967291, which the
        // cast below turns into -5.
        value = 0u - value;
    }
    return static_cast<int>(value);
}

// getInt reads the value with a buffer that holds any number.
constexpr size_t kIntBufferSize = 4096;

}  // namespace

std::optional<std::string> IniSnapshot::lookup(std::string_view section, std::string_view key,
                                               size_t bufferSize) const {
    return lookupIn(doc_.get(), section, key, bufferSize);
}

std::string IniSnapshot::getString(std::string_view section, std::string_view key,
                                   std::string_view defaultValue, size_t bufferSize) const {
    return valueOrDefault(lookup(section, key, bufferSize), defaultValue, bufferSize);
}

// The empty default makes a missing key look like an empty value, and intOf answers both with
// defaultValue.
int IniSnapshot::getInt(std::string_view section, std::string_view key, int defaultValue) const {
    return intOf(getString(section, key, "", kIntBufferSize), defaultValue);
}

// The document travels with the view, so the section stays usable after the snapshot is gone.
IniSnapshotSection IniSnapshot::section(std::string_view name) const {
    return IniSnapshotSection(doc_,
                              doc_ ? doc_->section(trimSpaces(name)) : IniDocument::SectionView());
}

// Repeats the trimming, quote stripping and cutting of lookupIn on the section's view; a change to
// one must be made in the other.
std::string IniSnapshotSection::getString(std::string_view key, std::string_view defaultValue,
                                          size_t bufferSize) const {
    std::optional<std::string> value;
    if (const std::string* found = view_.find(trimSpaces(key))) {
        value = cut(stripQuotes(*found), bufferSize);
    }
    return valueOrDefault(std::move(value), defaultValue, bufferSize);
}

int IniSnapshotSection::getInt(std::string_view key, int defaultValue) const {
    return intOf(getString(key, "", kIntBufferSize), defaultValue);
}

IniFile::IniFile(std::string path, IniFileOptions options)
    : path_(std::move(path)), options_(options) {}

IniSnapshot IniFile::snapshot() const {
    std::shared_ptr<const IniDocument> doc;
    // The result code can be ignored: load sets doc to null first and fills it only on success,
    // and a null document makes every lookup miss.
    cache().load(path_, options_.maxBytes, &doc);
    return IniSnapshot(std::move(doc));
}

std::optional<std::string> IniFile::lookup(std::string_view section, std::string_view key,
                                           size_t bufferSize) const {
    std::shared_ptr<const IniDocument> doc;
    cache().load(path_, options_.maxBytes, &doc);
    return lookupIn(doc.get(), section, key, bufferSize);
}

std::string IniFile::getString(std::string_view section, std::string_view key,
                               std::string_view defaultValue, size_t bufferSize) const {
    return valueOrDefault(lookup(section, key, bufferSize), defaultValue, bufferSize);
}

int IniFile::getInt(std::string_view section, std::string_view key, int defaultValue) const {
    return intOf(getString(section, key, "", kIntBufferSize), defaultValue);
}

std::vector<std::string> IniFile::sectionNames(size_t bufferSize) const {
    std::shared_ptr<const IniDocument> doc;
    // A failed load leaves doc null, so it must be caught before doc is dereferenced below.
    if (cache().load(path_, options_.maxBytes, &doc) != 0) {
        return {};
    }
    return limitList(doc->sectionNames(), bufferSize);
}

std::vector<std::string> IniFile::keyNames(std::string_view section, size_t bufferSize) const {
    std::shared_ptr<const IniDocument> doc;
    if (cache().load(path_, options_.maxBytes, &doc) != 0) {
        return {};
    }
    return limitList(doc->keyNames(trimSpaces(section)), bufferSize);
}

std::vector<std::string> IniFile::sectionEntries(std::string_view section,
                                                 size_t bufferSize) const {
    std::shared_ptr<const IniDocument> doc;
    if (cache().load(path_, options_.maxBytes, &doc) != 0) {
        return {};
    }
    return limitList(doc->sectionEntries(trimSpaces(section)), bufferSize);
}

bool IniFile::writeString(std::string_view section, std::string_view key, std::string_view value,
                          int* error) const {
    return writeStrings(section, {{std::string(key), std::string(value)}}, error);
}

bool IniFile::writeStrings(std::string_view section,
                           const std::vector<std::pair<std::string, std::string>>& entries,
                           int* error) const {
    section = trimSpaces(section);
    if (!acceptableSection(section)) {
        return fail(error, EINVAL);
    }
    // The whole batch is checked before the file is touched, so a bad last entry cannot leave the
    // earlier ones written.
    for (const auto& [key, value] : entries) {
        if (!acceptableKey(trimSpaces(key)) || hasLineBreakOrNul(value)) {
            return fail(error, EINVAL);
        }
    }
    return edit(
        path_, options_,
        [&](IniDocument& doc) {
            for (const auto& [key, value] : entries) {
                doc.setValue(section, trimSpaces(key), value);
            }
        },
        error);
}

// Names are not checked as in writeStrings: they are only looked for, never written into the file.
bool IniFile::deleteKey(std::string_view section, std::string_view key, int* error) const {
    section = trimSpaces(section);
    key = trimSpaces(key);
    return edit(
        path_, options_, [&](IniDocument& doc) { doc.removeKey(section, key); }, error);
}

bool IniFile::deleteSection(std::string_view section, int* error) const {
    section = trimSpaces(section);
    return edit(
        path_, options_, [&](IniDocument& doc) { doc.removeSection(section); }, error);
}

}  // namespace qm::platform
