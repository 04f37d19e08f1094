// The Windows profile-string functions (GetPrivateProfileString and friends)
// on a Linux file. Written by hand because no Debian library reproduces their
// rules, which the skin, language and settings files depend on: section and
// key names without regard to case (of ASCII letters), blanks trimmed, one pair of quotes
// stripped, the first match wins, "key=" is an empty value and not the
// default, values cut at the caller's buffer size, and writes that keep every
// other line of the file as it was.
//
// A file that is not a regular file, larger than its limit or unreadable reads
// as missing, is reported once (FileProblems.h) and is never written over.
// A failed write is reported the same way, besides its false result.
//
// Files are UTF-8 with or without a byte-order mark, or UTF-16LE with one;
// the API speaks UTF-8. Every lookup sees the file as it is now: a small
// process-wide cache of parsed files is re-validated by stat (inode, size,
// nanosecond times) at each lookup, and a file changed within the last two
// seconds is always read again, since a coarse file-system clock could hide a
// same-size change. Writes replace the file atomically. All functions are
// thread-safe; writes within the process are serialised so that two
// read-modify-write cycles cannot lose each other's changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/IniDocument.h"

namespace qm::platform {

// Far beyond any settings, skin or language file the program or a translator
// writes (they are a few kilobytes); a larger file is refused, not parsed.
inline constexpr uint64_t kIniFileLimit = 1024 * 1024;

struct IniFileOptions {
    // A larger file reads as missing and is never written over.
    uint64_t maxBytes = kIniFileLimit;
    // How a save treats a symbolic link at the path (see AtomicFile.h).
    LinkRule links = LinkRule::Protected;
};

class IniSnapshot;
class IniSnapshotSection;

class IniFile {
  public:
    // MAX_PATH-sized buffers, as the callers of the Windows functions use:
    // at most 259 characters come back.
    static constexpr size_t kDefaultBufferSize = 260;

    explicit IniFile(std::string path, IniFileOptions options = {});
    const std::string& path() const { return path_; }

    // GetPrivateProfileString. A missing file, section or key gives the
    // default (trailing spaces removed); "key=" gives "". The result is cut
    // to bufferSize - 1 UTF-16 code units, as the Windows buffer would hold,
    // never splitting a character; a bufferSize of 0 gives "".
    std::string getString(std::string_view section, std::string_view key,
                          std::string_view defaultValue,
                          size_t bufferSize = kDefaultBufferSize) const;

    // The value getString would return when the key exists, nothing when
    // the file, section or key is missing: for callers that must tell a
    // missing key from one holding the default.
    std::optional<std::string> lookup(std::string_view section, std::string_view key,
                                      size_t bufferSize = kDefaultBufferSize) const;

    // GetPrivateProfileInt: leading decimal digits with an optional sign,
    // wrapping at 32 bits; a missing or empty value gives the default, a value
    // that does not start with a number gives 0.
    int getInt(std::string_view section, std::string_view key, int defaultValue) const;

    // Reads the file once for a run of lookups.
    IniSnapshot snapshot() const;

    // The multi-string lookups. bufferSize limits the list as the Windows
    // buffer would (the string that overflows is cut, later ones dropped);
    // 0 means no limit. Names that are empty are left out: the Windows list
    // cannot hold them (an empty string ends it).
    std::vector<std::string> sectionNames(size_t bufferSize = 0) const;
    // Key names of a section; comments and lines without '=' are left out.
    std::vector<std::string> keyNames(std::string_view section, size_t bufferSize = 0) const;
    // GetPrivateProfileSection: "key=value" per key line, lines without '='
    // bare.
    std::vector<std::string> sectionEntries(std::string_view section, size_t bufferSize = 0) const;

    // WritePrivateProfileString. Replaces the value in place, or adds the key
    // after the section's last key line, or appends the section; creates the
    // file when its folder exists. Section and key lose surrounding spaces;
    // the value is written as given.
    //
    // Refused (false, *error = EINVAL) because the line written would read
    // back as something else, for instance as extra keys injected into the
    // file: a CR, LF or NUL in any of the three; a ']' in the section; a '='
    // in the key, or a key starting (after blanks) with '[' or ';'.
    // Other failures give false with the errno of the failed read or write;
    // the file is then unchanged.
    bool writeString(std::string_view section, std::string_view key, std::string_view value,
                     int* error = nullptr) const;

    // Several writeString calls into one section, with one file replacement.
    // Refuses the whole batch when one entry would be refused.
    bool writeStrings(std::string_view section,
                      const std::vector<std::pair<std::string, std::string>>& entries,
                      int* error = nullptr) const;

    // WritePrivateProfileString with a NULL value: removes the key's line,
    // the section stays. Deleting what is not there succeeds.
    bool deleteKey(std::string_view section, std::string_view key, int* error = nullptr) const;
    // WritePrivateProfileString with a NULL key: removes the section header
    // and its key lines; its comment lines stay.
    bool deleteSection(std::string_view section, int* error = nullptr) const;

  private:
    std::string path_;
    IniFileOptions options_;
};

// One reading of an INI file: every lookup answers, by the rules of IniFile,
// from the file as it was when the snapshot was taken. For a caller that reads
// many keys as one load: the file is read and parsed once, not once per key,
// and the keys come from one version of the file. A file that is missing or
// cannot be read gives the defaults.
class IniSnapshot {
  public:
    std::string getString(std::string_view section, std::string_view key,
                          std::string_view defaultValue,
                          size_t bufferSize = IniFile::kDefaultBufferSize) const;
    std::optional<std::string> lookup(std::string_view section, std::string_view key,
                                      size_t bufferSize = IniFile::kDefaultBufferSize) const;
    int getInt(std::string_view section, std::string_view key, int defaultValue) const;

    // One section, looked up once for many of its keys.
    IniSnapshotSection section(std::string_view name) const;

  private:
    friend class IniFile;
    explicit IniSnapshot(std::shared_ptr<const IniDocument> doc) : doc_(std::move(doc)) {}

    std::shared_ptr<const IniDocument> doc_;  // null: no file
};

// The keys of one section of a snapshot; each lookup answers as the snapshot's
// lookup of that section and key would.
class IniSnapshotSection {
  public:
    std::string getString(std::string_view key, std::string_view defaultValue,
                          size_t bufferSize = IniFile::kDefaultBufferSize) const;
    int getInt(std::string_view key, int defaultValue) const;

  private:
    friend class IniSnapshot;
    IniSnapshotSection(std::shared_ptr<const IniDocument> doc, IniDocument::SectionView view)
        : doc_(std::move(doc)), view_(view) {}

    std::shared_ptr<const IniDocument> doc_;  // keeps the section's document
    IniDocument::SectionView view_;
};

}  // namespace qm::platform
