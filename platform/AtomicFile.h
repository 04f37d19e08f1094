// Replacing a file so that a reader or a crash sees either the old content or
// the new one, never a mix: settings and profile files must survive a power cut
// in the middle of a save.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qm::platform {

// The steps of an atomic replacement, in the order they run.
enum class AtomicWriteStep {
    CreateTemp,  // create the temporary file beside the target
    Write,       // write all bytes to it
    Sync,        // fsync it
    Close,       // close it (NFS reports late write errors here)
    Rename,      // rename it over the target
    SyncFolder,  // fsync the folder so the rename itself is durable
};

// Writes `bytes` to a temporary file in the folder of `path`, syncs it and
// renames it over `path`, then syncs the folder. An existing target keeps its
// permission bits; a symbolic link is followed, so the file it points to is
// replaced and the link stays. On failure the temporary file is removed, the
// old file is untouched, false is returned and *error (when given) holds the
// errno of the failed step.
//
// A failure to sync the folder after the rename still returns true: the new
// content is already in place and visible, and reporting a failure would make
// the caller believe the old content is still there.
bool writeFileAtomically(const std::string& path, std::string_view bytes, int* error = nullptr);

// Test seam: when set, the hook runs before each step and a non-zero return is
// taken as that step failing with this errno. Process-wide; pass an empty
// function to remove it.
using AtomicWriteFaultHook = std::function<int(AtomicWriteStep)>;
void setAtomicWriteFaultHook(AtomicWriteFaultHook hook);

}  // namespace qm::platform
