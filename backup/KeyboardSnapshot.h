// Everything the keyboard and the program hold, read into a BackupDocument:
// the three key-matrix images and the macro area, the parameter blocks of the
// three profiles (lighting and report rate), the per-key colour files of the
// per-user folder, and from the per-user profile file the program paths and
// texts of keys that the keyboard cannot hold. The keyboard must be connected
// (its factory key matrix and macro capacity read).
#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backup/BackupDocument.h"
#include "lighting/ParamArea.h"
#include "platform/TextLookup.h"
#include "platform/UserPrompt.h"
#include "protocol/DeviceInfoBlock.h"
#include "protocol/KeyboardLink.h"

namespace qm::backup {

// The per-user files a backup reads and writes.
struct UserFiles {
    std::string folder;                         // the per-user folder
    std::string profileFile;                    // "$Profile0" in it
    std::string settingsFile;                   // wskb.ini
    std::string colourFile(int profile) const;  // "UserDengColor_<profile>.userd"
    std::string backupFolder() const;           // the automatic backups: folder + "/backups"
};

// What was read besides the document, for an import that writes back.
struct KeyboardSnapshot {
    BackupDocument document;
    protocol::DeviceInfoBlock info{};
    lighting::ParamArea params{};
    // Things the document could not say exactly as the keyboard has them
    // (a key that plays a macro the keyboard does not hold, ...), in words.
    std::vector<std::string> notes;
};

struct SnapshotResult {
    std::optional<KeyboardSnapshot> snapshot;
    std::string problem;  // why not, when there is none
};

SnapshotResult takeSnapshot(protocol::KeyboardLink& link, const UserFiles& files,
                            platform::UserPrompt& prompt, const platform::TextLookup& text);

// The keys this keyboard has: those its factory key matrix ties to a position.
std::set<keys::KeyCode> keysOfKeyboard(protocol::KeyboardLink& link);

// The keyboard's variant letter and firmware version as the document names them.
char variantOf(const protocol::KeyboardLink& link);
std::string firmwareOf(protocol::KeyboardLink& link);

// The lighting fields of one parameter block, as the document holds them.
Lighting decodeLighting(const uint8_t* block);
int reportRateHzOf(const uint8_t* block);
// The block with the document's lighting and report rate put in; the bytes the
// document does not speak of stay as they are.
void encodeLighting(const Lighting& lighting, int reportRateHz, uint8_t* block);

}  // namespace qm::backup
