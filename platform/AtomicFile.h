// Replacing a file so that a reader or a crash sees either the old content or
// the new one, never a mix: settings and profile files must survive a power cut
// in the middle of a save.
//
// Symbolic links. Nothing opens the target through a link (the new file is
// renamed over it), so the kernel's own guard for shared folders
// (fs.protected_symlinks) never gets a say; the same rule is applied here:
// - LinkRule::Protected follows a link only where the kernel would: in a
//   sticky, world-writable folder such as /tmp, a link is followed only when
//   its owner is the user running the program or the folder's owner. Any
//   other link there is refused: another user could have planted it to make
//   the save replace one of the victim's files. For paths the user chose.
// - LinkRule::NeverFollow replaces a link at the path itself by the new file.
//   For the program's own files in the per-user folder, where a link can only
//   be a mistake or a trap.
//
// Temporary files are named ".NAME.XXXXXX" beside the target and hold a lock
// while they exist. A save that was killed leaves its temporary behind; the
// next save of the same file removes such leftovers (same name pattern, owned
// by this user, older than the save in progress, not locked by a save that is
// still running).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qm::platform {

enum class LinkRule { Protected, NeverFollow };

// The steps of an atomic replacement, in the order they run.
enum class AtomicWriteStep {
    CreateTemp,  // create the temporary file beside the target
    Write,       // write all bytes to it
    Sync,        // fsync it
    Close,       // close it (NFS reports late write errors here)
    Rename,      // rename it over the target
    SyncFolder,  // fsync the folder so the rename itself is durable
};

struct AtomicWriteResult {
    bool ok = false;
    int error = 0;        // errno of the failed step (EACCES for a refused link)
    std::string refusal;  // why a link was not followed; empty otherwise

    explicit operator bool() const { return ok; }
    // "PATH: No space left on device", or the refusal in words.
    std::string describe(const std::string& path) const;
};

// Writes `bytes` to a temporary file in the folder of the file meant, syncs it
// and renames it over that file, then syncs the folder. An existing target
// keeps its permission bits. On failure the temporary file is removed and the
// old file is untouched.
//
// A failure to sync the folder after the rename still succeeds: the new
// content is already in place and visible, and reporting a failure would make
// the caller believe the old content is still there.
AtomicWriteResult replaceFileAtomically(const std::string& path, std::string_view bytes,
                                        LinkRule links);

// The same with the result as a bool and the errno in *error (when given).
bool writeFileAtomically(const std::string& path, std::string_view bytes, int* error = nullptr,
                         LinkRule links = LinkRule::Protected);

// The file a save to path would replace under the rule: path itself, or where
// its links lead. Empty, with *refusal (when given) saying why, when a link
// may not be followed or the links go round in circles.
std::string saveTargetOf(const std::string& path, LinkRule links, std::string* refusal = nullptr);

// Test seam: when set, the hook runs before each step and a non-zero return is
// taken as that step failing with this errno. Process-wide; pass an empty
// function to remove it.
using AtomicWriteFaultHook = std::function<int(AtomicWriteStep)>;
void setAtomicWriteFaultHook(AtomicWriteFaultHook hook);

}  // namespace qm::platform
