// quillmap-cli's configuration commands, run as a program on its emulated
// keyboard with the per-user folders in a temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "ConfigTestSupport.h"
#include "config/ConfigDocument.h"
#include "config/ProfileFile.h"

#ifdef QUILLMAP_CLI_PATH

extern char** environ;

namespace qm::config {
namespace {

// status holds the exit code of a normal exit. It stays -1 when the program could not be started
// or was ended by a signal, so it never equals the 0, 1 or 2 the tests expect.
struct CliResult {
    int status = -1;
    std::string out, err;
};

// Every test gets its own folder, and all runs within a test share it. Each run is a separate
// process, so what one command must leave for the next has to outlive the process.
class CliTest : public testing::Test {
  protected:
    config_test::TempFolder folder;

    // Output goes to files rather than pipes, so the child cannot block on a full pipe and the
    // parent can wait for it first and read afterwards.
    CliResult cli(std::vector<std::string> args) {
        args.insert(args.begin(), QUILLMAP_CLI_PATH);
        // The child gets these variables and nothing from the caller's environment, which keeps
        // the user's own settings out of the run.
        std::vector<std::string> env = {
            "XDG_DATA_HOME=" + folder.file("data"), "XDG_CONFIG_HOME=" + folder.file("config"),
            "XDG_RUNTIME_DIR=" + folder.file("run"), "HOME=" + folder.path().string(), "LANG=C"};
        // These pointers refer to the characters inside args and env, so neither vector may change
        // before the spawn. Both lists must end with a null pointer.
        std::vector<char*> argv, envp;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        for (auto& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        const std::string out = folder.file("out.txt"), err = folder.file("err.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptor 1 is standard output and 2 is standard error. The file names repeat on every
        // call, so O_TRUNC is needed: otherwise a shorter output would keep the tail of an earlier
        // one.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        pid_t pid = 0;
        CliResult r;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
            int status = 0;
            // The files are complete only once the child has ended, so this wait has to come
            // before they are read.
            waitpid(pid, &status, 0);
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        auto slurp = [](const std::string& p) {
            std::ifstream in(p);
            std::stringstream s;
            s << in.rdbuf();
            return s.str();
        };
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }
};

TEST_F(CliTest, ApplyReadAndShowRoundTrip) {
    ConfigDocument doc;
    {
        // The master profile is changed under its lock, and the inner block releases it before the
        // same document is handed to the export.
        std::lock_guard lock(doc.masterLock());
        // Profiles count from 0 here and from 1 in the output. Slot 0x1E is A and value 0x030 is
        // the key code of B, hence "A: single key (B)" under profile 1.
        doc.master().keyBlock->setEntry(0, 0x1E, {keys::kTypeSingleKey, 0, 0x030, 0, 0});
        doc.master().keyBlock->setEntry(2, 0x02, {keys::kTypeMultimedia, 0, 7, 0, 0});
        macros::MacroRecord m;
        // The id is deliberately not 1: after the trip through the keyboard the macro is expected
        // as id 1, and both keys that named 4 must follow it.
        m.setId(4);
        m.setName(u"Hello");
        m.setCycles(2);
        m.appendEvent({120, 0x01D, macros::kPress});
        m.appendEvent({0, 0x01D, macros::kRelease});
        doc.master().macros.push_back(m);
        doc.master().keyBlock->setEntry(1, 0x3B, {keys::kTypePlayMacro, 2, 4, 0, 0});
        // A G key's entry keeps its fixed code (0x0301 for G1) where a key's cycles would be.
        doc.master().keyBlock->setEntry(1, 256, {keys::kTypePlayMacro, 0x0301, 4, 0, 0});
    }
    const std::string file = folder.file("in.qmp");
    ASSERT_EQ(exportProfileFile(doc, true, file), kDone);

    CliResult apply = cli({"--demo", "apply", file});
    ASSERT_EQ(apply.status, 0) << apply.err;
    const std::string back = folder.file("back.qmp");
    CliResult read = cli({"--demo", "read", back});
    ASSERT_EQ(read.status, 0) << read.err;

    CliResult show = cli({"show", back});
    ASSERT_EQ(show.status, 0) << show.err;
    // The whole text is compared, so a key that was not changed must not appear in the list.
    EXPECT_EQ(show.out, back +
                            ": profile file 3.1, 65344 bytes, 1 macros, 0 text bytes, flag 0\n"
                            "profile 1:\n"
                            "  A: single key (B)\n"
                            "profile 2:\n"
                            "  F1: play macro (macro 1 \"Hello\")\n"
                            "  G1: play macro (macro 1 \"Hello\")\n"
                            "profile 3:\n"
                            "  1: multimedia (MUTE)\n"
                            "macros: 1\n"
                            "  1. id 1 \"Hello\", cycles 2, 2 events\n"
                            "     LCTRL press, 120 ms\n"
                            "     LCTRL release, 0 ms\n");
    // The option stands behind both "--" and the file name, and JSON is still expected.
    CliResult json = cli({"show", "--", back, "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("{\"slot\":30,\"key\":\"A\",\"type\":2,\"typeName\":\"single key\","
                            "\"value\":48,\"description\":\"B\"}"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("{\"key\":\"LCTRL\",\"code\":29,\"action\":\"release\",\"delay\":0}"),
              std::string::npos);
}

TEST_F(CliTest, RestoreDefaultsAsksAndKeepsTheMacros) {
    ConfigDocument doc;
    {
        std::lock_guard lock(doc.masterLock());
        doc.master().keyBlock->setEntry(1, 0x1E, {keys::kTypeDisabled, 0, 0, 0, 0});
        // No key plays this macro, so it has to survive the restore without any key entry
        // referring to it.
        macros::MacroRecord m;
        m.setId(1);
        m.setName(u"kept");
        doc.master().macros.push_back(m);
    }
    const std::string file = folder.file("in.qmp");
    ASSERT_EQ(exportProfileFile(doc, true, file), kDone);
    ASSERT_EQ(cli({"--demo", "apply", file}).status, 0);
    // The command line counts profiles from 1, so this is the profile whose A key was disabled
    // above with index 1.
    ASSERT_EQ(cli({"--demo", "lighting", "set", "--profile", "2", "--mode", "6"}).status, 0);

    CliResult refused = cli({"--demo", "restore-defaults"});
    EXPECT_EQ(refused.status, 1);
    CliResult done = cli({"--demo", "--yes", "restore-defaults"});
    ASSERT_EQ(done.status, 0) << done.err;
    const std::string back = folder.file("back.qmp");
    ASSERT_EQ(cli({"--demo", "read", back}).status, 0);
    CliResult show = cli({"show", back});
    EXPECT_NE(show.out.find("profile 2: every key as the factory set it"), std::string::npos)
        << show.out;
    EXPECT_NE(show.out.find("\"kept\""), std::string::npos) << show.out;
    // The lighting went back to the factory mode too.
    CliResult lighting = cli({"--demo", "lighting", "--profile", "2"});
    // The line break is part of the match, as "mode: 1" alone would also accept a mode such as 10.
    EXPECT_NE(lighting.out.find("mode: 1\n"), std::string::npos) << lighting.out;
}

TEST_F(CliTest, InvalidFilesAreRefused) {
    const std::string bad = folder.file("bad.qmp");
    config_test::writeFile(bad, config_test::Bytes(keys::kKeyBlockSize, 0));
    CliResult show = cli({"show", bad});
    EXPECT_EQ(show.status, 1);
    EXPECT_NE(show.err.find("is not a valid profile file"), std::string::npos) << show.err;
    CliResult apply = cli({"--demo", "apply", bad});
    EXPECT_EQ(apply.status, 1);
    // A missing file argument ends with 2, which sets wrong usage apart from the 1 given for a
    // file that was refused.
    EXPECT_EQ(cli({"show"}).status, 2);
    EXPECT_EQ(cli({"read"}).status, 2);
}

}  // namespace
}  // namespace qm::config

#endif
