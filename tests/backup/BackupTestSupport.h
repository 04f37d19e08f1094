// One emulated keyboard of a model with its per-user files in a temporary
// folder, and the backup's export and import run against it as the programs
// run them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backup/BackupFormat.h"
#include "backup/BackupImport.h"
#include "backup/KeyboardSnapshot.h"
#include "config/ConfigTestSupport.h"
#include "device/KeyboardArrival.h"
#include "protocol/KeyboardLink.h"
#include "sim/SimBackend.h"

namespace qm::backup_test {

using namespace qm::backup;

using config_test::Bytes;

class BackupKeyboard {
  public:
    explicit BackupKeyboard(sim::Variant variant) : keyboard(bus.addKeyboard(variant)), link(bus) {
        keyboard->setReportDelay(std::chrono::microseconds(0));
        files.folder = folder.path().string();
        files.profileFile = folder.file("$Profile0");
        files.settingsFile = folder.file("wskb.ini");
        connected = device::connectKeyboardOnce(link, prompt, config_test::fakeLanguage());
    }

    std::vector<uint8_t> memory(sim::Memory which) const {
        return keyboard->firmware().memory(which);
    }
    // Every memory the host can change, and the per-user files.
    struct State {
        std::vector<std::vector<uint8_t>> memories;
        std::vector<Bytes> files;
        friend bool operator==(const State&, const State&) = default;
    };
    State state() const {
        State s;
        for (sim::Memory m : {sim::Memory::Info, sim::Memory::Params, sim::Memory::Keymaps,
                              sim::Memory::Macros, sim::Memory::KeyColours}) {
            s.memories.push_back(memory(m));
        }
        s.files.push_back(config_test::readFile(files.profileFile));
        for (int p = 0; p < 3; ++p) {
            s.files.push_back(config_test::readFile(files.colourFile(p)));
        }
        return s;
    }

    // The export as quillmap-cli writes it; empty when it failed.
    std::string exportText() {
        SnapshotResult r = takeSnapshot(link, files, prompt, config_test::fakeLanguage());
        EXPECT_TRUE(r.snapshot) << r.problem;
        return r.snapshot ? writeBackup(r.snapshot->document) : std::string();
    }

    // Reads, plans and (unless dryRun) applies a backup text. The plan, or
    // nothing with the problem in *problem.
    std::optional<ImportPlan> importText(const std::string& text, bool dryRun = false,
                                         std::string* problem = nullptr) {
        ReadResult read = readBackup(text);
        if (!read.document) {
            if (problem) {
                *problem = read.problem.describe();
            }
            return std::nullopt;
        }
        SnapshotResult now = takeSnapshot(link, files, prompt, config_test::fakeLanguage());
        EXPECT_TRUE(now.snapshot) << now.problem;
        PlanResult plan = planImport(*read.document, *now.snapshot, link);
        if (!plan.plan) {
            if (problem) {
                *problem = plan.problem.describe();
            }
            return std::nullopt;
        }
        if (!dryRun) {
            std::string failed = applyImport(*plan.plan, *now.snapshot, link, files, prompt,
                                             config_test::fakeLanguage());
            EXPECT_EQ(failed, "");
        }
        return plan.plan;
    }

    config_test::TempFolder folder;
    sim::SimBackend bus;
    std::shared_ptr<sim::SimKeyboard> keyboard;
    protocol::KeyboardLink link;
    config_test::RecordingPrompt prompt;
    UserFiles files;
    bool connected = false;
};

}  // namespace qm::backup_test
