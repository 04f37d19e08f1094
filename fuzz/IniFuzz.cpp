// Feeds an INI (profile-string) file to IniDocument and IniFile. Input: three
// strings in FuzzedDataProvider form (a section, a key and a value to write),
// then the file's bytes. Checks: the document serialises back to the exact
// bytes read; every listed section and key is found; a written value reads
// back, also after serialising and parsing again, and leaves every other
// lookup as it was; removing a section leaves it only when the file has it
// twice; IniFile's answers on the same bytes fit the caller's buffer.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/IniDocument.h"
#include "platform/IniFile.h"

using namespace qm;
using platform::IniDocument;

namespace {

// What IniFile would accept for a write: printable ASCII (the document may be
// UTF-16, where other bytes need not survive), no line breaks, no ']' in a
// section, no '=' in a key, nothing that reads as a header or comment.
std::string printable(const std::string& s, char banned) {
    std::string out;
    for (char c : s) {
        if (c >= 0x20 && c <= 0x7E && c != banned) {
            out += c;
        }
    }
    while (!out.empty() && (out.front() == ' ' || out.front() == '\t')) {
        out.erase(out.begin());
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) {
        out.pop_back();
    }
    return out;
}

struct Lookup {
    std::string section;
    std::string key;
    const std::string* value;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string section = printable(input.ConsumeRandomLengthString(64), ']');
    std::string key = printable(input.ConsumeRandomLengthString(64), '=');
    if (key.empty() || key.front() == '[' || key.front() == ';') {
        key.insert(key.begin(), 'k');
    }
    const std::string value = printable(input.ConsumeRandomLengthString(300), '\0');
    const std::string bytes = input.ConsumeRemainingBytesAsString();

    IniDocument doc = IniDocument::parse(bytes);
    QM_FUZZ_CHECK(doc.serialize() == bytes);

    std::vector<Lookup> before;
    const std::vector<std::string> sections = doc.sectionNames();
    for (const std::string& s : sections) {
        QM_FUZZ_CHECK(doc.hasSection(s));
        for (const std::string& k : doc.keyNames(s)) {
            const std::string* found = doc.find(s, k);
            QM_FUZZ_CHECK(found != nullptr);
            before.push_back({s, k, found});
        }
    }
    std::vector<std::string> oldValues;
    for (const Lookup& l : before) {
        oldValues.push_back(*l.value);
    }

    IniDocument edited = doc;
    edited.setValue(section, key, value);
    const std::string* written = edited.find(section, key);
    QM_FUZZ_CHECK(written != nullptr && *written == value);
    IniDocument reread = IniDocument::parse(edited.serialize());
    QM_FUZZ_CHECK(reread.serialize() == edited.serialize());
    written = reread.find(section, key);
    QM_FUZZ_CHECK(written != nullptr && *written == value);
    for (size_t i = 0; i < before.size(); ++i) {
        const Lookup& l = before[i];
        if (platform::equalsIgnoringCase(l.section, section) &&
            platform::equalsIgnoringCase(l.key, key)) {
            continue;
        }
        const std::string* now = reread.find(l.section, l.key);
        QM_FUZZ_CHECK(now != nullptr && *now == oldValues[i]);
    }

    if (!sections.empty()) {
        const std::string& first = sections.front();
        size_t copies = 0;
        for (const std::string& s : sections) {
            copies += platform::equalsIgnoringCase(s, first) ? 1 : 0;
        }
        IniDocument removed = doc;
        removed.removeSection(first);
        QM_FUZZ_CHECK(removed.hasSection(first) == (copies > 1));
    }

    // The same bytes through the profile-string functions.
    static fuzz::MemFile file;
    file.assign(data + (size - bytes.size()), bytes.size());
    platform::IniFile ini(file.path());
    const std::string got = ini.getString(section, key, "default ");
    QM_FUZZ_CHECK(platform::utf16Length(got) < platform::IniFile::kDefaultBufferSize);
    const std::string cut = ini.getString(section, key, "", 8);
    QM_FUZZ_CHECK(platform::utf16Length(cut) <= 7);
    QM_FUZZ_CHECK(got.compare(0, cut.size(), cut) == 0 || got == "default");
    (void)ini.getInt(section, key, -1);
    size_t listed = 0;
    for (const std::string& s : ini.sectionNames(64)) {
        listed += s.size() + 1;
        (void)ini.keyNames(s, 64);
        (void)ini.sectionEntries(s, 64);
    }
    QM_FUZZ_CHECK(listed <= 64 * 4);  // at most 64 UTF-16 units, each up to 4 bytes here
    QM_FUZZ_CHECK(platform::utf16Length(platform::truncateToUtf16Units(bytes, 17)) <= 17);
    return 0;
}
