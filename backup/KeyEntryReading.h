// What a key entry of the keyboard's key matrix says, in the backup's terms.
// The export reads the keyboard through it and the import plans through it,
// so what an import says the keyboard will hold is what a later export finds.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "backup/BackupDocument.h"
#include "keys/KeyEntry.h"

namespace qm::backup {

struct EntryReading {
    Assignment assignment;  // Disabled where the entry names nothing that exists
    std::string note;       // why it reads as disabled; empty when it reads as it is
};

// The name of the macro at a position of the macro list; empty when there is none.
using MacroNameAt = std::function<std::optional<std::string>(size_t position)>;
// The program or text stored beside the entry (per-user file).
using StoredText = std::function<std::string()>;

// Entry types past the keyboard functions read as Disabled without a note.
EntryReading readKeyEntry(const keys::KeyEntry& e, const MacroNameAt& macroNameAt,
                          const StoredText& storedText);

}  // namespace qm::backup
