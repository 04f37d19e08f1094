/*
 * Exercises the hand-over from the configuration program to an external firmware updater, and the
 * profile backup offered beside it. Choosing a file stores its path and moves to the package
 * folder; update() then checks the file, sends the boot frame and starts the program, in that
 * order, and each failure has its own outcome and message. Most tests replace the launcher and the
 * folder change with recorders and run on a simulated keyboard. The last two use the real launcher
 * and the real folder change, so they touch the process itself.
 */
#include "profiles/FirmwareUpdate.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <thread>

#include "config/ProfileFile.h"
#include "platform/AtomicFile.h"
#include "tests/profiles/ProfilesTestSupport.h"

using namespace qm;
using qm::profiles::FirmwareUpdate;
using qm::profiles_test::readBytes;
using qm::profiles_test::SessionOnSimKeyboard;
using qm::profiles_test::writeText;
using Outcome = qm::profiles::FirmwareUpdate::Outcome;

namespace {

// Adds a FirmwareUpdate with recording hooks to the simulated session. The hooks are set in the
// constructor body because they use members declared after update, which exist by then. The
// launcher reads launchWorks at each call, so a test can make the start fail at any time before
// update().
class FirmwareUpdateTest : public SessionOnSimKeyboard {
  protected:
    FirmwareUpdateTest() : update(session, folder.file("Package")) {
        update.setLauncher([this](const std::string& program) {
            launched.push_back(program);
            return launchWorks;
        });
        update.setChangeDirectory([this](const std::string& f) {
            directories.push_back(f);
            return true;
        });
    }

    // An executable file that is never really run here (the launcher records).
    std::string updater(const std::string& name = "flash.exe") {
        // The mode matters although the script is not run: without execute permission update()
        // ends with CannotRun before it reaches the launcher.
        const std::string path = folder.file(name);
        writeText(path, "#!/bin/sh\nexit 0\n");
        ::chmod(path.c_str(), 0755);
        return path;
    }

    FirmwareUpdate update;
    std::vector<std::string> launched;
    std::vector<std::string> directories;
    bool launchWorks = true;
};

// The message the user sees for a language-file key (the fake language
// shows every key as "<KEY>").
std::string shown(const char* key) {
    return "<" + std::string(key) + ">";
}

TEST_F(FirmwareUpdateTest, TheMessagesAreLanguageFileKeys) {
    for (const char* key :
         {profiles::kMsgChooseUpdateFile, profiles::kMsgCannotEnterBoot,
          profiles::kMsgCannotRunUpdater, profiles::kMsgBackupDone, profiles::kMsgBackupFailed}) {
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test.
        EXPECT_EQ(std::string(key).rfind("UPDATE_", 0), 0u) << key;
    }
}

TEST_F(FirmwareUpdateTest, OpenTakesTheChosenFileAndMovesToThePackageFolder) {
    update.chooseFile(folder.file("a.exe"));
    EXPECT_EQ(update.updateFilePath(), folder.file("a.exe"));
    update.chooseFile("");  // cancelled: the path stays, the folder changes all the same
    EXPECT_EQ(update.updateFilePath(), folder.file("a.exe"));
    EXPECT_EQ(directories,
              (std::vector<std::string>{folder.file("Package"), folder.file("Package")}));
}

TEST_F(FirmwareUpdateTest, WithoutAnExistingFileNothingIsSent) {
    const std::string gone = updater("gone.exe");
    struct Case {
        const char* what;
        std::string path;
    };
    // The cases share one update object and their order counts. The first one works only while no
    // file has been chosen yet, because the loop skips chooseFile for it.
    for (const Case& c :
         {Case{"nothing chosen", ""}, Case{"deleted", gone}, Case{"a folder", folder.path()}}) {
        if (!c.path.empty()) {
            update.chooseFile(c.path);
        }
        // The file is removed after it was chosen, so update() itself has to notice that it is
        // gone; a check at choosing time would not be enough.
        if (c.path == gone) {
            ::unlink(gone.c_str());
        }
        keyboard->clearLog();
        prompt.messages.clear();
        EXPECT_EQ(update.update(), Outcome::NoFile) << c.what;
        EXPECT_EQ(prompt.messages, std::vector<std::string>{shown(profiles::kMsgChooseUpdateFile)})
            << c.what;
        EXPECT_TRUE(keyboard->framesReceived().empty()) << c.what;
        EXPECT_TRUE(keyboard->plugged());
    }
    EXPECT_TRUE(launched.empty());
}

TEST_F(FirmwareUpdateTest, UpdateSendsTheBootFrameStartsTheProgramAndForgetsIt) {
    const std::string program = updater();
    update.chooseFile(program);
    keyboard->clearLog();
    EXPECT_EQ(update.update(), Outcome::Started);

    const auto frames = keyboard->framesReceived();
    ASSERT_EQ(frames.size(), 1u);
    // The whole 64-byte frame is compared, so the bytes that are not set here must be zero. Byte 3
    // is the position where the fixture's commandsSent() finds the command code.
    std::array<uint8_t, 64> expected{};
    expected[0] = 0x04;
    expected[3] = 0xEE;
    expected[4] = 0xEE;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), frames[0].begin()));
    EXPECT_EQ(launched, std::vector<std::string>{program});
    EXPECT_TRUE(update.updateFilePath().empty());
    EXPECT_TRUE(prompt.messages.empty());
    EXPECT_FALSE(keyboard->plugged());  // gone to its boot loader
}

TEST_F(FirmwareUpdateTest, WithTheKeyboardGoneTheBootIsRefusedAndThePathKept) {
    const std::string program = updater();
    update.chooseFile(program);
    // The simulated device goes away and the link is told so as well. The refusal then comes from
    // the boot step, since the chosen file itself is runnable.
    keyboard->unplug();
    link.setDevicePresent(false);
    EXPECT_EQ(update.update(), Outcome::BootRefused);
    EXPECT_EQ(prompt.messages, std::vector<std::string>{shown(profiles::kMsgCannotEnterBoot)});
    EXPECT_TRUE(launched.empty());
    // A refused boot is the one failure past the file checks that keeps the path; a failed start
    // clears it, as the next test shows.
    EXPECT_EQ(update.updateFilePath(), program);
}

TEST_F(FirmwareUpdateTest, AFailedStartIsReportedAndEmptiesThePath) {
    update.chooseFile(updater());
    // By the time the launcher reports failure the boot step has already succeeded, so the outcome
    // is CannotRun and not BootRefused.
    launchWorks = false;
    EXPECT_EQ(update.update(), Outcome::CannotRun);
    EXPECT_EQ(prompt.messages, std::vector<std::string>{shown(profiles::kMsgCannotRunUpdater)});
    EXPECT_TRUE(update.updateFilePath().empty());
}

TEST_F(FirmwareUpdateTest, AFileThatCannotRunNeverSendsTheKeyboardToItsBootLoader) {
    const std::string path = folder.file("readme.txt");
    writeText(path, "not a program");
    ::chmod(path.c_str(), 0644);
    // The expected refusal rests on the missing execute permission, so the test means nothing
    // where access() grants it in spite of mode 0644.
    if (::access(path.c_str(), X_OK) == 0) {
        GTEST_SKIP() << "every file is executable for this user";
    }
    update.chooseFile(path);
    keyboard->clearLog();
    EXPECT_EQ(update.update(), Outcome::CannotRun);
    // No frame and a keyboard still plugged in show that the permission check comes before the
    // boot frame. In the other order the keyboard would sit in its boot loader with no updater to
    // serve it.
    EXPECT_TRUE(keyboard->framesReceived().empty());
    EXPECT_TRUE(keyboard->plugged());
    EXPECT_EQ(prompt.messages, std::vector<std::string>{shown(profiles::kMsgCannotRunUpdater)});
    EXPECT_TRUE(update.updateFilePath().empty());
}

TEST_F(FirmwareUpdateTest, CancelUpdateForgetsTheFile) {
    update.chooseFile(updater());
    update.cancelUpdate();
    EXPECT_TRUE(update.updateFilePath().empty());
}

TEST_F(FirmwareUpdateTest, BackupWritesTheDocumentAndSaysSo) {
    const std::string path = folder.file("backup.qmp");
    EXPECT_EQ(update.backup(path), 1);
    EXPECT_EQ(prompt.messages, std::vector<std::string>{shown(profiles::kMsgBackupDone)});
    std::vector<uint8_t> expected;
    {
        // The lock covers only the serializing and is released at the end of the block, before
        // backup() is called again.
        std::lock_guard lock(doc.masterLock());
        expected = config::serializeMaster(doc.master());
    }
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_EQ(update.backup(""), 0);  // cancelled: no message
    EXPECT_EQ(prompt.messages.size(), 1u);
}

TEST_F(FirmwareUpdateTest, ABackupThatCannotBeWrittenSaysSoAndKeepsTheOldFile) {
    // A regular file stands where the backup path needs a folder, so the write cannot succeed.
    writeText(folder.file("plain"), "x");
    EXPECT_EQ(update.backup(folder.file("plain/backup.qmp")), 0);
    EXPECT_EQ(prompt.messages, std::vector<std::string>{shown(profiles::kMsgBackupFailed)});

    // A disk that fills up during the write: the earlier backup stays whole.
    const std::string path = folder.file("old.qmp");
    writeText(path, "old backup");
    // The hook returns an error number for the step that shall fail and 0 for the steps that go
    // on. Only the Write step reports a full disk here.
    platform::setAtomicWriteFaultHook([](platform::AtomicWriteStep step) {
        return step == platform::AtomicWriteStep::Write ? ENOSPC : 0;
    });
    const int result = update.backup(path);
    // The hook is not tied to this update object, so it is removed right after the call, before
    // anything else writes a file.
    platform::setAtomicWriteFaultHook({});
    EXPECT_EQ(result, 0);
    EXPECT_EQ(prompt.messages.back(), shown(profiles::kMsgBackupFailed));
    EXPECT_EQ(readBytes(path).size(), std::string("old backup").size());
}

// The real hand-over once: a script stands in for the updater and leaves a marker.
TEST(FirmwareUpdateLaunch, TheChosenProgramIsStartedWithoutAShell) {
    qm::profiles_test::TempFolder folder;
    const std::string marker = folder.file("started marker");
    // A shell would split this name at the semicolon into two commands. Started directly, it is
    // simply one path.
    const std::string script = folder.file("updater; touch injected.sh");
    // The script writes its argument count into the marker, so the marker proves both that it ran
    // and how it was called. The quotes are needed because the marker's name contains a space.
    writeText(script, "#!/bin/sh\necho \"$#\" > \"" + marker + "\"\n");
    ::chmod(script.c_str(), 0755);

    sim::SimBackend bus;
    auto kb = bus.addKeyboard(sim::Variant::B);
    kb->setReportDelay(std::chrono::microseconds(0));
    protocol::KeyboardLink link(bus);
    qm::profiles_test::RecordingPrompt prompt;
    qm::profiles_test::RecordingWindow window;
    config::ConfigDocument doc;
    config::ConfigSession session{doc, link, prompt, {}, window, {}};
    ASSERT_TRUE(device::connectKeyboardOnce(link, prompt,
                                            [](std::string_view k) { return std::string(k); }));

    FirmwareUpdate update(session, folder.path());
    // Only the folder change is replaced. The launcher keeps its default, which is what this test
    // is about and why it does not use the fixture.
    update.setChangeDirectory([](const std::string&) { return true; });
    update.chooseFile(script);
    ASSERT_EQ(update.update(), Outcome::Started);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The program runs on its own after update() returns, so the marker is polled for up to five
    // seconds. The loop waits for content, not for the file, because the shell creates the file
    // before echo fills it.
    while (readBytes(marker).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(readBytes(marker), (std::vector<uint8_t>{'0', '\n'}));  // no arguments
    EXPECT_FALSE(std::filesystem::exists(folder.file("injected.sh")));
}

// Open really changes the process's folder: relative paths then mean the package folder.
TEST(FirmwareUpdateFolder, RelativePathsResolveAgainstThePackageFolderAfterOpen) {
    qm::profiles_test::TempFolder folder;
    const std::string package = folder.file("Package");
    std::filesystem::create_directories(package);
    writeText(package + "/fw.bin", "fw");
    // The current folder belongs to the whole process. It is saved here and restored before the
    // checks, so that later tests and the removal of the temporary folder are not affected.
    const std::filesystem::path before = std::filesystem::current_path();

    sim::SimBackend bus;
    protocol::KeyboardLink link(bus);
    qm::profiles_test::RecordingPrompt prompt;
    qm::profiles_test::RecordingWindow window;
    config::ConfigDocument doc;
    config::ConfigSession session{doc, link, prompt, {}, window, {}};
    FirmwareUpdate update(session, package);
    // Even a cancelled choice changes the folder, so no update file is needed here.
    update.chooseFile("");
    const bool found = std::filesystem::exists("fw.bin");
    const std::filesystem::path now = std::filesystem::current_path();
    std::filesystem::current_path(before);
    EXPECT_TRUE(found);
    EXPECT_EQ(now, std::filesystem::path(package));
}

}  // namespace
