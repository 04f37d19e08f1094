// Feeds the bytes as a profile file (".qmp") to validateProfileFile and
// loadProfileFile. Checks: a file that validates also loads; a failed load
// leaves the previous document as it was; a loaded document saves to a file
// that validates (when it holds no more macros than a file may) and that
// loads and saves again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "config/ConfigDocument.h"
#include "config/ProfileFile.h"

using namespace qm;

namespace {

platform::TextLookup noTexts() {
    return [](std::string_view key) { return std::string(key); };
}

// A document that is not blank, so that a load that changed part of it shows.
void fillBaseline(config::ConfigDocument& doc) {
    std::lock_guard lock(doc.masterLock());
    keys::KeyEntry text;
    text.type = keys::kTypeTextBlock;
    doc.master().keyBlock->setEntry(1, 40, text);
    doc.setEntryText(keys::globalEntryNumber(1, 40), u"baseline");
    keys::KeyEntry single;
    single.type = keys::kTypeSingleKey;
    single.value = 0x41;
    doc.master().keyBlock->setEntry(0, 10, single);
    macros::MacroRecord m;
    m.setName(u"kept");
    m.setId(1);
    m.appendEvent({100, 0x41, macros::kPress});
    doc.master().macros.push_back(m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::MemFile input;
    static fuzz::MemFile saved;
    input.assign(data, size);

    fuzz::SilentPrompt prompt;
    const int valid = config::validateProfileFile(input.path(), &prompt, noTexts());
    QM_FUZZ_CHECK(valid == config::kNotDone || valid == config::kDone);
    QM_FUZZ_CHECK(valid == config::kDone || prompt.messages <= 1);

    config::ConfigDocument doc;
    fillBaseline(doc);
    const std::vector<uint8_t> before = config::serializeMaster(doc.master());

    const int loaded = config::loadProfileFile(doc, input.path());
    QM_FUZZ_CHECK(loaded == config::kNotDone || loaded == config::kDone);
    if (valid == config::kDone) {
        QM_FUZZ_CHECK(loaded == config::kDone);
    }
    if (loaded != config::kDone) {
        QM_FUZZ_CHECK(config::serializeMaster(doc.master()) == before);
        return 0;
    }

    const std::vector<uint8_t> first = config::serializeMaster(doc.master());
    saved.assign(first.data(), first.size());
    if (doc.master().macros.size() <= static_cast<size_t>(keys::kMaxMacroCount)) {
        QM_FUZZ_CHECK(config::validateProfileFile(saved.path(), nullptr, noTexts()) ==
                      config::kDone);
    }
    config::ConfigDocument again;
    QM_FUZZ_CHECK(config::loadProfileFile(again, saved.path()) == config::kDone);
    QM_FUZZ_CHECK(config::serializeMaster(again.master()) == first);
    return 0;
}
