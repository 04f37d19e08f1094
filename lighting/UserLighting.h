// The user-defined lighting mode (mode 20): a colour per key, painted by
// clicking key buttons, up to three named layouts (user modes) per onboard
// profile kept in "UserDengColor_<profile>.userd" in the per-user folder, and
// sent to the keyboard's per-key colour memory, which is never read back.
//
// File layout (INI, written with the profile-string functions):
//   [PRESENTMODE] mode=<user mode index>
//   [MODENAME]    0=<name> 1=<name> 2=<name>
//   [Mode<i>]     tool=0|1  jcolor=R,G,B (base)  color=R,G,B (paint)
//                 <slot>=R,G,B,<follows the base colour 0|1>
// A missing file or key gives the defaults: user mode 0, names "0", tool 0,
// black colours, and red keys that follow the base colour.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lighting/KeyButtons.h"
#include "lighting/KeyOverlaySink.h"
#include "lighting/LightingParams.h"
#include "lighting/UserColorTable.h"
#include "platform/IniFile.h"

namespace qm::lighting {

inline constexpr const char* kUserFilePrefix = "UserDengColor_";
inline constexpr const char* kUserFileSuffix = ".userd";
inline constexpr int kTemplateNumber = 3;
// A colour file (or the template) holds a few kilobytes as the program writes
// it, and not much more when edited by hand; a larger file is not one of them.
inline constexpr uint64_t kUserFileLimit = 64 * 1024;
// They lie in the per-user folder, where a symbolic link can only be a
// mistake or a trap: a save replaces it and never follows it.
inline constexpr platform::IniFileOptions kUserFileOptions{kUserFileLimit,
                                                           platform::LinkRule::NeverFollow};
inline constexpr int kUserModeCount = 3;
// Frames of 18 keys (54 bytes) when the whole table is sent.
inline constexpr int kKeysPerFrame = 18;

// "<folder>/UserDengColor_<number>.userd"
std::string userFileName(const std::string& folder, int number);

class UserLighting {
  public:
    enum Tool { PaintColour = 0, BaseColour = 1 };

    // userFolder: the per-user data folder; templatePath: the skin's
    // UserDengColor_3.userd.
    UserLighting(LightingParams& params, LightingPort& port, std::string userFolder,
                 std::string templatePath);

    std::string userFilePath(int profile) const { return userFileName(folder_, profile); }
    const std::string& templatePath() const { return template_; }

    // --- state of the current profile's user mode
    int userModeIndex() const { return userMode_; }
    int tool() const { return tool_; }
    Colour paintColour() const { return paintColour_; }
    Colour baseColour() const { return baseColour_; }
    const std::vector<std::string>& modeNames() const { return names_; }
    const UserColorTable& table() const { return table_; }
    // Follow flag of a key button (the 106 key buttons and Fn) in a profile.
    bool follows(int profile, int controlId) const;

    // Fills the user mode list from the current profile's file.
    void fillModeList();
    // Reads the user mode of the current profile's file into the state and
    // the colour table; sends the table when `send` is set.
    void loadUserMode(bool send);
    // The whole table of the current profile in 18-key frames, one bracket.
    void sendTable();
    // Every key button's overlay in the colour of its slot.
    void showUserColours(KeyOverlaySink& sink) const;

    // A key button or Fn clicked while the panel is active and `chosenMode`
    // is the mode of the chosen list entry. True when the key was painted.
    bool paintKey(int controlId, int chosenMode, KeyOverlaySink* sink);

    // --- the user mode controls
    void selectUserMode(int index, KeyOverlaySink* sink);
    // False (and nothing changed) for a name that a line of the file cannot
    // hold or for a list without a current entry.
    bool renameUserMode(const std::string& name);
    void setTool(int tool);
    void setPaintColour(Colour colour);
    // True when the base colour changed (followers recoloured and sent).
    bool setBaseColour(Colour colour, KeyOverlaySink* sink);
    void saveModeSettings();

    // Copies the template over the profile's user file byte for byte; an
    // unreadable template leaves the user file empty (all defaults).
    bool installTemplate(int profile);
    // The lighting side of a keyboard reset: every profile's file from the
    // template, its list and user mode loaded without sending, then
    // `activeProfile` made current again.
    void resetAfterKeyboardReset(int activeProfile);

  private:
    int profile() const { return params_.state().currentProfile; }
    std::string modeSection() const;
    void writeKeyEntry(int slot, Colour c, bool follow);

    LightingParams& params_;
    LightingPort& port_;
    std::string folder_;
    std::string template_;

    int userMode_ = 0;
    int tool_ = PaintColour;
    Colour paintColour_ = 0;
    Colour baseColour_ = 0;
    std::vector<std::string> names_;
    UserColorTable table_;
    // Per profile, per key button (the 106 in table order, then Fn).
    std::array<std::array<bool, 107>, 3> follow_{};
};

}  // namespace qm::lighting
