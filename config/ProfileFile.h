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

#include "config/ConfigDocument.h"
#include "platform/TextLookup.h"
#include "platform/UserPrompt.h"

namespace qm::config {

inline constexpr int kValidateCannotOpen = -2;
inline constexpr int kValidateOutOfMemory = -3;

// The master as file bytes: stamps the master's header (flag 0) and packs the
// texts (offsets go into the master's entries). The caller holds masterLock.
std::vector<uint8_t> serializeMaster(MasterCopy& master);

// Writes the master to the per-user profile file, only when that file already
// exists (else 0 and nothing is written). 1 on success.
int saveProfileFile(ConfigDocument& doc, const std::string& profileFilePath, bool takeLock);
// Writes the master to a path of the user's choice, creating or replacing it.
int exportProfileFile(ConfigDocument& doc, bool takeLock, const std::string& path);
// A file holding only a blank key block with the flag.
int writeBlankProfileFile(const std::string& path, uint8_t flag);

// Reads a profile file into the master. The header is trusted as far as the
// file's bytes go: the key block and the macro records must be there (else 0);
// the string area is what the file holds of it. An entry of type 3 or 6 whose
// text does not lie, terminated, inside the string area is loaded without text.
// The master is replaced only when the file was read; on failure it is kept.
// Takes masterLock.
int loadProfileFile(ConfigDocument& doc, const std::string& path);

// 1 valid; 0 missing, too small or a bad header (for a bad header the text of
// "PROFILE_FORMAT_ERROR" with the path is shown); -2 cannot be opened. A file
// shorter than its header's total length is a bad header too.
int validateProfileFile(const std::string& path, platform::UserPrompt* prompt,
                        const platform::TextLookup& text);

// Replaces a file atomically with the bytes. 1 on success.
int replaceFileContents(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace qm::config
