#include "platform/AtomicFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using qm::platform::AtomicWriteStep;
using qm::platform::setAtomicWriteFaultHook;
using qm::platform::writeFileAtomically;

namespace {

class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qm-atomic-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        setAtomicWriteFaultHook({});
        fs::remove_all(dir_);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    static std::string read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void write(const std::string& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }

    fs::path dir_;
};

TEST_F(AtomicFileTest, CreatesNewFileWithExactBytesAndUmaskMode) {
    const std::string bytes("a\0b\r\nc", 6);
    int error = -1;
    ASSERT_TRUE(writeFileAtomically(path("new.ini"), bytes, &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(read(path("new.ini")), bytes);
    EXPECT_EQ(entries(), std::vector<std::string>{"new.ini"});

    const mode_t mask = umask(022);
    umask(mask);
    struct stat st {};
    ASSERT_EQ(stat(path("new.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_F(AtomicFileTest, ReplacesContentAndKeepsPermissions) {
    write(path("f"), "old content that is longer");
    ASSERT_EQ(chmod(path("f").c_str(), 0640), 0);
    ASSERT_TRUE(writeFileAtomically(path("f"), "new"));
    EXPECT_EQ(read(path("f")), "new");
    struct stat st {};
    ASSERT_EQ(stat(path("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries().size(), 1u);
}

TEST_F(AtomicFileTest, FollowsSymbolicLinkAndKeepsIt) {
    write(path("real"), "old");
    fs::create_symlink(path("real"), path("link"));
    ASSERT_TRUE(writeFileAtomically(path("link"), "new"));
    EXPECT_TRUE(fs::is_symlink(path("link")));
    EXPECT_EQ(read(path("real")), "new");
}

TEST_F(AtomicFileTest, MissingFolderFailsWithoutCreatingAnything) {
    int error = 0;
    EXPECT_FALSE(writeFileAtomically(path("no/such/file"), "x", &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_TRUE(entries().empty());
}

TEST_F(AtomicFileTest, EachFailedStepLeavesOldFileAndNoTemporary) {
    const std::string old("[Old]\r\nkey=value\r\n");
    for (AtomicWriteStep failing :
         {AtomicWriteStep::CreateTemp, AtomicWriteStep::Write, AtomicWriteStep::Sync,
          AtomicWriteStep::Close, AtomicWriteStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(failing));
        write(path("f.ini"), old);
        std::vector<AtomicWriteStep> seen;
        setAtomicWriteFaultHook([&](AtomicWriteStep step) {
            seen.push_back(step);
            return step == failing ? EIO : 0;
        });
        int error = 0;
        EXPECT_FALSE(writeFileAtomically(path("f.ini"), "replacement", &error));
        EXPECT_EQ(error, EIO);
        EXPECT_EQ(seen.back(), failing);  // nothing ran past the failure
        EXPECT_EQ(read(path("f.ini")), old);
        EXPECT_EQ(entries(), std::vector<std::string>{"f.ini"});
    }
}

TEST_F(AtomicFileTest, FailedFolderSyncStillReportsTheReplacement) {
    write(path("f"), "old");
    setAtomicWriteFaultHook(
        [](AtomicWriteStep step) { return step == AtomicWriteStep::SyncFolder ? EIO : 0; });
    EXPECT_TRUE(writeFileAtomically(path("f"), "new"));
    EXPECT_EQ(read(path("f")), "new");
    EXPECT_EQ(entries().size(), 1u);
}

// A process killed at any point before the rename leaves the old file whole
// (a stray temporary may remain, hidden beside it).
TEST_F(AtomicFileTest, CrashBeforeRenameKeepsOldFile) {
    write(path("f"), "old");
    for (AtomicWriteStep dying :
         {AtomicWriteStep::Write, AtomicWriteStep::Sync, AtomicWriteStep::Rename}) {
        EXPECT_EXIT(
            {
                setAtomicWriteFaultHook([dying](AtomicWriteStep step) {
                    if (step == dying) {
                        _exit(3);
                    }
                    return 0;
                });
                writeFileAtomically(path("f"), std::string(100000, 'x'));
            },
            ::testing::ExitedWithCode(3), "");
        EXPECT_EQ(read(path("f")), "old");
    }
}

}  // namespace
