// The two settings stores of the Windows build, kept in INI files under the
// XDG configuration folder:
//  - the application's registry key ("Software\Vantorex M88-RGB Keyboard"):
//    <config>/Vantorex M88-RGB Keyboard/registry.ini, section [Settings],
//    typed values such as dwLanguageId=dword:00000416, so that a value which
//    exists but is not a DWORD can be told from a missing one;
//  - the framework settings under the company key "Quillmap_Norvane":
//    <config>/Quillmap_Norvane/<application title>.ini, one INI section per
//    settings section (for example [PROFILES]).
// Thread-safe: every call reads or replaces the file through IniFile.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm::platform {

inline constexpr const char* kRegistryKeyName = "Vantorex M88-RGB Keyboard";
inline constexpr const char* kRegistrySection = "Settings";
inline constexpr const char* kCompanyKeyName = "Quillmap_Norvane";
// Without string resources the title is fixed here.
inline constexpr const char* kApplicationTitle = "Vantorex M42RGB Mechanical Keyboard";

enum class DwordStatus { Missing, NotDword, Value };

struct DwordValue {
    DwordStatus status = DwordStatus::Missing;
    uint32_t value = 0;  // meaningful only with DwordStatus::Value
};

class SettingsStore {
  public:
    // configHome is the folder XDG_CONFIG_HOME names; tests pass a temporary
    // folder, the programs defaultConfigHome().
    explicit SettingsStore(std::string configHome,
                           std::string applicationTitle = kApplicationTitle);

    // $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
    static std::string defaultConfigHome();

    // Opens the registry key: its folder must exist and be readable and
    // writable; when it does not exist it is created (mode 0700, parents as
    // needed). Returns whether the key is open. When both fail the key stays
    // unopened: reads find nothing and writes fail, and everything else goes
    // on working.
    bool openRegistryKey();
    bool registryKeyOpen() const { return registryOpen_.load(); }
    std::string registryFilePath() const;

    DwordValue readDword(std::string_view name) const;
    // Written as "dword:" and eight lower-case hex digits.
    bool writeDword(std::string_view name, uint32_t value) const;

    // Framework settings, like the MFC profile functions on an INI file:
    // strings as written, integers as decimal text. Writes create the
    // company folder when it is missing.
    std::string frameworkFilePath() const;
    std::string getProfileString(std::string_view section, std::string_view entry,
                                 std::string_view defaultValue = "") const;
    bool writeProfileString(std::string_view section, std::string_view entry,
                            std::string_view value) const;
    int getProfileInt(std::string_view section, std::string_view entry, int defaultValue) const;
    bool writeProfileInt(std::string_view section, std::string_view entry, int value) const;
    // Several entries of one section in one replacement of the file, so a
    // reader never sees half of a change that belongs together.
    bool writeProfileStrings(std::string_view section,
                             const std::vector<std::pair<std::string, std::string>>& entries) const;
    // Removes one entry; removing what is not there succeeds.
    bool deleteProfileEntry(std::string_view section, std::string_view entry) const;

  private:
    std::string configHome_;
    std::string applicationTitle_;
    std::atomic<bool> registryOpen_{false};
};

}  // namespace qm::platform
