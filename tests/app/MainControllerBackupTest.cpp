// The complete backup from the main window's controller, on the emulated
// keyboard: export says where it went or why not; import checks the whole file
// first, says what changes and what this keyboard cannot take, asks, keeps an
// automatic backup of what was there, then writes everything; a refusal, a No
// or an automatic backup that cannot be saved changes nothing, byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "backup/AutomaticBackups.h"
#include "backup/BackupFormat.h"
#include "config/ProfileFile.h"
#include "platform/TextFormat.h"
#include "tests/app/MainControllerFixture.h"

namespace qm::app {
namespace {

using testing::MainControllerTest;

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class ControllerBackup : public MainControllerTest {
  protected:
    // Every memory the host can change.
    std::vector<std::vector<uint8_t>> memories() const {
        std::vector<std::vector<uint8_t>> all;
        for (sim::Memory m : {sim::Memory::Info, sim::Memory::Params, sim::Memory::Keymaps,
                              sim::Memory::Macros, sim::Memory::KeyColours}) {
            all.push_back(keyboard_->firmware().memory(m));
        }
        return all;
    }
    std::string backupsFolder() const { return context_->userPaths.userFolder + "/backups"; }
    std::vector<std::string> automaticBackups() const {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& e : std::filesystem::directory_iterator(backupsFolder(), ignored)) {
            names.push_back(e.path().string());
        }
        return names;
    }
    std::string newestBackup() const {
        return backup::AutomaticBackups(backupsFolder()).newest().value_or("");
    }
    std::string with(const char* key, const std::string& value) const {
        return platform::formatWithText(text(key), value);
    }
    // Exports the keyboard as it is now; the file's text.
    std::string exportNow(const std::string& name) {
        const std::string path = folder_.path() + "/" + name;
        controller_->exportEverything(path);
        EXPECT_EQ(prompt_.seen().back(), "message " + with("EXPORT_DONE", path));
        return readText(path);
    }
    // The exported document with CapsLock disabled and lighting mode 3 in profile 1.
    backup::BackupDocument changed(const std::string& exported, char variant = 'A') {
        backup::ReadResult read = backup::readBackup(exported);
        EXPECT_TRUE(read.document) << read.problem.describe();
        backup::BackupDocument d = *read.document;
        d.variant = variant;
        d.profiles[0].keys.push_back({0x03A, {backup::Assignment::Kind::Disabled, 0, "", 0}});
        d.profiles[0].lighting.mode = 3;
        // As a file holds it: keys in the catalogue's order.
        return *backup::readBackup(backup::writeBackup(d)).document;
    }
};

TEST_F(ControllerBackup, ImportAsksKeepsWhatWasThereThenWritesWhatExportGivesBack) {
    startWithKeyboard();
    const std::string before = exportNow("before.json");
    const std::string wanted = backup::writeBackup(changed(before));
    ASSERT_NE(wanted, before);
    const std::string path = folder_.path() + "/wanted.json";
    writeText(path, wanted);
    const auto untouched = memories();

    // No: nothing is written, nothing is saved.
    prompt_.answer = false;
    controller_->importEverything(path);
    const std::string asked = prompt_.seen().back();
    EXPECT_EQ(asked.rfind("ask " + with("IMPORT_ASK", path), 0), 0u) << asked;
    EXPECT_NE(asked.find(text("IMPORT_CHANGES")), std::string::npos) << asked;
    EXPECT_NE(asked.find("profile 1: key CapsLock: default -> disabled"), std::string::npos)
        << asked;
    EXPECT_EQ(memories(), untouched);
    EXPECT_TRUE(automaticBackups().empty());

    // Yes: what was there is saved first, then the keyboard holds the file.
    prompt_.answer = true;
    controller_->importEverything(path);
    const std::vector<std::string> saved = automaticBackups();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(readText(saved[0]), before);
    EXPECT_EQ(prompt_.seen().back(), "message " + with("IMPORT_DONE", path) + "\n\n" +
                                         with("AUTO_BACKUP_SAVED", saved[0]));
    EXPECT_NE(memories(), untouched);
    EXPECT_EQ(exportNow("after.json"), wanted);

    // The same file again: nothing to change, nothing asked or saved.
    const size_t seen = prompt_.seen().size();
    controller_->importEverything(path);
    ASSERT_EQ(prompt_.seen().size(), seen + 1);
    EXPECT_EQ(prompt_.seen().back(), "message " + with("IMPORT_NOTHING_TO_CHANGE", path));
    EXPECT_EQ(automaticBackups().size(), 1u);
}

TEST_F(ControllerBackup, RefusedFilesAndAnUnsavableStateChangeNothing) {
    startWithKeyboard();
    const std::string exported = exportNow("good.json");
    std::string unknownKey = backup::writeBackup(changed(exported));
    const size_t caps = unknownKey.find("\"CapsLock\"");
    ASSERT_NE(caps, std::string::npos);
    unknownKey.replace(caps, 10, "\"NoSuchKey\"");
    struct Case {
        const char* what;
        std::string text;  // empty: no file at all
        std::string said;  // part of the message
    };
    const Case cases[] = {
        {"not JSON", "{\"format\": ", "line 1, column"},
        {"an unknown key", unknownKey, "NoSuchKey"},
        {"no file", "", "no such file"},
    };
    prompt_.answer = true;
    const auto untouched = memories();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder_.path() + "/" + c.what + ".json";
        if (!c.text.empty()) {
            writeText(path, c.text);
        }
        const size_t seen = prompt_.seen().size();
        controller_->importEverything(path);
        ASSERT_EQ(prompt_.seen().size(), seen + 1);
        const std::string said = prompt_.seen().back();
        EXPECT_EQ(said.rfind("message " + with("IMPORT_REFUSED", path + ": "), 0), 0u) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(memories(), untouched);
        EXPECT_TRUE(automaticBackups().empty());
    }

    // A valid file, but the current state cannot be kept first: a file stands
    // where the backups' folder would be.
    const std::string wanted = folder_.path() + "/wanted.json";
    writeText(wanted, backup::writeBackup(changed(exported)));
    writeText(backupsFolder(), "in the way");
    controller_->importEverything(wanted);
    const std::string said = prompt_.seen().back();
    EXPECT_EQ(said.rfind("message " + with("AUTO_BACKUP_FAILED", "").substr(0, 20), 0), 0u) << said;
    EXPECT_EQ(memories(), untouched);
}

TEST_F(ControllerBackup, ExportToAFolderThatCannotBeWrittenSaysSo) {
    startWithKeyboard();
    const std::string blocker = folder_.path() + "/a-file";
    writeText(blocker, "x");
    const std::string path = blocker + "/all.json";
    controller_->exportEverything(path);
    const std::string said = prompt_.seen().back();
    EXPECT_EQ(said.rfind("message " + with("EXPORT_FAILED", path + ": "), 0), 0u) << said;
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ControllerBackup, OtherModelsBackupNamesWhatItCannotApply) {
    startWithKeyboard();
    backup::BackupDocument b = changed(exportNow("a.json"), 'B');
    b.profiles[0].keys.push_back({0x122, {backup::Assignment::Kind::Disabled, 0, "", 0}});
    const std::string path = folder_.path() + "/b.json";
    writeText(path, backup::writeBackup(b));
    prompt_.answer = true;
    controller_->importEverything(path);
    const std::vector<std::string> seen = prompt_.seen();
    ASSERT_GE(seen.size(), 2u);
    const std::string lacking =
        text("IMPORT_NOT_APPLIED") + "\n  keyboard: the backup is of model B, this keyboard is " +
        "model A; what it does not have is left out\n  profile 1: key PlayPause (disabled): this " +
        "keyboard has no such key";
    EXPECT_NE(seen[seen.size() - 2].find(lacking), std::string::npos) << seen[seen.size() - 2];
    EXPECT_NE(seen.back().find(lacking), std::string::npos) << seen.back();
    EXPECT_EQ(seen.back().rfind("message " + with("IMPORT_DONE", path), 0), 0u);
    // What both have was applied.
    backup::BackupDocument expected = changed(readText(folder_.path() + "/a.json"));
    EXPECT_EQ(exportNow("after.json"), backup::writeBackup(expected));
}

// Each action that replaces what the keyboard holds asks first, and only after
// a Yes keeps the current state as an automatic backup and writes; when that
// backup cannot be saved nothing is written. Undo puts the kept state back.
TEST_F(ControllerBackup, EveryReplacingActionAsksKeepsTheStateAndCanBeUndone) {
    startWithKeyboard();
    // A state of our own to lose: CapsLock disabled, lighting mode 3.
    const std::string factory = exportNow("factory.json");
    const std::string ownPath = folder_.path() + "/own.json";
    writeText(ownPath, backup::writeBackup(changed(factory)));
    prompt_.answer = true;
    controller_->importEverything(ownPath);
    const std::string own = exportNow("own-now.json");
    ASSERT_NE(own, factory);
    const std::string profileFile = folder_.path() + "/blank.qmp";
    config::ConfigDocument blank;
    ASSERT_EQ(config::exportProfileFile(blank, true, profileFile), config::kDone);

    struct Case {
        const char* what;
        std::function<void()> run;
        std::string question;  // how the question starts
    };
    const Case cases[] = {
        {"restore defaults", [&] { controller_->restoreDefaults(); }, text("MAIN_PROMPT_DEFAULT")},
        {"restore from file", [&] { controller_->restoreFromFile(profileFile); },
         with("RESTORE_FILE_ASK", profileFile)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto untouched = memories();
        const size_t kept = automaticBackups().size();

        prompt_.answer = false;
        c.run();
        EXPECT_EQ(prompt_.seen().back(), "ask " + c.question);
        EXPECT_EQ(memories(), untouched);
        EXPECT_EQ(automaticBackups().size(), kept);

        // Yes, but the state cannot be kept: nothing is written.
        std::filesystem::rename(backupsFolder(), backupsFolder() + ".aside");
        writeText(backupsFolder(), "in the way");
        prompt_.answer = true;
        c.run();
        EXPECT_EQ(prompt_.seen().back().rfind(
                      "message " + with("AUTO_BACKUP_FAILED", "").substr(0, 20), 0),
                  0u)
            << prompt_.seen().back();
        EXPECT_EQ(memories(), untouched);
        std::filesystem::remove(backupsFolder());
        std::filesystem::rename(backupsFolder() + ".aside", backupsFolder());

        // Yes: what was there is kept, then replaced.
        c.run();
        ASSERT_EQ(automaticBackups().size(), kept + 1);
        EXPECT_EQ(readText(newestBackup()), own);
        EXPECT_NE(memories(), untouched);

        // Undo asks, then puts it back byte for byte.
        prompt_.answer = false;
        controller_->undoLastChange();
        EXPECT_EQ(prompt_.seen().back().rfind("ask " + with("UNDO_ASK", newestBackup()), 0), 0u)
            << prompt_.seen().back();
        prompt_.answer = true;
        const std::string undone = newestBackup();
        controller_->undoLastChange();
        EXPECT_EQ(prompt_.seen().back().rfind("message " + with("UNDO_DONE", undone), 0), 0u)
            << prompt_.seen().back();
        EXPECT_EQ(exportNow("undone.json"), own);
        EXPECT_EQ(memories(), untouched);
    }
}

TEST_F(ControllerBackup, UndoWithoutAnAutomaticBackupSaysSoAndChangesNothing) {
    startWithKeyboard();
    const auto untouched = memories();
    prompt_.answer = true;
    controller_->undoLastChange();
    EXPECT_EQ(prompt_.seen(), (std::vector<std::string>{"message " + text("UNDO_NOTHING")}));
    EXPECT_EQ(memories(), untouched);
}

}  // namespace
}  // namespace qm::app
