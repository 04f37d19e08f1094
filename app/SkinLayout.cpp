/*
 * Turns the text entries of a skin file into placement data. Each placement method gets its
 * numbers through entry(), which reads the text from the file at path_ and hands it to
 * parseLayoutEntry(), and then sets the mode with the flags that mode needs. An IniFile is built
 * for each lookup, so the object keeps only the path between calls.
 */
#include "app/SkinLayout.h"

#include <climits>
#include <cstdio>

#include "platform/IniFile.h"

namespace qm::app {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One "%d": optional blanks, optional sign, at least one digit.
bool readInt(std::string_view text, size_t* pos, int* out) {
    size_t i = *pos;
    while (i < text.size() && isSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t digits = i;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Stops growing value once it is past INT_MAX + 1, so a long run of digits cannot
        // overflow, while the loop still consumes the rest. With a 32-bit int, 99999999999 stops
        // at 9999999999 and is clamped to 2147483647 below.
        if (value <= static_cast<long long>(INT_MAX) + 1) {
            value = value * 10 + (text[i] - '0');
        }
    }
    // Blanks or a sign without a digit fail here, before *out and *pos are written, so the
    // caller's default of 1 survives.
    if (i == digits) {
        return false;
    }
    value = negative ? -value : value;
    if (value > INT_MAX) {
        value = INT_MAX;
    } else if (value < INT_MIN) {
        value = INT_MIN;
    }
    *out = static_cast<int>(value);
    *pos = i;
    return true;
}

}  // namespace

LayoutEntry parseLayoutEntry(std::string_view text, int* fields) {
    LayoutEntry entry;
    int* targets[] = {&entry.x, &entry.y, &entry.w, &entry.h};
    int read = 0;
    size_t pos = 0;
    // For "5, 6 ,7" x becomes 5 and y becomes 6; the blank before the second comma then ends the
    // loop with read at 2, and w and h stay 1.
    for (int* target : targets) {
        if (read > 0) {
            if (pos >= text.size() || text[pos] != ',') {
                break;
            }
            ++pos;
        }
        if (!readInt(text, &pos, target)) {
            break;
        }
        ++read;
    }
    if (fields != nullptr) {
        *fields = read;
    }
    return entry;
}

std::string describeLayoutEntry(const LayoutEntry& entry) {
    char text[96];
    std::snprintf(text, sizeof text, "x:%d, y:%d, w:%d, h:%d", entry.x, entry.y, entry.w, entry.h);
    return text;
}

SkinLayout::SkinLayout(std::string skinFilePath) : path_(std::move(skinFilePath)) {}

LayoutEntry SkinLayout::entry(std::string_view key, std::string_view section) const {
    return parseLayoutEntry(platform::IniFile(path_).getString(section, key, kMissingLayoutEntry));
}

ControlPlacement SkinLayout::skinnedButton(std::string_view key) const {
    const LayoutEntry e = entry(key);
    ControlPlacement p;
    p.mode = LayoutMode::SkinnedButton;
    p.x = e.x, p.y = e.y, p.w = e.w, p.h = e.h;
    p.hasPicture = true;
    p.pictureX = e.x, p.pictureY = e.y;
    // 1, 1 is where a missing key puts it: such a button has nothing to show.
    p.enabled = !(e.x == 1 && e.y == 1);
    return p;
}

ControlPlacement SkinLayout::plainControl(std::string_view key) const {
    const LayoutEntry e = entry(key);
    ControlPlacement p;
    p.mode = LayoutMode::PlainControl;
    p.x = e.x, p.y = e.y, p.w = e.w, p.h = e.h;
    return p;
}

ControlPlacement SkinLayout::positionOnly(std::string_view key) const {
    const LayoutEntry e = entry(key);
    ControlPlacement p;
    p.mode = LayoutMode::PositionOnly;
    p.x = e.x, p.y = e.y, p.w = e.w, p.h = e.h;
    p.resize = false;
    p.repaint = true;
    return p;
}

ControlPlacement SkinLayout::skinnedButtonWithPicture(std::string_view rectKey,
                                                      std::string_view pictureKey) const {
    const LayoutEntry e = entry(rectKey);
    // A missing picture key gives the picture point 1, 1. Unlike skinnedButton(), this mode leaves
    // the control enabled whatever the entries say.
    const LayoutEntry picture = entry(pictureKey, kPictureSection);
    ControlPlacement p;
    p.mode = LayoutMode::SkinnedButtonWithPicture;
    p.x = e.x, p.y = e.y, p.w = e.w, p.h = e.h;
    p.hasPicture = true;
    p.pictureX = picture.x, p.pictureY = picture.y;
    return p;
}

std::string SkinLayout::link() const {
    return platform::IniFile(path_).getString("SCREEN", "Link", "");
}

}  // namespace qm::app
