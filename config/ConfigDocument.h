// The key and macro configuration: the master copy that the dialogs edit and
// that is saved, and the working copy taken from it for each transfer to the
// keyboard, so that the image builders work on a stable snapshot.
//
// Locks: masterLock guards the master, workingLock the working copy. Both are
// re-entrant. When both are needed masterLock is taken first, and workingLock is
// never held while waiting for masterLock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "config/TextTable.h"
#include "keys/KeyBlock.h"
#include "macros/MacroRecord.h"

namespace qm::config {

struct MasterCopy {
    std::unique_ptr<keys::KeyBlock> keyBlock;  // null only between a release and a load
    std::vector<macros::MacroRecord> macros;
    TextTable texts;
    uint32_t textBytes() const { return texts.totalBytes(); }
};

struct WorkingCopy {
    std::unique_ptr<keys::KeyBlock> keyBlock;
    std::vector<macros::MacroRecord> macros;
    std::vector<uint8_t> stringArea;  // packed as in the profile file
};

enum class DocumentCopy { Master, Working };

class ConfigDocument {
  public:
    // As at main-window start: a blank key block, no macros, no texts.
    ConfigDocument();
    ConfigDocument(const ConfigDocument&) = delete;
    ConfigDocument& operator=(const ConfigDocument&) = delete;

    std::recursive_mutex& masterLock() { return masterLock_; }
    std::recursive_mutex& workingLock() { return workingLock_; }

    // The copies themselves; the caller holds the matching lock.
    MasterCopy& master() { return master_; }
    WorkingCopy& working() { return working_; }

    // Frees texts, macros and key block of one copy (takes its lock).
    void releaseMaster();
    void releaseWorkingCopy();
    // Replaces the master's key block with a blank one and drops macros and texts.
    void installBlankMaster();

    // Position of the first macro with that id in the chosen copy; 0 when none
    // has it (the same as the first macro).
    int macroIndexById(uint16_t id, DocumentCopy copy, bool takeLock);
    // Id of the master's macro at a position; 0 for a position outside the list.
    uint16_t macroIdAt(int position);

    // Entry texts of the master (RunProgram, TextBlock); take masterLock.
    void setEntryText(int global, std::u16string_view text);
    void releaseEntryText(int global);

    // Steps 1..4 of a transfer: the working copy becomes a snapshot of the master
    // with a stamped header and the texts packed (their offsets are stored in the
    // master's entries). Takes masterLock, then workingLock. False when the master
    // has no key block.
    bool takeWorkingCopy();

    // Set by the macro editor when it deletes a macro that keys play; the next
    // key-image build then covers all three profiles.
    std::atomic<bool> RebuildAllProfiles{false};

  private:
    std::recursive_mutex masterLock_;
    std::recursive_mutex workingLock_;
    MasterCopy master_;
    WorkingCopy working_;
};

// Packs the master's texts into one area of its text bytes, in ascending entry
// order, and stores each offset in the master entry's value. Only entries of
// type 3 or 6 are packed; other slots' bytes stay unused (zero) at the end. An
// entry of type 3 or 6 without a text gets the area's length as its offset, so
// that a reader finds no text for it instead of a neighbour's. The caller holds
// masterLock.
std::vector<uint8_t> packTexts(MasterCopy& master);

}  // namespace qm::config
