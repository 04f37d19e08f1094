// The backup as a JSON file (docs/quillmap-backup.schema.json describes it).
//
// Written the same way every time, so that files can be compared line by
// line and kept under version control: a fixed order of members, two spaces of
// indent, one key assignment, key colour or macro event per line. Reading a
// file that was written and writing it again gives the same bytes.
//
// Reading checks the whole file before anything is used: JSON syntax (a
// problem names line and column), then every rule of the schema and the names
// of keys, modes, media functions and macros (a problem names the JSON
// Pointer of the value). Nothing here knows the keyboard: whether the macros
// fit and which keys it has is checked on import (BackupImport.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/BackupDocument.h"

namespace qm::backup {

// Far more than any keyboard's configuration takes (the macros must fit a
// few kilobytes of macro memory); a larger file is refused unread.
inline constexpr size_t kMaxBackupBytes = 4 * 1024 * 1024;

// The names of the keys that carry a colour of the user-defined lighting: the
// 106 key buttons of the key panel and Fn, in the panel's order.
std::vector<std::string_view> colouredKeyNames();

std::string writeBackup(const BackupDocument& document);

struct FormatProblem {
    std::string place;   // "line 3, column 14" or a JSON Pointer such as "/profiles/0/keys/Foo"
    std::string reason;  // "unknown key name \"Foo\""
    std::string describe() const { return place + ": " + reason; }
};

struct ReadResult {
    std::optional<BackupDocument> document;  // set when the file is accepted
    FormatProblem problem;                   // the first problem otherwise
};

ReadResult readBackup(std::string_view text);

}  // namespace qm::backup
