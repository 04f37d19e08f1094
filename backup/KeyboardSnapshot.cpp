/*
 * Reads the state of a connected keyboard into a BackupDocument, with notes on what had to be
 * altered on the way. takeSnapshot drives it: the keyboard's keys and macros go through a scratch
 * profile file into a document, which is merged with the per-user file; after that the information
 * block and the parameter blocks are read and decoded. The raw parameter bytes stay in the
 * snapshot beside their decoded form. decodeLighting and encodeLighting mirror each other, so a
 * change to a field in one needs the same change in the other. When reading the keyboard fails,
 * the result carries a problem text and no snapshot.
 */
#include "backup/KeyboardSnapshot.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "backup/KeyEntryReading.h"
#include "config/ConfigSession.h"
#include "config/KeyboardReadBack.h"
#include "config/ProfileFile.h"
#include "keys/KeyCatalogue.h"
#include "keys/KeyMatrixImage.h"
#include "keys/KeyNames.h"
#include "lighting/ModeNames.h"
#include "lighting/UserLighting.h"
#include "platform/Utf16.h"
#include "protocol/CommandSet.h"
#include "protocol/ResultCode.h"

namespace qm::backup {

namespace fs = std::filesystem;

std::string UserFiles::colourFile(int profile) const {
    return lighting::userFileName(folder, profile);
}

std::string UserFiles::backupFolder() const {
    return folder + "/backups";
}

namespace {

// A private folder for the read-back's profile file, removed when done: in
// $TMPDIR, as temporary files go, or in /tmp when that cannot hold it.
class ScratchFolder {
  public:
    ScratchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        // TMPDIR counts only as an absolute path; unset, empty or relative, it gives way to /tmp.
        for (const char* base : {tmp != nullptr && *tmp == '/' ? tmp : "/tmp", "/tmp"}) {
            std::string pattern = std::string(base) + "/quillmap-backup-XXXXXX";
            // mkdtemp fills in the X's inside the pattern itself and returns a pointer into it, so
            // the pattern must be writable and path_ has to copy it before the loop body ends.
            if (const char* made = ::mkdtemp(pattern.data())) {
                path_ = made;
                return;
            }
        }
    }
    ~ScratchFolder() {
        // Taking the error code keeps remove_all from throwing out of the destructor over a file
        // it cannot delete. The path is empty when no folder could be made.
        std::error_code ignored;
        if (!path_.empty()) {
            fs::remove_all(path_, ignored);
        }
    }
    bool ok() const { return !path_.empty(); }
    std::string file(const char* name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Nothing to show while reading: the caller reports what failed.
class SilentPrompt : public platform::UserPrompt {
  public:
    void message(const std::string&) override {}
    void topmostMessage(const std::string&) override {}
    // Nobody sees the question, so it is answered with no.
    bool askYesNo(const std::string&) override { return false; }
};

std::string profileLabel(int p) {
    return "profile " + std::to_string(p + 1);
}

// The entry must come from the same master as the texts, since the global number is looked up
// there. A position past the macro list gives nullopt, which readKeyEntry turns into a note.
EntryReading readEntry(const keys::KeyEntry& e, const config::MasterCopy& master, int global) {
    return readKeyEntry(
        e,
        [&](size_t position) -> std::optional<std::string> {
            if (position >= master.macros.size()) {
                return std::nullopt;
            }
            return platform::utf16ToUtf8(master.macros[position].name());
        },
        [&] { return platform::utf16ToUtf8(master.texts.text(global)); });
}

// The high byte is the major number and the low byte the minor. When all four nibbles are decimal
// digits they are printed as they stand: 0x0123 gives "1.23". Otherwise both bytes are printed as
// plain numbers: 0x012A has the minor 42 and gives "1.42".
std::string versionText(uint16_t bcd) {
    char text[16];
    const int major = bcd >> 8;
    const int minor = bcd & 0xFF;
    const bool decimalNibbles =
        (major & 0x0F) < 10 && (major >> 4) < 10 && (minor & 0x0F) < 10 && (minor >> 4) < 10;
    if (decimalNibbles) {
        std::snprintf(text, sizeof text, "%x.%02x", major, minor);
    } else {
        std::snprintf(text, sizeof text, "%d.%02d", major, minor % 100);
    }
    return text;
}

}  // namespace

// Goes by the default key matrix and not the current one, so a key that has been reassigned or
// disabled still counts as present. The key count is capped at the number of three-byte entries an
// image can hold, and positions without a key are passed over.
std::set<keys::KeyCode> keysOfKeyboard(protocol::KeyboardLink& link) {
    std::set<keys::KeyCode> found;
    const auto defaults = link.defaultKeyMatrixImage();
    const int count = std::min(link.keyCount(), static_cast<int>(keys::kMaxImageSize / 3));
    for (int i = 0; i < count; ++i) {
        const keys::KeyCode code =
            keys::keyCodeFromImageEntry(keys::imageEntryAt(defaults.data(), i));
        if (code != keys::kNoKey) {
            found.insert(code);
        }
    }
    return found;
}

// Every key count other than kKeyCountA reads as 'B'.
char variantOf(const protocol::KeyboardLink& link) {
    return link.keyCount() == wire::kKeyCountA ? 'A' : 'B';
}

std::string firmwareOf(protocol::KeyboardLink& link) {
    return versionText(link.commandDevice().attributes().version);
}

// The keyboard stores speed the other way round: a stored 0 is speed 5, a stored 2 is speed 3.
// Capping before the subtraction keeps the result from going negative, so a stored 9 becomes speed
// 0. The mode is passed on unchecked; takeSnapshot deals with unknown ones.
Lighting decodeLighting(const uint8_t* b) {
    namespace f = lighting::field;
    Lighting l;
    l.mode = b[f::Mode];
    l.brightness = std::min<int>(b[f::Brightness], 5);
    l.speed = 5 - std::min<int>(b[f::Speed], 5);
    l.firstDirection = b[f::Direction] != lighting::kDirectionSecond;
    l.multicolour = b[f::Multicolour] != 0;
    l.colour = lighting::rgb(b[f::Colour], b[f::Colour + 1], b[f::Colour + 2]);
    // Out of range, the panel shows red and keeps 0.
    l.mode17Colour = b[f::Mode17Colour] > 3 ? 0 : b[f::Mode17Colour];
    // Only an exact 1 counts here and for the trigger, while the multicolour flags take any value
    // but 0.
    l.mode7Option = b[f::Mode7Option] == 1;
    l.trigger = b[f::TriggerKind] == 1 ? Trigger::Grid : Trigger::SingleKey;
    l.secondColour =
        lighting::rgb(b[f::SecondColour], b[f::SecondColour + 1], b[f::SecondColour + 2]);
    l.secondMulticolour = b[f::SecondMulticolour] != 0;
    l.thirdColour = lighting::rgb(b[f::ThirdColour], b[f::ThirdColour + 1], b[f::ThirdColour + 2]);
    l.thirdMulticolour = b[f::ThirdMulticolour] != 0;
    return l;
}

int reportRateHzOf(const uint8_t* block) {
    // Above 3 counts as 3, as the panel takes it.
    return kReportRatesHz[std::min<int>(block[lighting::field::ReportRate], 3)];
}

// Writes only the fields named here and leaves the other bytes of the block alone, so the caller
// decides what those hold. Nothing is capped: brightness, speed and mode17Colour must already be
// in range, as a speed of 6 would be stored as 255.
void encodeLighting(const Lighting& l, int reportRateHz, uint8_t* b) {
    namespace f = lighting::field;
    const auto put = [&](int offset, lighting::Colour c) {
        b[offset] = static_cast<uint8_t>(lighting::red(c));
        b[offset + 1] = static_cast<uint8_t>(lighting::green(c));
        b[offset + 2] = static_cast<uint8_t>(lighting::blue(c));
    };
    b[f::Mode] = static_cast<uint8_t>(l.mode);
    b[f::Brightness] = static_cast<uint8_t>(l.brightness);
    b[f::Speed] = static_cast<uint8_t>(5 - l.speed);
    b[f::Direction] = static_cast<uint8_t>(l.firstDirection ? lighting::kDirectionFirst
                                                            : lighting::kDirectionSecond);
    b[f::Multicolour] = l.multicolour ? 1 : 0;
    put(f::Colour, l.colour);
    // The block stores the rate's position in kReportRatesHz. A rate that is not in the list
    // leaves the byte as it was.
    const auto rate = std::find(kReportRatesHz.begin(), kReportRatesHz.end(), reportRateHz);
    if (rate != kReportRatesHz.end()) {
        b[f::ReportRate] = static_cast<uint8_t>(rate - kReportRatesHz.begin());
    }
    b[f::Mode17Colour] = static_cast<uint8_t>(l.mode17Colour);
    b[f::Mode7Option] = l.mode7Option ? 1 : 0;
    b[f::TriggerKind] = l.trigger == Trigger::Grid ? 1 : 0;
    put(f::SecondColour, l.secondColour);
    b[f::SecondMulticolour] = l.secondMulticolour ? 1 : 0;
    put(f::ThirdColour, l.thirdColour);
    b[f::ThirdMulticolour] = l.thirdMulticolour ? 1 : 0;
}

SnapshotResult takeSnapshot(protocol::KeyboardLink& link, const UserFiles& files,
                            platform::UserPrompt& prompt, const platform::TextLookup& text) {
    SnapshotResult result;
    KeyboardSnapshot snap;
    BackupDocument& d = snap.document;
    d.variant = variantOf(link);
    d.firmware = firmwareOf(link);

    // Keys and macros, through the read-back that the window runs on arrival.
    ScratchFolder scratch;
    if (!scratch.ok()) {
        result.problem = "no temporary folder for reading the keyboard";
        return result;
    }
    config::ConfigDocument keyboard;
    config::HeadlessConfigWindow window;
    config::ConfigSession session{keyboard, link, prompt, text, window, {}};
    const std::string readBack = scratch.file("keyboard.qmp");
    // The file has to be written before it can be loaded; the || keeps that order and skips the
    // load when the read-back fails.
    if (config::readKeyboardIntoFile(session, readBack) != 1 ||
        config::loadProfileFile(keyboard, readBack) != 1) {
        result.problem = "the keyboard's key assignments and macros could not be read";
        return result;
    }
    // Program paths and texts live only in the per-user profile file; they
    // are taken where the keyboard shows what such a key leaves there.
    config::ConfigDocument perUser;
    SilentPrompt silent;
    // The file is loaded only once it has passed validation. A missing or unusable one does not
    // fail the snapshot; the keyboard's own entries and names are then used alone.
    const bool havePerUser = config::validateProfileFile(files.profileFile, &silent, text) == 1 &&
                             config::loadProfileFile(perUser, files.profileFile) == 1;

    // Macros sent without their names (the memory was tight) read back named
    // by position; the per-user file keeps their names.
    uint8_t head[16] = {};
    // The header is looked at only after a successful read. If the read fails, namesLeftOut is
    // false and the names from the read-back stay.
    const bool namesLeftOut =
        protocol::cmdReadMacros(link, head, sizeof head) == protocol::kResultOk &&
        head[0] == 0xAA && head[1] == 0x55 && head[6] == 0 && head[7] == 0;

    // Both locks are held until the function returns, because master and saved are references into
    // the two documents. Being declared after the documents, the locks are released before those
    // are destroyed.
    std::lock_guard lock(keyboard.masterLock());
    std::lock_guard userLock(perUser.masterLock());
    const config::MasterCopy& master = keyboard.master();
    const config::MasterCopy& saved = perUser.master();
    // The event counts are compared first, so the loop's index stays within both macros.
    const auto sameButName = [](const macros::MacroRecord& a, const macros::MacroRecord& b) {
        if (a.cycles() != b.cycles() || a.usedEventCount() != b.usedEventCount()) {
            return false;
        }
        for (int j = 0; j < a.usedEventCount(); ++j) {
            if (!(a.event(j) == b.event(j))) {
                return false;
            }
        }
        return true;
    };
    // The saved names are taken for all macros or for none. They are matched by position, so a
    // single macro that differs in repeat count or events shows that the file may describe another
    // list.
    bool takeSavedNames =
        havePerUser && namesLeftOut && saved.macros.size() == master.macros.size();
    for (size_t i = 0; takeSavedNames && i < master.macros.size(); ++i) {
        takeSavedNames = sameButName(master.macros[i], saved.macros[i]);
    }
    for (size_t i = 0; i < master.macros.size(); ++i) {
        const macros::MacroRecord& m = master.macros[i];
        Macro macro;
        macro.name = platform::utf16ToUtf8(takeSavedNames ? saved.macros[i].name() : m.name());
        macro.repeat = m.cycles();
        for (int j = 0; j < m.usedEventCount(); ++j) {
            macro.events.push_back(m.event(j));
        }
        // Names must tell macros apart; the keyboard may hold two of a name, or none.
        if (macro.name.empty()) {
            // The number is the macro's place in the list being built, so a nameless first macro
            // becomes "Macro 1".
            macro.name = "Macro " + std::to_string(d.macros.size() + 1);
        }
        const std::string base = macro.name;
        // Each candidate is checked against all macros written so far, until one is free. Two
        // macros "A" followed by one named "A (2)" come out as "A", "A (2)" and "A (2) (2)".
        for (int n = 2; std::any_of(d.macros.begin(), d.macros.end(),
                                    [&](const Macro& other) { return other.name == macro.name; });
             ++n) {
            macro.name = base + " (" + std::to_string(n) + ")";
        }
        if (macro.name != base) {
            snap.notes.push_back("macro " + std::to_string(d.macros.size() + 1) + " \"" + base +
                                 "\" has the name of an earlier one; written as \"" + macro.name +
                                 "\"");
        }
        d.macros.push_back(std::move(macro));
    }
    const std::set<keys::KeyCode> present = keysOfKeyboard(link);
    for (int p = 0; p < kProfiles; ++p) {
        Profile& profile = d.profiles[p];
        for (int slot = 0; slot < keys::kFirstGSlot + keys::kGKeyCount; ++slot) {
            const keys::KeyCode code = keys::keyCodeFromIndex(slot);
            // Keys without a stable name cannot be written to a backup, and keys this keyboard
            // lacks are left out as well.
            if (keys::stableKeyName(code).empty() || !present.count(code)) {
                continue;
            }
            const int global = keys::globalEntryNumber(p, slot);
            keys::KeyEntry entry = master.keyBlock->entry(p, slot);
            const config::MasterCopy* source = &master;
            if (havePerUser && saved.keyBlock) {
                const keys::KeyEntry kept = saved.keyBlock->entry(p, slot);
                // The saved entry is used only where the keyboard shows the trace of such a key:
                // default for a program, disabled for a text. If the keyboard holds anything else
                // there, for instance a single key, its own entry wins over the file.
                if ((kept.type == keys::kTypeRunProgram && entry.type == keys::kTypeDefault) ||
                    (kept.type == keys::kTypeTextBlock && entry.type == keys::kTypeDisabled)) {
                    entry = kept;
                    // The source changes together with the entry, so that the text is looked up in
                    // the file that holds it.
                    source = &saved;
                }
            }
            // A key that is absent from profile.keys is at its default. This test must follow the
            // merge above, or a program key, which shows as default on the keyboard, would be
            // dropped.
            if (entry.type == keys::kTypeDefault || entry.type > keys::kTypeKeyboardFunction) {
                continue;
            }
            const EntryReading read = readEntry(entry, *source, global);
            profile.keys.push_back({code, read.assignment});
            if (!read.note.empty()) {
                snap.notes.push_back(profileLabel(p) + ": key " +
                                     std::string(keys::stableKeyName(code)) + " " + read.note);
            }
        }
    }

    // Lighting and report rate: the information block and the three parameter blocks.
    if (protocol::cmdReadInfo(link, snap.info) != protocol::kResultOk) {
        result.problem = "the keyboard's information block could not be read";
        return result;
    }
    // cmdEnd is sent even when cmdBegin or a read has failed, so a session that was begun does not
    // stay open. The loop stops at the first failure and read keeps that code for the test below.
    int read = protocol::cmdBegin(link);
    for (int p = 0; p < kProfiles && read == protocol::kResultOk; ++p) {
        uint8_t answer[lighting::kParamReadLength] = {};
        read = protocol::cmdReadParams(link, answer, lighting::kParamReadLength,
                                       static_cast<int>(p * lighting::kBlockSize));
        // Only the first kBlockSize bytes of each answer are kept, at the same offset they were
        // read from. After a failed read this copies unusable bytes, but the snapshot is then
        // discarded.
        std::copy(answer, answer + lighting::kBlockSize,
                  snap.params.begin() + p * lighting::kBlockSize);
    }
    const int closed = protocol::cmdEnd(link);
    if (read != protocol::kResultOk || closed != protocol::kResultOk) {
        result.problem = "the keyboard's lighting parameters could not be read";
        return result;
    }
    for (int p = 0; p < kProfiles; ++p) {
        const uint8_t* block = snap.params.data() + p * lighting::kBlockSize;
        Profile& profile = d.profiles[p];
        profile.lighting = decodeLighting(block);
        // Only the document is changed to mode 1; snap.params keeps the byte the keyboard
        // reported.
        if (lighting::modeName(profile.lighting.mode).empty()) {
            snap.notes.push_back(profileLabel(p) + ": the keyboard's lighting mode " +
                                 std::to_string(profile.lighting.mode) +
                                 " is not one this program knows; written as mode 1");
            profile.lighting.mode = 1;
        }
        profile.reportRateHz = reportRateHzOf(block);
        // These colours come from the per-user file of this profile, not from the keyboard.
        profile.userColours = lighting::readUserColourFile(files.colourFile(p));
    }
    // The result gets its snapshot only here, so each earlier return carries a problem alone. d
    // refers into snap and must not be used after the move.
    result.snapshot = std::move(snap);
    return result;
}

}  // namespace qm::backup
