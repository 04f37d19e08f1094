/*
 * Turns a whole per-key colour file into a UserColourFile value and back. Reading fills the value
 * from one snapshot; formatting lays out the same sections and keys as text, which the writer
 * hands to an atomic replace. Both directions walk kTintableButtons in the same order and name
 * each key entry by its slot, so keys[k] means the same button either way. The name check is not
 * part of that path: a caller runs it before it puts a name into the value.
 */
#include "lighting/UserColourFile.h"

#include "lighting/ColourText.h"
#include "lighting/KeyButtons.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"

namespace qm::lighting {

UserColourFile readUserColourFile(const std::string& path) {
    // One reading for the file's 340 lookups, which then come from one version of it.
    const platform::IniSnapshot ini = platform::IniFile(path).snapshot();
    UserColourFile file;
    const int chosen = ini.getInt("PRESENTMODE", "mode", 0);
    file.chosenMode = chosen >= 0 && chosen < kUserModeCount ? chosen : 0;
    for (int m = 0; m < kUserModeCount; ++m) {
        UserMode& mode = file.modes[m];
        mode.name = ini.getString("MODENAME", std::to_string(m), "0");
        const platform::IniSnapshotSection section = ini.section("Mode" + std::to_string(m));
        mode.tool = section.getInt("tool", 0);
        mode.baseColour = scanColour(section.getString("jcolor", "0,0,0"));
        mode.paintColour = scanColour(section.getString("color", "0,0,0"));
        for (size_t k = 0; k < kColouredKeyCount; ++k) {
            const int slot = slotOfButton(kTintableButtons[k]);
            // Starts afresh for each key, so no number carries over from the key before it. An
            // entry 0,128,255,0 gives that colour and followsBase false; a nonzero fourth number
            // means the key follows.
            std::array<int, 4> v{255, 0, 0, 1};
            scanNumbers(section.getString(std::to_string(slot), "255,0,0,1"), v);
            mode.keys[k] = {clampedColour(v[0], v[1], v[2]), v[3] != 0};
        }
    }
    return file;
}

std::string formatUserColourFile(const UserColourFile& file) {
    std::string text = "[PRESENTMODE]\nmode=" + std::to_string(file.chosenMode) + "\n[MODENAME]\n";
    for (int m = 0; m < kUserModeCount; ++m) {
        // The name goes in without quoting or escaping. A line break would begin a new line of the
        // file, so names should have passed userModeNameKeepable.
        text += std::to_string(m) + "=" + file.modes[m].name + "\n";
    }
    for (int m = 0; m < kUserModeCount; ++m) {
        const UserMode& mode = file.modes[m];
        text += "[Mode" + std::to_string(m) + "]\n";
        text += "tool=" + std::to_string(mode.tool) + "\n";
        text += "jcolor=" + formatColour(mode.baseColour) + "\n";
        text += "color=" + formatColour(mode.paintColour) + "\n";
        for (size_t k = 0; k < kColouredKeyCount; ++k) {
            const UserKeyColour& key = mode.keys[k];
            text += std::to_string(slotOfButton(kTintableButtons[k])) + "=" +
                    formatColour(key.colour) + (key.followsBase ? ",1\n" : ",0\n");
        }
    }
    return text;
}

bool writeUserColourFile(const std::string& path, const UserColourFile& file) {
    // A per-user file: a link in its place is a mistake or a trap, never followed.
    return platform::writeFileAtomically(path, formatUserColourFile(file), nullptr,
                                         platform::LinkRule::NeverFollow);
}

bool userModeNameKeepable(const std::string& name) {
    if (name.empty() || name.size() > kMaxUserModeNameBytes) {
        return false;
    }
    // Taken as unsigned so that the bytes of UTF-8 letters, 0x80 and up, pass; as negative chars
    // they would fall under the 0x20 test.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // front() and back() need a non-empty string, which the first test has ensured.
    if (blank(name.front()) || blank(name.back())) {
        return false;
    }
    // Reading strips a pair of quotes; neither end may hold one.
    const auto quote = [](char c) { return c == '"' || c == '\''; };
    return !quote(name.front()) && !quote(name.back());
}

}  // namespace qm::lighting
