// Feeds the bytes as a JSON backup to the importer against an emulated keyboard
// of model A with its per-user files in a temporary folder. Checks: a backup
// that is refused (by the reader or against the keyboard) leaves the keyboard's
// memories as they were and the per-user files unwritten; one that is accepted is
// written, and exporting then gives the bytes of what the plan said the keyboard
// would hold; and what the reader accepts writes back to text that reads as the
// same document.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "backup/BackupFormat.h"
#include "backup/BackupImport.h"
#include "backup/KeyboardSnapshot.h"
#include "device/KeyboardArrival.h"
#include "sim/SimBackend.h"

using namespace qm;

namespace {

platform::TextLookup noTexts() {
    return [](std::string_view key) { return std::string(key); };
}

// Which version of a file is there: any write, even of the same bytes, gives
// another (the saves replace the file by a rename, which makes a new inode).
struct FileVersion {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
    bool operator==(const FileVersion&) const = default;
};

FileVersion versionOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return {};
    }
    const auto ns = [](const timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; };
    return {true, st.st_dev, st.st_ino, st.st_size, ns(st.st_mtim), ns(st.st_ctim)};
}

struct Bench {
    Bench() : keyboard(bus.addKeyboard(sim::Variant::A)), link(bus) {
        // The emulated keyboard answers and stores at once: no waiting for the
        // answer, nor before CMD_END for its memory to be written.
        keyboard->setReportDelay(std::chrono::microseconds(0));
        link.setEndPause(std::chrono::milliseconds(0));
        // In memory where the system offers it: each accepted input saves the
        // per-user files, and each snapshot its read-back into a temporary
        // folder; a disk's flushes would set the pace.
        ::setenv("TMPDIR", folder.path().c_str(), 1);
        files.folder = folder.path();
        files.profileFile = files.folder + "/$Profile0";
        files.settingsFile = files.folder + "/wskb.ini";
        QM_FUZZ_CHECK(device::connectKeyboardOnce(link, prompt, noTexts()));
    }

    // What an import may change: the keyboard's memories and the per-user
    // files, which a refused one must not even write again.
    struct State {
        std::vector<std::vector<uint8_t>> memories;
        std::vector<FileVersion> files;
        bool operator==(const State&) const = default;
    };

    State state() const {
        State s;
        const sim::KeyboardFirmware firmware = keyboard->firmware();
        for (sim::Memory m : {sim::Memory::Info, sim::Memory::Params, sim::Memory::Keymaps,
                              sim::Memory::Macros, sim::Memory::KeyColours}) {
            s.memories.push_back(firmware.memory(m));
        }
        for (const std::string& path :
             {files.profileFile, files.colourFile(0), files.colourFile(1), files.colourFile(2)}) {
            s.files.push_back(versionOf(path));
        }
        return s;
    }

    fuzz::TempFolder folder;
    sim::SimBackend bus;
    std::shared_ptr<sim::SimKeyboard> keyboard;
    protocol::KeyboardLink link;
    fuzz::SilentPrompt prompt;
    backup::UserFiles files;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Bench bench;
    // The log of frames would grow with every input of the run.
    bench.keyboard->clearLog();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto before = bench.state();

    const backup::ReadResult read = backup::readBackup(text);
    if (!read.document) {
        QM_FUZZ_CHECK(!read.problem.place.empty() && !read.problem.reason.empty());
        QM_FUZZ_CHECK(bench.state() == before);
        return 0;
    }
    // The writer's text reads as the same document, and writes the same again.
    const std::string written = backup::writeBackup(*read.document);
    const backup::ReadResult again = backup::readBackup(written);
    QM_FUZZ_CHECK(again.document && *again.document == *read.document);
    QM_FUZZ_CHECK(backup::writeBackup(*again.document) == written);

    const backup::SnapshotResult now =
        backup::takeSnapshot(bench.link, bench.files, bench.prompt, noTexts());
    QM_FUZZ_CHECK(now.snapshot);
    const backup::PlanResult plan = backup::planImport(*read.document, *now.snapshot, bench.link);
    if (!plan.plan) {
        QM_FUZZ_CHECK(plan.problem.place == "/macros");
        QM_FUZZ_CHECK(bench.state() == before);
        return 0;
    }
    QM_FUZZ_CHECK(backup::applyImport(*plan.plan, *now.snapshot, bench.link, bench.files,
                                      bench.prompt, noTexts())
                      .empty());
    const backup::SnapshotResult after =
        backup::takeSnapshot(bench.link, bench.files, bench.prompt, noTexts());
    QM_FUZZ_CHECK(after.snapshot);
    QM_FUZZ_CHECK(backup::writeBackup(after.snapshot->document) ==
                  backup::writeBackup(plan.plan->result));
    return 0;
}
