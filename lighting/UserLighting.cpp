/*
 * Keeps the current profile's user mode in step between memory, its INI file and the keyboard.
 * Loading reads the file into the tool, the two colours, the colour table and the follow flags;
 * painting a key or changing the base colour updates these and passes the change to the overlay,
 * the keyboard and the file. The tool, the colours and the names exist once, for the current
 * profile, while the table and the flags are kept per profile. After a change of profile,
 * fillModeList and loadUserMode therefore have to run before the next edit, or the old profile's
 * settings would be saved into the new one's file.
 */
#include "lighting/UserLighting.h"

#include <algorithm>
#include <cstdio>

#include "lighting/ColourText.h"
#include "platform/AtomicFile.h"
#include "platform/FileProblems.h"
#include "platform/IniFile.h"
#include "platform/RegularFile.h"

namespace qm::lighting {

namespace {

constexpr const char* kPresentSection = "PRESENTMODE";
constexpr const char* kNameSection = "MODENAME";
constexpr const char* kKeyDefault = "255,0,0,1";
// Equals the inner size of follow_, which the loops index without a check, so the two must change
// together.
constexpr size_t kFollowCount = 107;  // the 106 key buttons and Fn

std::string formatKeyEntry(Colour c, bool follow) {
    // Four ints of at most 11 characters, three commas and the terminator make 48 bytes, so even
    // extreme values fit.
    char text[48];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", red(c), green(c), blue(c), follow ? 1 : 0);
    return text;
}

// Position of a key button or Fn among the follow flags.
std::optional<size_t> followIndex(int controlId) {
    auto i = tintIndexOf(controlId);
    if (!i || *i >= kFollowCount)
        return std::nullopt;
    return i;
}

int controlOfFollowIndex(size_t i) {
    return kTintableButtons[i];
}

// The template's bytes; empty when it cannot be read.
bool readTemplate(const std::string& path, std::string& content) {
    const platform::FileReadResult read = platform::readRegularFile(path, kUserFileLimit, &content);
    // A missing template is not reported as a problem, but it still returns false, and so
    // installTemplate does too.
    if (!read.ok() && !read.missing()) {
        platform::reportFileProblem(read.describe(path) +
                                    "; the per-key colours are reset to their defaults");
    }
    return read.ok();
}

// Each INI access of the class goes through here, so that the size limit and the link rule hold
// for reads and saves alike.
platform::IniFile userFile(const std::string& path) {
    return platform::IniFile(path, kUserFileOptions);
}

}  // namespace

std::string userFileName(const std::string& folder, int number) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%d%s", kUserFilePrefix, number, kUserFileSuffix);
    return folder + "/" + name;
}

UserLighting::UserLighting(LightingParams& params, LightingPort& port, std::string userFolder,
                           std::string templatePath)
    : params_(params),
      port_(port),
      folder_(std::move(userFolder)),
      template_(std::move(templatePath)) {}

bool UserLighting::follows(int profile, int controlId) const {
    auto i = followIndex(controlId);
    // An unknown button or a profile outside 0..2 answers false, the same as a key with its own
    // colour.
    if (!i || profile < 0 || profile >= 3)
        return false;
    return follow_[profile][*i];
}

std::string UserLighting::modeSection() const {
    return "Mode" + std::to_string(userMode_);
}

void UserLighting::fillModeList() {
    const platform::IniSnapshot file = userFile(userFilePath(profile())).snapshot();
    // renameUserMode checks its index against this list, so it refuses every name until the list
    // has been filled once.
    names_.clear();
    for (int i = 0; i < kUserModeCount; ++i) {
        names_.push_back(file.getString(kNameSection, std::to_string(i), "0"));
    }
}

void UserLighting::loadUserMode(bool send) {
    // One reading of the file for the 110 keys of a load.
    const platform::IniSnapshot file = userFile(userFilePath(profile())).snapshot();
    int index = file.getInt(kPresentSection, "mode", 0);
    // Only three user modes exist; anything else would address no list entry.
    userMode_ = (index >= 0 && index < kUserModeCount) ? index : 0;

    // modeSection() is built from userMode_, so the index must be settled before this line.
    const platform::IniSnapshotSection mode = file.section(modeSection());
    // Taken as it stands in the file. With a value other than 0 or 1, paintKey paints nothing
    // until setTool chooses a tool.
    tool_ = mode.getInt("tool", 0);
    baseColour_ = scanColour(mode.getString("jcolor", "0,0,0"));
    paintColour_ = scanColour(mode.getString("color", "0,0,0"));

    const int p = profile();
    for (size_t i = 0; i < kFollowCount; ++i) {
        int id = controlOfFollowIndex(i);
        int slot = slotOfButton(id);
        std::array<int, 4> v{255, 0, 0, 1};
        scanNumbers(mode.getString(std::to_string(slot), kKeyDefault), v);
        // The table is addressed by slot, the follow flags by the button's position in
        // kTintableButtons; the two numbers are not interchangeable.
        table_.setColour(p, slot, clampedColour(v[0], v[1], v[2]));
        follow_[p][i] = v[3] != 0;
    }
    if (send)
        sendTable();
}

void UserLighting::sendTable() {
    // 100 keys give 5 + 1 = 6 frames, room for 108 keys. An exact multiple also gets one more
    // frame: 108 keys give 7. The profile's bytes must reach to the end of the last frame.
    const int frames = port_.keyCount() / kKeysPerFrame + 1;
    const uint8_t* bytes = table_.profileBytes(profile());
    port_.begin();
    for (int k = 0; k < frames; ++k) {
        // The source offset counts bytes, the last argument counts keys: frame 2 starts at byte
        // 108 and at key 36.
        port_.writeKeyColours(bytes + k * kKeysPerFrame * 3, kKeysPerFrame * 3, k * kKeysPerFrame);
    }
    port_.end();
}

void UserLighting::showUserColours(KeyOverlaySink& sink) const {
    for (int id : kTintableButtons)
        sink.setOverlay(id, table_.colour(profile(), slotOfButton(id)));
}

void UserLighting::writeKeyEntry(int slot, Colour c, bool follow) {
    userFile(userFilePath(profile()))
        .writeString(modeSection(), std::to_string(slot), formatKeyEntry(c, follow));
}

bool UserLighting::paintKey(int controlId, int chosenMode, KeyOverlaySink* sink) {
    if (chosenMode != kUserDefinedMode || isGKeyButton(controlId))
        return false;
    auto i = followIndex(controlId);
    if (!i || (tool_ != PaintColour && tool_ != BaseColour))
        return false;

    // The tool decides both the colour and the flag: painting with the paint colour takes a key
    // out of the followers, painting with the base colour puts it back.
    const bool follow = tool_ == BaseColour;
    const Colour c = follow ? baseColour_ : paintColour_;
    const int slot = slotOfButton(controlId);
    if (sink)
        sink->setOverlay(controlId, c);
    const uint8_t bytes[3] = {static_cast<uint8_t>(red(c)), static_cast<uint8_t>(green(c)),
                              static_cast<uint8_t>(blue(c))};
    port_.begin();
    port_.writeKeyColours(bytes, 3, slot);
    port_.end();
    // The table and the flag change along with the keyboard, so that a later sendTable or
    // setBaseColour works from what was painted here.
    table_.setColour(profile(), slot, c);
    follow_[profile()][*i] = follow;
    writeKeyEntry(slot, c, follow);
    return true;
}

void UserLighting::selectUserMode(int index, KeyOverlaySink* sink) {
    if (index < 0 || index >= kUserModeCount)
        return;
    // The index reaches userMode_ by way of the file: it is written first and loadUserMode reads
    // it back, so the state shows what the file holds.
    userFile(userFilePath(profile())).writeString(kPresentSection, "mode", std::to_string(index));
    loadUserMode(true);
    if (sink)
        showUserColours(*sink);
}

bool UserLighting::renameUserMode(const std::string& name) {
    // The explicit length 3 keeps the zero character in the set; without it the string would end
    // before that character.
    if (name.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        return false;
    if (userMode_ < 0 || userMode_ >= static_cast<int>(names_.size()))
        return false;
    if (!userFile(userFilePath(profile()))
             .writeString(kNameSection, std::to_string(userMode_), name)) {
        return false;
    }
    // Changed only after the file has taken the name, so that a failed write leaves the list as it
    // was.
    names_[userMode_] = name;
    return true;
}

void UserLighting::setTool(int tool) {
    // Any value but BaseColour becomes PaintColour, so the tool saved from here is 0 or 1.
    tool_ = tool == BaseColour ? BaseColour : PaintColour;
    saveModeSettings();
}

void UserLighting::setPaintColour(Colour colour) {
    paintColour_ = colour & 0x00FFFFFF;
    saveModeSettings();
}

bool UserLighting::setBaseColour(Colour colour, KeyOverlaySink* sink) {
    // Masked before the comparison: 0xFF102030 counts as 0x102030, and if that is already the base
    // colour, nothing is written or sent.
    colour &= 0x00FFFFFF;
    if (colour == baseColour_)
        return false;
    baseColour_ = colour;
    saveModeSettings();

    const int p = profile();
    // Collected so that up to 107 recoloured keys go to the file in one write.
    std::vector<std::pair<std::string, std::string>> entries;
    for (size_t i = 0; i < kFollowCount; ++i) {
        // Keys painted with a colour of their own keep it.
        if (!follow_[p][i])
            continue;
        int id = controlOfFollowIndex(i);
        int slot = slotOfButton(id);
        if (sink)
            sink->setOverlay(id, colour);
        table_.setColour(p, slot, colour);
        entries.emplace_back(std::to_string(slot), formatKeyEntry(colour, true));
    }
    if (!entries.empty()) {
        userFile(userFilePath(p)).writeStrings(modeSection(), entries);
    }
    sendTable();
    return true;
}

void UserLighting::saveModeSettings() {
    // All three settings are written whichever one changed, into the section of the user mode now
    // loaded.
    userFile(userFilePath(profile()))
        .writeStrings(modeSection(), {{"tool", std::to_string(tool_)},
                                      {"jcolor", formatColour(baseColour_)},
                                      {"color", formatColour(paintColour_)}});
}

bool UserLighting::installTemplate(int profileNumber) {
    std::string content;
    bool readable = readTemplate(template_, content);
    const std::string target = userFileName(folder_, profileNumber);
    const platform::AtomicWriteResult written =
        platform::replaceFileAtomically(target, content, platform::LinkRule::NeverFollow);
    if (!written) {
        platform::reportFileProblem(written.describe(target) +
                                    " (the per-key colours were not reset)");
    }
    // An empty file put in place of an unreadable template counts as a failure, although it was
    // written.
    return readable && written.ok;
}

void UserLighting::resetAfterKeyboardReset(int activeProfile) {
    for (int p = 0; p < 3; ++p) {
        // fillModeList and loadUserMode take their file and their table row from the current
        // profile, so each profile is made current in turn. The template must be installed before
        // they run, since they read the file it has just replaced.
        params_.setCurrentProfile(p);
        installTemplate(p);
        fillModeList();
        loadUserMode(false);
    }
    params_.setCurrentProfile(activeProfile);
    // The list and the table belong to the current profile again.
    fillModeList();
    loadUserMode(false);
}

}  // namespace qm::lighting
