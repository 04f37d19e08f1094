// Where every file of the program lives. The program-wide paths come from the
// path of the running executable; the run-time data (skins, help, language
// file, firmware packages) lies in the data folder, which is the program
// folder itself or, in the installed layout, ../share/quillmap/ beside it.
// The per-user paths come from the XDG data folder. Folders that end in '/' are
// used with a plain file name appended; the per-user folder has no trailing '/'
// and its files are formed as folder + "/" + name.
#pragma once

#include <string>

namespace qm::app {

inline constexpr const char* kProductFolderName = "Vantorex M88-RGB Keyboard";
inline constexpr const char* kCompanionFileName = "KbDaemon";
inline constexpr const char* kUserSettingsFileName = "wskb.ini";
inline constexpr const char* kColourFilePrefix = "UserDengColor_";
inline constexpr const char* kColourFileExtension = ".userd";
// The per-user profile file is "$Profile%d" of 0, with no extension; backups
// the user makes carry kProfileExtension.
inline constexpr const char* kUserProfileFileName = "$Profile0";
inline constexpr const char* kProfileExtension = "qmp";

struct AppPaths {
    std::string programFolder;         // folder of the executable, with '/'
    std::string programFileName;       // name of the executable, for the running-copy search
    std::string dataFolder;            // Skins/, Help/ and the language file, with '/'
    std::string helpFolder;            // data folder + "Help/"
    std::string skinFolder;            // data folder + "Skins/"
    std::string mainSkinFile;          // Skins/Main.ini
    std::string profileSkinFile;       // Skins/Profile.ini
    std::string updateSkinFile;        // Skins/UpdateDlg.ini
    std::string compositeSkinFile;     // Skins/Composite.ini
    std::string autoSwitchSkinFile;    // Skins/AutoSwitch.ini
    std::string colourTemplatePrefix;  // Skins/UserDengColor_
    std::string packageFolder;         // data folder + "Package", no '/'
    std::string companionProgram;      // program folder + "KbDaemon"

    // The template of the per-user colour files: prefix + "3" + ".userd".
    std::string colourTemplateFile() const;
    // Help/index.html.
    std::string helpPage() const;
};

// programPath is the full path of the executable (platform::executablePath()).
AppPaths computeAppPaths(const std::string& programPath);

struct UserPaths {
    std::string userFolder;    // <data home>/Vantorex M88-RGB Keyboard, no '/'
    std::string settingsFile;  // user folder + "/wskb.ini"
    std::string colourPrefix;  // user folder + "/UserDengColor_"
    std::string profileFile;   // user folder + "/$Profile0"
    // Edits not applied when the program was ended without a question (a
    // signal, --kill, logout); the next start offers them again.
    std::string unappliedEditsFile;  // profile file + ".unapplied"

    // colorPrefix + profile + ".userd".
    std::string colourFile(int profile) const;
};

// dataHome is the XDG data folder (platform::xdgDataHome()).
UserPaths computeUserPaths(const std::string& dataHome);

struct UserFolderSetup {
    bool existed = false;       // the folder was there: nothing was done
    bool created = false;       // the folder was made now
    int colourFilesCopied = 0;  // 0..3 per-user colour files seeded from the template
};

// Makes sure the per-user folder exists. Only when it has to be created (with
// its missing parents, mode 0700) are the colour files of profiles 0, 1 and 2
// seeded as byte-for-byte copies of the template; each copy appears whole or
// not at all. A missing template leaves the new folder empty; later reads
// fall back to their defaults.
UserFolderSetup prepareUserFolder(const AppPaths& app, const UserPaths& user);

}  // namespace qm::app
