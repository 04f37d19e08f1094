/*
 * Splits a profile-string file into lines, looks values up in it and edits it line by line.
 * parse() notes the byte-order mark and fills lines_, then index() derives sections_ and the hash
 * tables through which lookups reach the first section or key of a name. Edits change lines_ first
 * and then bring the index back in step, by a full index() or, for a value or key in a known
 * section, usually by a small update in place. serialize() writes from lines_ alone. Lookup
 * results point into the index, so an edit can leave them dangling.
 */
#include "platform/IniDocument.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace qm::platform {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v';
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Decodes one UTF-8 sequence at s[i]; returns its length, 0 when invalid.
size_t decodeUtf8(std::string_view s, size_t i, uint32_t* cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    size_t len = 0;
    uint32_t value = 0;
    // The smallest code point that needs this length. It rejects overlong forms: C0 80 decodes to
    // 0, below the 0x80 a two-byte sequence must reach.
    uint32_t min = 0;
    if (b0 < 0x80) {
        *cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2, value = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, value = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, value = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size()) {
        return 0;
    }
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (b & 0x3F);
    }
    // Surrogates are refused as well, since toUtf16Le() would otherwise write them as unpaired
    // units.
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    *cp = value;
    return len;
}

// Expects a code point up to 0x10FFFF. U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 0x02,
// 0x80 | 0x2C, so E2 82 AC.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void appendUnit(std::string& out, uint16_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
}

// UTF-8 to UTF-16LE bytes; invalid bytes become U+FFFD.
std::string toUtf16Le(std::string_view text) {
    std::string out;
    // An upper bound: one byte gives at most one unit of two bytes, and a four-byte sequence gives
    // two units, four bytes.
    out.reserve(text.size() * 2);
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        size_t len = decodeUtf8(text, i, &cp);
        if (len == 0) {
            cp = 0xFFFD;
            // Only one byte is skipped, so a valid character right after a broken sequence is
            // still decoded.
            len = 1;
        }
        if (cp >= 0x10000) {
            // Above U+FFFF a character takes a surrogate pair. U+1F600 leaves 0xF600: the upper
            // ten bits, 0x3D, give D83D and the lower ten, 0x200, give DE00.
            cp -= 0x10000;
            appendUnit(out, static_cast<uint16_t>(0xD800 | (cp >> 10)));
            appendUnit(out, static_cast<uint16_t>(0xDC00 | (cp & 0x3FF)));
        } else {
            appendUnit(out, static_cast<uint16_t>(cp));
        }
        i += len;
    }
    return out;
}

// UTF-16 code units to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string fromUtf16(const std::vector<uint16_t>& units) {
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // The reverse of the split in toUtf16Le(): D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra ++i steps over the low half.
            u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        appendUtf8(out, u);
    }
    return out;
}

// Each byte with ASCII letters folded to lower case. A table rather than a
// test per byte: names are folded at every lookup, and a test per byte costs
// much more where the code is instrumented (fuzzing, sanitizers).
constexpr std::array<unsigned char, 256> kFolded = [] {
    std::array<unsigned char, 256> folded{};
    for (int b = 0; b < 256; ++b) {
        folded[static_cast<size_t>(b)] =
            static_cast<unsigned char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
    }
    return folded;
}();

unsigned char folded(char c) {
    // The cast matters where char is signed: a byte from 0x80 up would otherwise turn into a huge
    // index.
    return kFolded[static_cast<unsigned char>(c)];
}

// FNV-1a over the folded bytes, so that names equal by equalsIgnoringCase
// hash alike.
uint32_t foldedHash(std::string_view text) {
    uint32_t hash = 2166136261u;
    for (char c : text) {
        hash = (hash ^ folded(c)) * 16777619u;
    }
    return hash;
}

// Open addressing on the case-folded name: index + 1 of the first item of each
// name, 0 for a free slot. nameOf gives an item's name, or null for an item
// that is not looked up by name.
template <typename Item, typename NameOf>
std::vector<uint32_t> nameTable(const std::vector<Item>& items, NameOf nameOf) {
    size_t named = 0;
    for (const Item& item : items) {
        named += nameOf(item) ? 1 : 0;
    }
    // No table at all when nothing has a name; findByName() tests for this before it computes its
    // mask.
    if (named == 0) {
        return {};
    }
    // A power of two, so that `& mask` can replace a modulo, and at least twice the number of
    // names, so that a free slot remains to end every probe. Five names need 10 slots and get 16.
    size_t size = 8;
    while (size < named * 2) {
        size *= 2;
    }
    std::vector<uint32_t> table(size, 0);
    const size_t mask = size - 1;
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string* name = nameOf(items[i]);
        if (!name) {
            continue;
        }
        for (size_t slot = foldedHash(*name) & mask;; slot = (slot + 1) & mask) {
            if (table[slot] == 0) {
                table[slot] = static_cast<uint32_t>(i + 1);
                break;
            }
            // The slot is taken: either by the same name in some letter case, or by another name
            // that collided, in which case the probe moves to the next slot and wraps at the end.
            if (equalsIgnoringCase(*nameOf(items[table[slot] - 1]), *name)) {
                break;  // a later one of the same name: the first one wins
            }
        }
    }
    return table;
}

template <typename Item, typename NameOf>
const Item* findByName(const std::vector<uint32_t>& table, const std::vector<Item>& items,
                       std::string_view name, NameOf nameOf) {
    if (table.empty()) {
        return nullptr;
    }
    const size_t mask = table.size() - 1;
    // Follows the same probe order as nameTable(). The first free slot proves the name absent,
    // because tables are rebuilt as a whole and no entry is ever taken out of one.
    for (size_t slot = foldedHash(name) & mask; table[slot] != 0; slot = (slot + 1) & mask) {
        const Item& item = items[table[slot] - 1];
        if (equalsIgnoringCase(*nameOf(item), name)) {
            return &item;
        }
    }
    return nullptr;
}

}  // namespace

size_t utf16Length(std::string_view text) {
    size_t units = 0;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        const size_t len = decodeUtf8(text, i, &cp);
        // Counts like toUtf16Le(), which writes one U+FFFD for such a byte.
        if (len == 0) {
            ++units;
            ++i;
        } else {
            units += cp >= 0x10000 ? 2 : 1;
            i += len;
        }
    }
    return units;
}

std::string truncateToUtf16Units(std::string_view text, size_t units) {
    // No character takes more UTF-16 units than it has bytes.
    if (text.size() <= units) {
        return std::string(text);
    }
    size_t used = 0;
    size_t i = 0;
    while (i < text.size()) {
        uint32_t cp = 0;
        size_t len = decodeUtf8(text, i, &cp);
        size_t cost = cp >= 0x10000 ? 2 : 1;
        if (len == 0) {
            len = 1;
            cost = 1;
        }
        // Stops before the character that would not fit, even if one unit stays unused: "a"
        // followed by U+1F600 cut to 2 units gives "a", as 1 + 2 exceeds 2.
        if (used + cost > units) {
            break;
        }
        used += cost;
        i += len;
    }
    return std::string(text.substr(0, i));
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (folded(a[i]) != folded(b[i])) {
            return false;
        }
    }
    return true;
}

IniDocument IniDocument::parse(std::string_view bytes) {
    IniDocument doc;
    // The mark alone selects the encoding. Without one, the bytes are stored as they are and not
    // checked for valid UTF-8, so any 8-bit text survives a round trip.
    if (bytes.substr(0, 2) == kUtf16LeBom) {
        doc.encoding_ = IniEncoding::Utf16LeBom;
        bytes.remove_prefix(2);
        Line line;
        std::vector<uint16_t> units;
        // Closes the line being collected and starts an empty one. The raw bytes are kept beside
        // the text because the conversion can lose something: an unpaired surrogate becomes U+FFFD
        // in text but stays intact in raw.
        auto finish = [&](std::string eol) {
            line.text = fromUtf16(units);
            line.eol = std::move(eol);
            line.rawValid = true;
            doc.lines_.push_back(std::move(line));
            line = Line{};
            units.clear();
        };
        size_t i = 0;
        // Takes whole units only, so i is left on the last byte when the length is odd.
        for (; i + 1 < bytes.size(); i += 2) {
            const auto unit = static_cast<uint16_t>(static_cast<unsigned char>(bytes[i]) |
                                                    static_cast<unsigned char>(bytes[i + 1]) << 8);
            line.raw.append(bytes.substr(i, 2));
            if (unit == '\n') {
                finish("\n");
            } else if (unit == '\r') {
                // Looks one unit ahead for the bytes 0A 00, so that CR LF makes one line break,
                // not two. i moves past the LF here and past the CR in the loop step.
                if (i + 3 < bytes.size() && bytes[i + 2] == '\n' && bytes[i + 3] == '\0') {
                    line.raw.append(bytes.substr(i + 2, 2));
                    i += 2;
                    finish("\r\n");
                } else {
                    finish("\r");
                }
            } else {
                units.push_back(unit);
            }
        }
        if (i < bytes.size()) {
            line.raw.append(bytes.substr(i));  // odd trailing byte, kept as it was
        }
        // A last line without a break. A file that ends in a break gets no extra empty line, which
        // a lone odd byte does get, to carry it in raw.
        if (!units.empty() || !line.raw.empty()) {
            finish("");
        }
    } else {
        if (bytes.substr(0, 3) == kUtf8Bom) {
            doc.encoding_ = IniEncoding::Utf8Bom;
            bytes.remove_prefix(3);
        }
        // memchr finds the line breaks: a per-byte loop costs much more where
        // the code is instrumented (fuzzing, sanitizers).
        auto next = [&](char c, size_t from) {
            const void* at = from < bytes.size()
                                 ? std::memchr(bytes.data() + from, c, bytes.size() - from)
                                 : nullptr;
            return at ? static_cast<size_t>(static_cast<const char*>(at) - bytes.data())
                      : std::string_view::npos;
        };
        // Only sizes the reservation. A file with bare CR breaks has more lines than this, and the
        // vector grows as usual.
        size_t lineFeeds = 0;
        for (size_t at = next('\n', 0); at != std::string_view::npos; at = next('\n', at + 1)) {
            ++lineFeeds;
        }
        doc.lines_.reserve(lineFeeds + 1);
        // The next CR and LF are remembered between lines and searched again only once start has
        // passed them. Searching both for every line would scan a file with only LF breaks to its
        // end each time; npos is greater than any start, so an absent character is looked for
        // once.
        size_t nextCr = next('\r', 0);
        size_t nextLf = next('\n', 0);
        size_t start = 0;
        while (start < bytes.size()) {
            if (nextCr < start) {
                nextCr = next('\r', start);
            }
            if (nextLf < start) {
                nextLf = next('\n', start);
            }
            // The nearer break ends the line; npos only if neither is left. For "a\r\nb" the CR at
            // 1 and LF at 2 give end 1, a break of two bytes and the next start at 3.
            const size_t end = std::min(nextCr, nextLf);
            Line line;
            if (end == std::string_view::npos) {
                line.text = std::string(bytes.substr(start));
                start = bytes.size();
            } else {
                line.text = std::string(bytes.substr(start, end - start));
                const bool crlf =
                    bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
                line.eol = crlf ? "\r\n" : std::string(1, bytes[end]);
                start = end + line.eol.size();
            }
            doc.lines_.push_back(std::move(line));
        }
    }
    doc.index();
    return doc;
}

std::string IniDocument::serialize() const {
    std::string out;
    if (encoding_ == IniEncoding::Utf8Bom) {
        out += kUtf8Bom;
    } else if (encoding_ == IniEncoding::Utf16LeBom) {
        out += kUtf16LeBom;
    }
    for (const Line& line : lines_) {
        // For 8-bit files text and eol are the original bytes, so raw is not needed. A UTF-16 line
        // is encoded anew only if an edit has made or changed it.
        if (encoding_ != IniEncoding::Utf16LeBom) {
            out += line.text;
            out += line.eol;
        } else if (line.rawValid) {
            out += line.raw;
        } else {
            out += toUtf16Le(line.text + line.eol);
        }
    }
    return out;
}

namespace {

enum class LineKind { Nothing, Header, Key };

// What a line is, and its text without the leading blanks.
LineKind kindOf(std::string_view text, std::string_view* rest) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    *rest = text;
    // Only ';' starts a comment. A line starting with '#' is a key line, and so is one without
    // '='.
    if (text.empty() || text.front() == ';') {
        return LineKind::Nothing;
    }
    return text.front() == '[' ? LineKind::Header : LineKind::Key;
}

}  // namespace

IniDocument::Entry IniDocument::entryOf(std::string_view keyLine, size_t line) {
    Entry entry;
    entry.line = line;
    // The first '=' splits the line, so "a = b=c" gives key "a" and value "b=c". Without one, eq
    // is npos and the whole line becomes the key.
    const size_t eq = keyLine.find('=');
    entry.hasEquals = eq != std::string_view::npos;
    entry.key = std::string(trimBlanks(keyLine.substr(0, eq)));
    if (entry.hasEquals) {
        entry.value = std::string(trimBlanks(keyLine.substr(eq + 1)));
    }
    return entry;
}

void IniDocument::index() {
    // Everything derived from lines_ is rebuilt, so Section and Entry pointers and SectionViews
    // taken earlier must not be used afterwards.
    sections_.clear();
    // The headers first, so that each section's entries are allocated once.
    std::vector<size_t> keyLines;
    for (size_t i = 0; i < lines_.size(); ++i) {
        std::string_view t;
        const LineKind kind = kindOf(lines_[i].text, &t);
        if (kind == LineKind::Header) {
            // The name ends at the first ']' (or the end of the line); the
            // rest of the line is ignored.
            t.remove_prefix(1);
            const size_t close = t.find(']');
            Section section;
            section.name = std::string(trimBlanks(t.substr(0, close)));
            section.header = i;
            sections_.push_back(std::move(section));
            // keyLines runs parallel to sections_: one counter for each header, raised by the key
            // lines below it.
            keyLines.push_back(0);
        } else if (kind == LineKind::Key && !keyLines.empty()) {
            ++keyLines.back();  // key lines before the first header are unreachable
        }
    }
    for (size_t k = 0; k < sections_.size(); ++k) {
        sections_[k].entries.reserve(keyLines[k]);
    }
    Section* current = nullptr;
    for (size_t i = 0, next = 0; i < lines_.size(); ++i) {
        std::string_view t;
        const LineKind kind = kindOf(lines_[i].text, &t);
        if (kind == LineKind::Header) {
            // This pass meets the headers in the same order as the first one, so next picks the
            // matching section. sections_ no longer grows here, which keeps current valid.
            current = &sections_[next++];
            continue;
        }
        if (kind != LineKind::Key || current == nullptr) {
            continue;
        }
        current->entries.push_back(entryOf(t, i));
    }
    for (Section& section : sections_) {
        // The tables store positions in the vectors, so they are built only once the entries are
        // complete.
        section.keyTable = nameTable(section.entries, keyOf);
    }
    sectionTable_ = nameTable(sections_, nameOf);
}

const IniDocument::Entry* IniDocument::Section::findKey(std::string_view key) const {
    return findByName(keyTable, entries, key, keyOf);
}

const IniDocument::Section* IniDocument::findSection(std::string_view name) const {
    return findByName(sectionTable_, sections_, name, nameOf);
}

const std::string* IniDocument::find(std::string_view section, std::string_view key) const {
    const Section* s = findSection(section);
    if (s == nullptr) {
        return nullptr;
    }
    const Entry* e = s->findKey(key);
    // Points into the index, not at a copy: read or copy the value before the next edit.
    return e ? &e->value : nullptr;
}

IniDocument::SectionView IniDocument::section(std::string_view name) const {
    SectionView view;
    // An unknown section leaves a null pointer in the view, which then answers null for any key.
    view.section_ = findSection(name);
    return view;
}

const std::string* IniDocument::SectionView::find(std::string_view key) const {
    if (section_ == nullptr) {
        return nullptr;
    }
    const Entry* e = section_->findKey(key);
    return e ? &e->value : nullptr;
}

bool IniDocument::hasSection(std::string_view section) const {
    return findSection(section) != nullptr;
}

std::vector<std::string> IniDocument::sectionNames() const {
    std::vector<std::string> names;
    for (const Section& s : sections_) {
        names.push_back(s.name);
    }
    return names;
}

std::vector<std::string> IniDocument::keyNames(std::string_view section) const {
    std::vector<std::string> names;
    if (const Section* s = findSection(section)) {
        for (const Entry& e : s->entries) {
            if (e.hasEquals) {
                names.push_back(e.key);
            }
        }
    }
    return names;
}

std::vector<std::string> IniDocument::sectionEntries(std::string_view section) const {
    std::vector<std::string> entries;
    if (const Section* s = findSection(section)) {
        for (const Entry& e : s->entries) {
            entries.push_back(e.hasEquals ? e.key + "=" + e.value : e.key);
        }
    }
    return entries;
}

std::string IniDocument::lineBreak() const {
    // The first break in the file sets the style for added lines, even if later lines use another.
    for (const Line& line : lines_) {
        if (!line.eol.empty()) {
            return line.eol;
        }
    }
    return "\r\n";  // what the Windows functions write into a new file
}

void IniDocument::setLineText(size_t line, std::string text) {
    lines_[line].text = std::move(text);
    // Without this, serialize() would write the old raw bytes of a UTF-16 file instead of the new
    // text.
    lines_[line].rawValid = false;
    lines_[line].raw.clear();
}

void IniDocument::insertLine(size_t at, std::string text) {
    // rawValid stays false, so a UTF-16 file gets this line encoded from text. at may equal
    // lines_.size() to append. The index is not updated here; that is left to the caller.
    Line line;
    line.text = std::move(text);
    line.eol = lineBreak();
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

void IniDocument::ensureLineBreak(size_t line) {
    Line& l = lines_[line];
    if (!l.eol.empty()) {
        return;
    }
    l.eol = lineBreak();
    // raw includes the line break, so valid raw bytes must gain it too. Where raw is not valid,
    // serialize() takes the break from eol.
    if (l.rawValid) {
        // An odd byte ending the file is no UTF-16 unit; kept before a line
        // break it would shift every unit after it.
        if (l.raw.size() % 2 != 0) {
            l.raw.pop_back();
        }
        l.raw += toUtf16Le(l.eol);
    }
}

void IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value) {
    const Section* s = findSection(section);
    std::string keyLine = std::string(key) + "=" + std::string(value);
    if (s == nullptr) {
        // The file's last line may lack a break, and the new header would then run on in the same
        // line.
        if (!lines_.empty()) {
            ensureLineBreak(lines_.size() - 1);
        }
        insertLine(lines_.size(), "[" + std::string(section) + "]");
        insertLine(lines_.size(), std::move(keyLine));
        index();
        return;
    }
    if (const Entry* e = s->findKey(key)) {
        // The same line with another value: no line moves, so the index stays
        // valid once the entry holds the value as index() would read it.
        const size_t line = e->line;
        setLineText(line, e->key + "=" + std::string(value));
        ensureLineBreak(line);
        // Trimmed as entryOf() does it, so a lookup now gives the same result as after writing and
        // parsing the file again. The cast is sound because sections_ belongs to this non-const
        // document.
        const_cast<Entry*>(e)->value = std::string(trimBlanks(value));
        return;
    }
    // After the last key line, so that comments closing the section stay
    // below it and successive new keys keep their write order.
    const size_t after = s->entries.empty() ? s->header : s->entries.back().line;
    // The new line goes directly below this one, which may be the last of the file and have no
    // break yet.
    ensureLineBreak(after);
    const size_t at = after + 1;
    insertLine(at, std::move(keyLine));
    std::string_view t;
    // The text decides, not the intent: a key starting with ';' makes a comment and one starting
    // with '[' a header, which could even split the section. Only a full index() handles those
    // cases.
    if (kindOf(lines_[at].text, &t) != LineKind::Key) {
        index();
        return;
    }
    // What index() would find, without reading every line again: the lines
    // below move down by one, and the new line is the section's last key line.
    for (Section& other : sections_) {
        // With a new line at 3, a header at 3 moves to 4 while one at 0 stays. The changed
        // section's own lines all lie above at and keep their numbers.
        other.header += other.header >= at ? 1 : 0;
        for (Entry& e : other.entries) {
            e.line += e.line >= at ? 1 : 0;
        }
    }
    // Turns the const pointer into a writable reference. s is still valid, as only lines_ has been
    // reallocated since the lookup.
    Section& changed = sections_[static_cast<size_t>(s - sections_.data())];
    changed.entries.push_back(entryOf(t, at));
    // sectionTable_ needs no update: no section was added, moved or renamed.
    changed.keyTable = nameTable(changed.entries, keyOf);
}

void IniDocument::removeKey(std::string_view section, std::string_view key) {
    const Section* s = findSection(section);
    if (s == nullptr) {
        return;
    }
    if (const Entry* e = s->findKey(key)) {
        // The line goes together with its break. If the section holds the key again further down,
        // that later line is what lookups find from now on.
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(e->line));
        index();
    }
}

void IniDocument::removeSection(std::string_view section) {
    const Section* s = findSection(section);
    if (s == nullptr) {
        return;
    }
    // Header first, then the key lines in file order, so the numbers ascend. Lines without '=' are
    // entries too and go with them.
    std::vector<size_t> doomed{s->header};
    for (const Entry& e : s->entries) {
        doomed.push_back(e.line);
    }
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*it));
    }
    // Only now, because s and its entries were needed until here. Comments left behind fall under
    // the section above, and a later section of the same name becomes the one found.
    index();
}

}  // namespace qm::platform
