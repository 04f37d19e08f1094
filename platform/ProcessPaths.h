// Where this process and its user keep things: the folder of the running
// executable, the run-time data folder beside it, and the XDG folders of the
// user. Folders are returned with a trailing '/'.
#pragma once

#include <sys/types.h>
#include <string>

namespace qm::platform {

// Full path of the running executable (/proc/self/exe); empty if unreadable.
std::string executablePath();

// Folder part of a path, with trailing '/': "/usr/bin/quillmap" -> "/usr/bin/".
std::string folderOf(const std::string& path);
// Name part of a path: "/usr/bin/quillmap" -> "quillmap".
std::string fileNameOf(const std::string& path);

// The folder holding Skins/, Help/ and the language file: the executable's
// folder itself, or, when that has no Skins/ folder, ../share/quillmap/ beside
// it (the installed layout).
std::string dataFolderFor(const std::string& executableFolder);

// $XDG_DATA_HOME, else ~/.local/share; $XDG_CONFIG_HOME, else ~/.config.
// Relative values are ignored, as the XDG rules ask.
std::string xdgDataHome();
std::string xdgConfigHome();
// The user's home folder: $HOME, else the password database; "/" if neither.
std::string homeFolder();

struct RuntimeFolder {
    bool ok = false;
    std::string path;     // with trailing '/', only when ok
    std::string message;  // why it is unusable, or a warning about a fallback
};

// The private per-user folder for the lock and the sockets: $XDG_RUNTIME_DIR when
// it is an absolute path to a folder of ours that nobody else may enter, else
// /tmp/quillmap-<uid> (see privateFolderIn).
RuntimeFolder runtimeFolder();

// base + "quillmap-<uid>": created with mode 0700 if missing. An existing entry
// is used only if it is a real folder (not a link) owned by uid with mode
// exactly 0700; anything else is refused, since another user could have put it
// there to read or replace our sockets.
RuntimeFolder privateFolderIn(const std::string& base, uid_t uid);

// True if path is a folder (not a link) owned by uid that group and others
// cannot enter.
bool isPrivateFolder(const std::string& path, uid_t uid);

}  // namespace qm::platform
