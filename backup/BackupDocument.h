// The complete backup of one keyboard as plain values: what every key of the
// three onboard profiles does, each profile's lighting, report rate and user
// colour layouts, and the macros. The JSON file (BackupFormat.h) is this, read
// and written; the keyboard and the per-user files are read into it
// (KeyboardSnapshot.h) and written from it (BackupImport.h).
//
// Keys are named as keys/KeyNames.h names them; a key left out of a profile
// does what the keyboard does out of the box.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "keys/KeyCode.h"
#include "lighting/Colour.h"
#include "lighting/UserColourFile.h"
#include "macros/MacroRecord.h"

namespace qm::backup {

inline constexpr const char* kFormatName = "quillmap-backup";
inline constexpr int kFormatVersion = 1;
inline constexpr int kProfiles = 3;

struct Assignment {
    enum class Kind { Disabled, Key, Program, Macro, StopMacro, Text, Multimedia, Function };
    Kind kind = Kind::Disabled;
    keys::KeyCode key = 0;  // Key
    std::string text;       // Program, Text (UTF-8); Macro: the macro's name
    int number = 0;         // Multimedia 0..17; Function 1..256 as the dialog counts them
    friend bool operator==(const Assignment&, const Assignment&) = default;
};

struct KeyAssignment {
    keys::KeyCode key = 0;  // a catalogue key or G1..G18
    Assignment assignment;
    friend bool operator==(const KeyAssignment&, const KeyAssignment&) = default;
};

enum class Trigger { SingleKey, Grid };

struct Lighting {
    int mode = 1;
    int brightness = 5;  // 0..5
    int speed = 2;       // the speed slider's position 0..5 (the keyboard keeps 5 - position)
    bool firstDirection = false;  // left, up or outward; else right, down or inward
    lighting::Colour colour = lighting::kWhite;
    bool multicolour = true;
    // Options only some modes use.
    int mode17Colour = 0;  // 0 red, 1 yellow, 2 green, 3 blue
    bool mode7Option = false;
    Trigger trigger = Trigger::SingleKey;
    lighting::Colour secondColour = 0;
    bool secondMulticolour = false;
    lighting::Colour thirdColour = 0;
    bool thirdMulticolour = false;
    friend bool operator==(const Lighting&, const Lighting&) = default;
};

struct Profile {
    std::vector<KeyAssignment> keys;  // slot order, no key twice
    Lighting lighting;
    int reportRateHz = 1000;
    lighting::UserColourFile userColours;
    friend bool operator==(const Profile&, const Profile&) = default;
};

struct Macro {
    std::string name;  // UTF-8, unique in the document
    int repeat = 1;    // 0..255, handed to the keyboard
    std::vector<macros::MacroEvent> events;
    friend bool operator==(const Macro&, const Macro&) = default;
};

struct BackupDocument {
    char variant = 'A';             // 'A' (126 keys) or 'B' (128 keys)
    std::string firmware = "0.00";  // "1.07": the keyboard's USB release number
    std::array<Profile, kProfiles> profiles;
    std::vector<Macro> macros;
    friend bool operator==(const BackupDocument&, const BackupDocument&) = default;
};

// The report rates by index 0..3 (the buttons report1..report4), in Hz.
inline constexpr std::array<int, 4> kReportRatesHz = {1000, 500, 250, 125};

}  // namespace qm::backup
