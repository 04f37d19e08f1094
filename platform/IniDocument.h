// One profile-string (INI) file in memory, read and edited by the rules of the
// Windows profile-string functions. It keeps every line as it was read, so an
// edit rewrites only the lines it touches and the rest of the file, comments,
// line endings and encoding included, comes back byte for byte. No file I/O
// here: IniFile does that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm::platform {

enum class IniEncoding {
    Utf8,        // no byte-order mark: what Windows calls ANSI
    Utf8Bom,     // EF BB BF, written by some Linux editors; kept on write
    Utf16LeBom,  // FF FE, the only Unicode form Windows recognises; kept on write
};

class IniDocument {
    struct Section;

  public:
    // An empty document, as for a file that does not exist yet.
    IniDocument() = default;
    static IniDocument parse(std::string_view bytes);
    std::string serialize() const;

    IniEncoding encoding() const { return encoding_; }

    // Value of the first matching key line of the first matching section,
    // blanks trimmed, quotes not yet removed; nullptr when there is none.
    // Names match without regard to ASCII letter case; lines without '=' are
    // not keys for lookup.
    const std::string* find(std::string_view section, std::string_view key) const;

    // Section names in file order, duplicates as often as they occur.
    std::vector<std::string> sectionNames() const;
    // Key names of the first matching section; lines without '=' are left out.
    std::vector<std::string> keyNames(std::string_view section) const;
    // "key=value" entries of the first matching section (trimmed, quotes kept);
    // lines without '=' come back bare. Empty when there is no such section.
    std::vector<std::string> sectionEntries(std::string_view section) const;
    bool hasSection(std::string_view section) const;

    // The first matching section, found once for many lookups of its keys;
    // it answers as find(section, key) would while the document is unchanged.
    class SectionView {
      public:
        const std::string* find(std::string_view key) const;

      private:
        friend class IniDocument;
        const Section* section_ = nullptr;  // null when there is none
    };
    SectionView section(std::string_view name) const;

    // Edits. Names are expected trimmed and free of line breaks (IniFile checks).
    // Replaces the value in place (the file's casing of the names kept), or
    // adds the key after the section's last key line, or appends the section.
    void setValue(std::string_view section, std::string_view key, std::string_view value);
    // Removes the first matching key line; the section stays.
    void removeKey(std::string_view section, std::string_view key);
    // Removes the header and key lines of the first matching section; its
    // comments and blank lines stay.
    void removeSection(std::string_view section);

  private:
    struct Line {
        std::string text;  // UTF-8, without the line break
        std::string eol;   // "\r\n", "\n", "\r" or "" (last line)
        std::string raw;   // original bytes incl. the line break, for UTF-16 files
        bool rawValid = false;
    };
    struct Entry {
        std::string key;
        std::string value;
        bool hasEquals = false;
        size_t line = 0;
    };
    struct Section {
        std::string name;
        size_t header = 0;
        std::vector<Entry> entries;
        // The key lines (with '=') by case-folded name, the first of each name:
        // a file read for many keys (a skin, a language, a colour layout) finds
        // each in one step.
        std::vector<uint32_t> keyTable;

        // The first key line (with '=') of that name, or null.
        const Entry* findKey(std::string_view key) const;
    };

    // The names entries and sections are looked up by (null: not looked up).
    static const std::string* keyOf(const Entry& e) { return e.hasEquals ? &e.key : nullptr; }
    static const std::string* nameOf(const Section& s) { return &s.name; }

    // The entry index() makes of a key line (blanks before it removed).
    static Entry entryOf(std::string_view keyLine, size_t line);
    void index();
    const Section* findSection(std::string_view name) const;
    std::string lineBreak() const;
    void setLineText(size_t line, std::string text);
    void insertLine(size_t at, std::string text);
    void ensureLineBreak(size_t line);

    IniEncoding encoding_ = IniEncoding::Utf8;
    std::vector<Line> lines_;
    std::vector<Section> sections_;
    std::vector<uint32_t> sectionTable_;  // sections by case-folded name, the first of each
};

// Number of UTF-16 code units of a UTF-8 text (the unit Windows counts buffer
// sizes in); a byte that is not valid UTF-8 counts as one unit.
size_t utf16Length(std::string_view text);
// The longest prefix of `text` of at most `units` UTF-16 code units; a
// character is never split.
std::string truncateToUtf16Units(std::string_view text, size_t units);
// ASCII letters without regard to case; every other byte must match.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace qm::platform
