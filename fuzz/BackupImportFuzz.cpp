// Feeds the bytes as a JSON backup to the importer against an emulated keyboard
// of model A with its per-user files in a temporary folder. Checks: a backup
// that is refused (by the reader or against the keyboard) leaves the keyboard's
// memories and the per-user files exactly as they were; one that is accepted is
// written, and exporting then gives the bytes of what the plan said the keyboard
// would hold; and what the reader accepts writes back to text that reads as the
// same document.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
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

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Bench {
    Bench() : keyboard(bus.addKeyboard(sim::Variant::A)), link(bus) {
        keyboard->setReportDelay(std::chrono::microseconds(0));
        // In memory where the system offers it: each accepted input saves the
        // per-user files, and a disk's flushes would set the pace.
        files.folder = folder.path();
        files.profileFile = files.folder + "/$Profile0";
        files.settingsFile = files.folder + "/wskb.ini";
        QM_FUZZ_CHECK(device::connectKeyboardOnce(link, prompt, noTexts()));
    }

    std::vector<std::vector<uint8_t>> state() const {
        std::vector<std::vector<uint8_t>> s;
        const sim::KeyboardFirmware firmware = keyboard->firmware();
        for (sim::Memory m : {sim::Memory::Info, sim::Memory::Params, sim::Memory::Keymaps,
                              sim::Memory::Macros, sim::Memory::KeyColours}) {
            s.push_back(firmware.memory(m));
        }
        for (const std::string& path :
             {files.profileFile, files.colourFile(0), files.colourFile(1), files.colourFile(2)}) {
            const std::string bytes = slurp(path);
            s.emplace_back(bytes.begin(), bytes.end());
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
