// Every outcome of the main window's file actions is said in the window: a
// backup names where it went or why it could not be written, a restore says
// what the keyboard now holds, Help says why it did not open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/ProfileFile.h"
#include "platform/TextFormat.h"
#include "tests/app/MainControllerFixture.h"

namespace qm::app {
namespace {

using testing::MainControllerTest;

// Fixture that adds two helpers to the shared controller fixture, so that the tests below compare
// messages built from the same text keys instead of fixed wording.
class ControllerOutcome : public MainControllerTest {
  protected:
    std::string with(const char* key, const std::string& value) const {
        return platform::formatWithText(text(key), value);
    }
    // Rebuilds the list from the prompt's log on each call, oldest first, so back() is the latest
    // message. Entries that start with "message " are kept without those 8 characters; questions,
    // logged as "ask ...", are left out.
    std::vector<std::string> messages() const {
        std::vector<std::string> said;
        for (const std::string& s : prompt_.seen()) {
            if (s.rfind("message ", 0) == 0) {
                said.push_back(s.substr(8));
            }
        }
        return said;
    }
};

TEST_F(ControllerOutcome, ABackupSaysWhereItWentOrWhyNot) {
    startWithKeyboard();
    const std::string saved = folder_.path() + "/saved.qmp";
    controller_->backupToFile(saved);
    ASSERT_EQ(messages(), std::vector<std::string>{with("BACKUP_DONE", saved)});
    EXPECT_TRUE(std::filesystem::is_regular_file(saved));

    // Folders nothing can be written to, even as root: under a regular file,
    // and a missing parent.
    for (const std::string& path :
         {std::string("/dev/null/backup.qmp"), folder_.path() + "/missing/backup.qmp"}) {
        SCOPED_TRACE(path);
        controller_->backupToFile(path);
        const std::string said = messages().back();
        // A starts-with test on the first 18 characters of the failure text. The path is filled in
        // later in the text, so its placeholder has to come after that point.
        EXPECT_EQ(said.rfind(with("BACKUP_FAILED", "").substr(0, 18), 0), 0u) << said;
        EXPECT_NE(said.find(path), std::string::npos) << said;
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // One success and two failures: each attempt adds exactly one message.
    EXPECT_EQ(messages().size(), 3u);
}

TEST_F(ControllerOutcome, ARestoreSaysWhatTheKeyboardNowHolds) {
    startWithKeyboard();
    const std::string file = folder_.path() + "/blank.qmp";
    config::ConfigDocument blank;
    ASSERT_EQ(config::exportProfileFile(blank, true, file), config::kDone);
    prompt_.answer = true;
    controller_->restoreFromFile(file);
    // back() on an empty vector is undefined, so stop here if nothing was said.
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back(), with("RESTORE_DONE", file));
    EXPECT_FALSE(controller_->applyEnabled());
}

TEST_F(ControllerOutcome, HelpSaysWhyItDidNotOpen) {
    start(false);
    struct Case {
        const char* what;
        std::string helpFolder;
        std::string opener;
        std::vector<std::string> said;
    };
    // Taken before the loop changes helpFolder, since the no-opener message must name the page in
    // the folder set up by the fixture.
    const std::string page = context_->paths.helpPage();
    const std::string missing = folder_.path() + "/NoHelp/";
    const Case cases[] = {
        {"opened", context_->paths.helpFolder, "/bin/true", {}},
        {"no opener",
         context_->paths.helpFolder,
         folder_.path() + "/no-xdg-open",
         {with("HELP_NO_OPENER", page)}},
        {"no page", missing, "/bin/true", {with("HELP_MISSING", missing + "index.html")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        context_->paths.helpFolder = c.helpFolder;
        context_->opener = c.opener;
        // The log keeps growing over the cases, so each compares just the messages added after
        // this count; a page that opens adds none.
        const size_t before = messages().size();
        controller_->openHelp();
        const std::vector<std::string> all = messages();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()),
                  c.said);
    }
}

}  // namespace
}  // namespace qm::app
