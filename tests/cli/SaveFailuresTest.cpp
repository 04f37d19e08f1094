// A save that fails is never passed over in silence: with the per-user folder
// on a full disk, `apply` still sends the configuration (exit 0) and warns that
// the per-user profile file and the emulated keyboard's memory were not saved;
// `read FILE`, whose job is the save, fails with exit 1 and says why.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "platform/SmallDisk.h"

namespace qm::testing {
namespace {

// Leaves about `room` bytes free on the file system of folder.
void fillUpTo(const std::string& folder, uint64_t room) {
    struct statvfs fs {};
    ASSERT_EQ(::statvfs(folder.c_str(), &fs), 0);
    const uint64_t free = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    if (free > room) {
        std::ofstream filler(folder + "/filler", std::ios::binary | std::ios::app);
        std::string block(free - room, 'f');
        filler << block;
    }
}

TEST(SaveFailures, AFullDiskIsReportedAndOnlyASaveThatWasTheJobFails) {
    struct Case {
        const char* what;
        uint64_t room;  // left free before the command
        std::vector<std::string> args;
        int status;
        std::vector<std::string> named;  // in the warnings
    };
    const std::vector<Case> cases = {
        {"room for the keyboard's memory but not the profile file",
         20 * 1024,
         {"apply", "P"},
         0,
         {"$Profile0", "No space left on device"}},
        {"no room at all",
         0,
         {"apply", "P"},
         0,
         {"$Profile0", "DemoKeyboard_A.state", "No space left on device"}},
        {"read into a file on the full disk", 0, {"read", "OUT"}, 1, {"No space left on device"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::SmallDisk disk(256);
        if (!disk.available()) {
            GTEST_SKIP() << disk.whyNot();
        }
        CliRunner cli;
        cli.setDataHome(disk.path());
        const std::string profile = cli.folder() + "/p.qmp";
        ASSERT_EQ(cli.run({"--demo", "read", profile}).status, 0);
        // The per-user profile file exists, as after a start of quillmap.
        std::filesystem::copy_file(profile, disk.path() + "/Vantorex M88-RGB Keyboard/$Profile0");
        fillUpTo(disk.path(), c.room);
        std::vector<std::string> args{"--demo"};
        for (const std::string& a : c.args) {
            args.push_back(a == "P" ? profile : a == "OUT" ? disk.path() + "/out.qmp" : a);
        }
        const CliResult result = cli.run(args);
        EXPECT_EQ(result.status, c.status) << result.err;
        for (const std::string& part : c.named) {
            EXPECT_NE(result.err.find(part), std::string::npos) << result.err;
        }
    }
}

}  // namespace
}  // namespace qm::testing
