/*
 * Builds the path strings and creates the per-user folder the first time it is needed. The two
 * compute functions only fill in structs, each later path being joined onto an earlier one.
 * prepareUserFolder needs both results: it reads the template named by AppPaths and writes the
 * copies to the names given by UserPaths.
 */
#include "app/AppPaths.h"

#include "lighting/UserLighting.h"
#include "platform/AtomicFile.h"
#include "platform/FileProblems.h"
#include "platform/ProcessPaths.h"
#include "platform/RegularFile.h"

#include <sys/stat.h>
#include <cerrno>

namespace qm::app {

namespace {

// stat follows symbolic links, so a link to a folder counts as one; a failed stat counts as no
// folder.
bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p with 0700 for every folder it makes, as the XDG rules ask.
bool makeFolders(const std::string& path) {
    // Ends the recursion: an existing folder is success, an empty path is failure.
    if (path.empty() || isFolder(path)) {
        return !path.empty();
    }
    // Trailing slashes are skipped before the parent is looked for: "/a/b/" gives the parent "/a".
    // A slash at position 0 means the parent is the root, which is not made.
    size_t slash = path.find_last_not_of('/');
    slash = slash == std::string::npos ? std::string::npos : path.rfind('/', slash);
    if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash))) {
        return false;
    }
    // EEXIST is still success when the path is a folder by now, as when another process made it
    // after the check above.
    return ::mkdir(path.c_str(), 0700) == 0 || (errno == EEXIST && isFolder(path));
}

}  // namespace

std::string AppPaths::colourTemplateFile() const {
    return colourTemplatePrefix + "3" + kColourFileExtension;
}

std::string AppPaths::helpPage() const {
    return helpFolder + "index.html";
}

AppPaths computeAppPaths(const std::string& programPath) {
    AppPaths paths;
    // The order matters: the data folder is derived from the program folder, and the skin files
    // from the data folder.
    paths.programFolder = platform::folderOf(programPath);
    paths.programFileName = platform::fileNameOf(programPath);
    paths.dataFolder = platform::dataFolderFor(paths.programFolder);
    paths.helpFolder = paths.dataFolder + "Help/";
    paths.skinFolder = paths.dataFolder + "Skins/";
    paths.mainSkinFile = paths.skinFolder + "Main.ini";
    paths.profileSkinFile = paths.skinFolder + "Profile.ini";
    paths.updateSkinFile = paths.skinFolder + "UpdateDlg.ini";
    paths.compositeSkinFile = paths.skinFolder + "Composite.ini";
    paths.autoSwitchSkinFile = paths.skinFolder + "AutoSwitch.ini";
    paths.colourTemplatePrefix = paths.skinFolder + kColourFilePrefix;
    paths.packageFolder = paths.dataFolder + "Package";
    paths.companionProgram = paths.programFolder + kCompanionFileName;
    return paths;
}

std::string UserPaths::colourFile(int profile) const {
    return colourPrefix + std::to_string(profile) + kColourFileExtension;
}

UserPaths computeUserPaths(const std::string& dataHome) {
    UserPaths paths;
    std::string home = dataHome;
    // "/x" and "/x/" give the same user folder. An empty data home gets no slash, which would turn
    // the result into a path under the root.
    if (!home.empty() && home.back() != '/') {
        home += '/';
    }
    paths.userFolder = home + kProductFolderName;
    paths.settingsFile = paths.userFolder + "/" + kUserSettingsFileName;
    paths.colourPrefix = paths.userFolder + "/" + kColourFilePrefix;
    paths.profileFile = paths.userFolder + "/" + kUserProfileFileName;
    paths.unappliedEditsFile = paths.profileFile + ".unapplied";
    return paths;
}

UserFolderSetup prepareUserFolder(const AppPaths& app, const UserPaths& user) {
    UserFolderSetup setup;
    struct stat st {};
    if (::stat(user.userFolder.c_str(), &st) == 0) {
        // Something of that name is there; a file in the way is not replaced.
        setup.existed = true;
        return setup;
    }
    if (!makeFolders(user.userFolder)) {
        return setup;
    }
    // Set before the seeding, so it stays true when the template cannot be read or a copy fails.
    setup.created = true;
    std::string bytes;
    const platform::FileReadResult read =
        platform::readRegularFile(app.colourTemplateFile(), lighting::kUserFileLimit, &bytes);
    if (!read.ok()) {
        // A missing template is passed over silently; other read failures are reported.
        if (!read.missing()) {
            platform::reportFileProblem(read.describe(app.colourTemplateFile()) +
                                        "; the per-key colours start from their defaults");
        }
        return setup;
    }
    // A failed copy is reported and the loop goes on, so colourFilesCopied can end at 2 with one
    // report.
    for (int profile = 0; profile < 3; ++profile) {
        const platform::AtomicWriteResult written = platform::replaceFileAtomically(
            user.colourFile(profile), bytes, platform::LinkRule::NeverFollow);
        if (written) {
            ++setup.colourFilesCopied;
        } else {
            platform::reportFileProblem(written.describe(user.colourFile(profile)) +
                                        " (the per-key colours were not set up)");
        }
    }
    return setup;
}

}  // namespace qm::app
