// Control positions from a window's skin file (Skins/Main.ini and the
// others): a layout entry is "x,y,w,h" in client pixels, and a control
// applies it in one of four ways. The results are plain data that the
// widget layer applies, so the rules are tested without widgets.
#pragma once

#include <string>
#include <string_view>

namespace qm::app {

// What a missing layout key reads as.
inline constexpr const char* kMissingLayoutEntry = "1,1,1,1,x";
inline constexpr const char* kLayoutSection = "BUTTONINFO";
inline constexpr const char* kPictureSection = "BUTTONINFO2";

// Numbers that the text does not supply stay 1, as with a missing key: a
// garbled entry then disables a skinned button rather than placing it at 0, 0.
struct LayoutEntry {
    int x = 1;
    int y = 1;
    int w = 1;
    int h = 1;
    bool operator==(const LayoutEntry&) const = default;
};

// Reads the text like sscanf with "%d,%d,%d,%d": blanks before each number
// are skipped, each comma must follow its number at once, reading stops at
// the first mismatch and anything after the fourth number is ignored. A
// number beyond the int range is clamped to it. *fields (when given) tells
// how many numbers were read.
LayoutEntry parseLayoutEntry(std::string_view text, int* fields = nullptr);

// "x:%d, y:%d, w:%d, h:%d", for diagnosis.
std::string describeLayoutEntry(const LayoutEntry& entry);

enum class LayoutMode {
    SkinnedButton,             // rect; pictures cut at x, y; disabled at 1, 1
    PlainControl,              // rect
    PositionOnly,              // move to x, y, keep the size, repaint
    SkinnedButtonWithPicture,  // rect from BUTTONINFO, picture point from BUTTONINFO2
};

struct ControlPlacement {
    LayoutMode mode = LayoutMode::PlainControl;
    int x = 1;
    int y = 1;
    int w = 1;
    int h = 1;
    bool resize = true;       // false: keep the control's current size
    bool repaint = false;     // repaint after moving
    bool hasPicture = false;  // a skinned button: cut its state pictures at pictureX, pictureY
    int pictureX = 0;
    int pictureY = 0;
    bool enabled = true;  // false: disable the control
};

class SkinLayout {
  public:
    explicit SkinLayout(std::string skinFilePath);
    const std::string& path() const { return path_; }

    // The entry of a key, "1,1,1,1,x" when the key or file is missing.
    LayoutEntry entry(std::string_view key, std::string_view section = kLayoutSection) const;

    ControlPlacement skinnedButton(std::string_view key) const;
    ControlPlacement plainControl(std::string_view key) const;
    ControlPlacement positionOnly(std::string_view key) const;
    ControlPlacement skinnedButtonWithPicture(std::string_view rectKey,
                                              std::string_view pictureKey) const;

    // SCREEN/Link: the address the site link opens, at most 259 characters;
    // "" (no link) when it is missing.
    std::string link() const;

  private:
    std::string path_;
};

}  // namespace qm::app
