// The profile file (".qmp"): the key block, the macro records in list order and
// the string area, all little-endian. The same format serves the per-user file
// that mirrors the keyboard, backups, restores and the profile manager.
//
// Files are replaced atomically (temporary file, fsync, rename), so a crash or a
// full disk during a save leaves the previous file whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/ActionResult.h"
#include "config/ConfigDocument.h"
#include "platform/AtomicFile.h"
#include "platform/TextLookup.h"
#include "platform/UserPrompt.h"

namespace qm::config {

inline constexpr int kValidateCannotOpen = -2;
inline constexpr int kValidateOutOfMemory = -3;
// saveProfileFile: the file is there but could not be written (reported).
inline constexpr int kSaveFailed = -1;

// How large a real profile file can be. The string area holds the texts of
// run-program and text-block entries: a program path is at most PATH_MAX
// (4096) bytes, so at most 4096 UTF-16 units with its terminator, and a text
// block is held to the same length; with at most one text per entry and at
// most 100 macro records, no real file is larger than kMaxProfileFileSize. A
// header that announces more, or a larger file, is refused before anything is
// allocated for it; a longer text loads as no text.
inline constexpr size_t kMaxTextUnits = 4096;  // with the terminator
inline constexpr uint32_t kMaxTextBytes = keys::kEntryCount * kMaxTextUnits * 2;
inline constexpr uint64_t kMaxProfileFileSize =
    keys::kKeyBlockSize + uint64_t{keys::kMaxMacroCount} * keys::kMacroRecordSize + kMaxTextBytes;

// The master as file bytes: stamps the master's header (flag 0) and packs the
// texts (offsets go into the master's entries). The caller holds masterLock.
std::vector<uint8_t> serializeMaster(MasterCopy& master);

// Saves are reported when they fail (every time: the user asked for each of
// them) and follow symbolic links as AtomicFile.h says: never in the per-user
// folder, only as the kernel would on a path the user chose.

// Writes the master to the per-user profile file, only when that file already
// exists as a regular file (else kNotDone and nothing is written). kDone on success,
// kSaveFailed when the file could not be written.
[[nodiscard]] int saveProfileFile(ConfigDocument& doc, const std::string& profileFilePath,
                                  bool takeLock);
// Writes the master to a path of the user's choice, creating or replacing it.
// With problem given, a failure is described there for the caller to say
// instead of being reported.
[[nodiscard]] int exportProfileFile(ConfigDocument& doc, bool takeLock, const std::string& path,
                                    std::string* problem = nullptr);
// A file holding only a blank key block with the flag, at a path of the user's choice.
[[nodiscard]] int writeBlankProfileFile(const std::string& path, uint8_t flag);

// Reads a profile file into the master. A file that is not a regular file, is
// larger than kMaxProfileFileSize or whose header announces more than 100
// macros or more text than kMaxTextBytes is refused (kNotDone; reported unless it is
// just missing). Otherwise the header is trusted as far as the file's bytes
// go: the key block and the macro records must be there (else kNotDone);
// the string area is what the file holds of it. An entry of type 3 or 6 whose
// text does not lie, terminated, inside the string area is loaded without text.
// The master is replaced only when the file was read; on failure it is kept.
// Takes masterLock.
[[nodiscard]] int loadProfileFile(ConfigDocument& doc, const std::string& path);

// kDone valid; kNotDone missing, too small or a bad header (for a bad header the text of
// "PROFILE_FORMAT_ERROR" with the path is shown); -2 cannot be opened. A file
// shorter than its header's total length is a bad header too, and so is what
// loadProfileFile refuses: not a regular file, too large, too much text.
[[nodiscard]] int validateProfileFile(const std::string& path, platform::UserPrompt* prompt,
                                      const platform::TextLookup& text);

// Replaces a file atomically with the bytes. kDone on success; kNotDone on failure, which
// is reported, or described in *problem when given.
[[nodiscard]] int replaceFileContents(const std::string& path, const std::vector<uint8_t>& bytes,
                                      platform::LinkRule links, std::string* problem = nullptr);

}  // namespace qm::config
