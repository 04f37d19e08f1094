/*
 * Keeps typed numbers and profile strings in two INI files, each in a subfolder of its own below
 * one configuration folder. The numbers are gated: until openRegistryKey has succeeded, readDword
 * reports Missing and writeDword fails. That outcome sits in an atomic flag, the only member that
 * changes after construction. The profile calls ignore the flag, and their writes create the
 * folder they need. Each access builds an IniFile from the path, so this class itself holds no
 * file contents between calls.
 */
#include "platform/SettingsStore.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/IniFile.h"

namespace qm::platform {

namespace {

// MFC reads profile strings from an INI file through a 4096-character buffer.
constexpr size_t kFrameworkBufferSize = 4096;

// The registry stand-in holds one value; a larger file is not ours.
constexpr IniFileOptions kRegistryFile{64 * 1024, LinkRule::Protected};

// Write and search permission on the folder are both asked for, because creating or replacing a
// file in it needs them. access tests with the real uid, not the effective one.
bool isAccessibleFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(path.c_str(), R_OK | W_OK | X_OK) == 0;
}

// mkdir -p with 0700 for each folder created, as XDG asks of new folders.
bool makeFolders(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    std::string partial;
    size_t pos = 0;
    // Each round looks for the next slash and makes the path up to it: "/home/a/b" gives "/home",
    // "/home/a" and, once no slash is left, the whole path. Starting at position 1 steps over the
    // leading slash.
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty()) {
            continue;
        }
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    // mkdir reports EEXIST for a plain file of that name too, so only this stat shows that the
    // path really ends in a folder.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Reads "dword:" in either letter case followed by one to eight hex digits, with no blanks
// allowed. The value is written only on success, so a failed parse leaves the caller's number as
// it was.
bool parseDword(std::string_view text, uint32_t* value) {
    constexpr std::string_view kPrefix = "dword:";
    if (text.size() <= kPrefix.size() || text.size() > kPrefix.size() + 8) {
        return false;
    }
    for (size_t i = 0; i < kPrefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != kPrefix[i]) {
            return false;
        }
    }
    uint32_t result = 0;
    for (char c : text.substr(kPrefix.size())) {
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        } else {
            return false;
        }
        // Each digit shifts the earlier ones up by four bits: 00000416 goes through 4 and 0x41 to
        // 0x416, which is 1046. Eight digits fill the 32 bits exactly, so the length limit above
        // keeps the shift from losing any.
        result = (result << 4) | digit;
    }
    *value = result;
    return true;
}

// Takes any HOME that is not empty. It shares its name and signature with a function declared in
// platform/ProcessPaths.h, so including that header here would make the call below ambiguous.
std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return home;
    }
    struct passwd pw {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
        return found->pw_dir;
    }
    return "/";
}

std::string registryFolder(const std::string& configHome) {
    return configHome + "/" + kRegistryKeyName;
}

std::string frameworkFolder(const std::string& configHome) {
    return configHome + "/" + kCompanyKeyName;
}

}  // namespace

SettingsStore::SettingsStore(std::string configHome, std::string applicationTitle)
    : configHome_(std::move(configHome)), applicationTitle_(std::move(applicationTitle)) {
    // The paths are joined with a "/" of their own, so trailing ones are dropped here. A lone "/"
    // stays, since removing it would leave an empty path.
    while (configHome_.size() > 1 && configHome_.back() == '/') {
        configHome_.pop_back();
    }
    // The title becomes a file name.
    for (char& c : applicationTitle_) {
        // A slash would turn part of the title into a subfolder that no write creates: "A/B" is
        // therefore kept as "A_B.ini".
        if (c == '/') {
            c = '_';
        }
    }
}

std::string SettingsStore::defaultConfigHome() {
    // The XDG base-directory rules ignore a relative path.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    return homeFolder() + "/.config";
}

bool SettingsStore::openRegistryKey() {
    const std::string folder = registryFolder(configHome_);
    // The second access test is needed because makeFolders only makes sure that a folder is there,
    // not that it can be read and written.
    const bool open =
        isAccessibleFolder(folder) || (makeFolders(folder) && isAccessibleFolder(folder));
    // The flag follows the latest attempt, so a later call that fails closes a key that was open
    // before.
    registryOpen_.store(open);
    return open;
}

std::string SettingsStore::registryFilePath() const {
    return registryFolder(configHome_) + "/registry.ini";
}

DwordValue SettingsStore::readDword(std::string_view name) const {
    DwordValue result;
    if (!registryKeyOpen()) {
        return result;
    }
    const auto text = IniFile(registryFilePath(), kRegistryFile).lookup(kRegistrySection, name);
    if (!text) {
        return result;
    }
    // Text that does not parse gives NotDword with the value still 0, so callers must look at the
    // status: a stored "dword:00000000" has the same value.
    result.status = parseDword(*text, &result.value) ? DwordStatus::Value : DwordStatus::NotDword;
    return result;
}

bool SettingsStore::writeDword(std::string_view name, uint32_t value) const {
    if (!registryKeyOpen()) {
        return false;
    }
    char text[32];
    // Zero-padding gives eight digits for each value, the most parseDword accepts, so what is
    // written reads back unchanged: 1046 becomes "dword:00000416". With its final zero the text
    // takes 15 of the 32 characters.
    std::snprintf(text, sizeof text, "dword:%08x", static_cast<unsigned>(value));
    return IniFile(registryFilePath(), kRegistryFile).writeString(kRegistrySection, name, text);
}

std::string SettingsStore::frameworkFilePath() const {
    return frameworkFolder(configHome_) + "/" + applicationTitle_ + ".ini";
}

std::string SettingsStore::getProfileString(std::string_view section, std::string_view entry,
                                            std::string_view defaultValue) const {
    return IniFile(frameworkFilePath())
        .getString(section, entry, defaultValue, kFrameworkBufferSize);
}

bool SettingsStore::writeProfileString(std::string_view section, std::string_view entry,
                                       std::string_view value) const {
    // openRegistryKey makes only the registry folder, so each profile write sees to the company
    // folder itself and gives up if it cannot be made.
    if (!makeFolders(frameworkFolder(configHome_))) {
        return false;
    }
    return IniFile(frameworkFilePath()).writeString(section, entry, value);
}

bool SettingsStore::writeProfileStrings(
    std::string_view section,
    const std::vector<std::pair<std::string, std::string>>& entries) const {
    if (!makeFolders(frameworkFolder(configHome_))) {
        return false;
    }
    return IniFile(frameworkFilePath()).writeStrings(section, entries);
}

// Unlike the writes this creates no folder, since an entry to delete can exist only where the
// folder already does.
bool SettingsStore::deleteProfileEntry(std::string_view section, std::string_view entry) const {
    return IniFile(frameworkFilePath()).deleteKey(section, entry);
}

int SettingsStore::getProfileInt(std::string_view section, std::string_view entry,
                                 int defaultValue) const {
    return IniFile(frameworkFilePath()).getInt(section, entry, defaultValue);
}

bool SettingsStore::writeProfileInt(std::string_view section, std::string_view entry,
                                    int value) const {
    // Goes through writeProfileString and so gets its folder creation too; -5 is stored as the
    // text "-5".
    return writeProfileString(section, entry, std::to_string(value));
}

}  // namespace qm::platform
