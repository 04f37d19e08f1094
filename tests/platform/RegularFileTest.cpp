/*
 * Checks reading with a byte limit, which gives a status and not a partial result when a file is
 * too large, missing or not a regular file. A table plants one kind of file per row and reads it
 * twice through readRegularFile, into a string and into a byte vector, so both forms must agree.
 * Other tests open a RegularFile themselves, to change the file between open and readAll or to
 * read at a position.
 */
#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/HostileFiles.h"
#include "platform/ScratchFolder.h"

namespace qm::platform {
namespace {

using test::Hostile;
using test::ScratchFolder;

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(RegularFileTest, ReadsRegularFilesUpToTheLimitAndRefusesEverythingElse) {
    ScratchFolder dir;
    struct Case {
        const char* what;
        std::function<void(const std::string&)> plant;
        uint64_t limit;
        FileReadStatus expected;
        std::string content;  // when Ok
    };
    // The limit is inclusive: with a limit of 10, ten bytes are Ok and eleven are TooLarge. Links
    // are followed and judged by what they lead to, so one to a small file is Ok and one to
    // /dev/zero is NotRegular.
    const std::vector<Case> cases = {
        {"small file", [](const std::string& p) { writeBytes(p, "abc"); }, 16, FileReadStatus::Ok,
         "abc"},
        {"exactly the limit", [](const std::string& p) { writeBytes(p, "0123456789"); }, 10,
         FileReadStatus::Ok, "0123456789"},
        {"empty file", [](const std::string& p) { writeBytes(p, ""); }, 10, FileReadStatus::Ok, ""},
        {"one byte over", [](const std::string& p) { writeBytes(p, "0123456789A"); }, 10,
         FileReadStatus::TooLarge, ""},
        {"missing", [](const std::string&) {}, 10, FileReadStatus::Missing, ""},
        {"under a file, not a folder",
         [&dir](const std::string&) { writeBytes(dir / "plain", "x"); }, 10,
         FileReadStatus::Missing, ""},
        {"FIFO", [](const std::string& p) { test::plantHostile(Hostile::Fifo, p); }, 1 << 20,
         FileReadStatus::NotRegular, ""},
        {"folder", [](const std::string& p) { test::plantHostile(Hostile::Folder, p); }, 1 << 20,
         FileReadStatus::NotRegular, ""},
        {"link to /dev/zero",
         [](const std::string& p) { test::plantHostile(Hostile::LinkToDevZero, p); }, 1 << 20,
         FileReadStatus::NotRegular, ""},
        {"200 MB file", [](const std::string& p) { test::plantHostile(Hostile::Oversized, p); },
         1 << 20, FileReadStatus::TooLarge, ""},
        {"link to a small file",
         [&dir](const std::string& p) {
             writeBytes(dir / "target", "via link");
             ASSERT_EQ(::symlink((dir / "target").c_str(), p.c_str()), 0);
         },
         64, FileReadStatus::Ok, "via link"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir / ("case" + std::to_string(n++));
        // This row needs a path that runs through a plain file. The system reports that as "not a
        // directory" and not as "no such file", yet the status must be Missing all the same.
        if (std::string(c.what) == "under a file, not a folder") {
            path = dir / "plain/inside";
        }
        c.plant(path);
        // Both outputs start with old content, so a refused read passes only if it empties them.
        // For an empty file that is also the correct result.
        std::string text = "untouched";
        std::vector<uint8_t> bytes{1, 2, 3};
        FileReadResult asText;
        FileReadResult asBytes;
        // Opening a FIFO that has no writer can block for good, and /dev/zero never ends. The time
        // limit turns such a hang into a failed test.
        ASSERT_TRUE(test::finishesWithin(
            [&] {
                asText = readRegularFile(path, c.limit, &text);
                asBytes = readRegularFile(path, c.limit, &bytes);
            },
            std::chrono::seconds(20), path));
        EXPECT_EQ(asText.status, c.expected) << asText.describe(path);
        EXPECT_EQ(asBytes.status, c.expected);
        EXPECT_EQ(text, c.content);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.content);
    }
}

// Five bytes pass the limit of 8 at open, then four more make nine. readAll must therefore hold to
// the limit while reading and not rely on the size seen at open.
TEST(RegularFileTest, AFileThatGrowsPastTheLimitWhileOpenIsRefused) {
    ScratchFolder dir;
    const std::string path = dir / "growing";
    writeBytes(path, "12345");
    RegularFile file;
    ASSERT_TRUE(file.open(path, 8).ok());
    {
        // The inner scope closes the stream, so the added bytes are in the file before readAll
        // starts.
        std::ofstream grow(path, std::ios::binary | std::ios::app);
        grow << "6789";
    }
    std::string out = "x";
    EXPECT_EQ(file.readAll(&out).status, FileReadStatus::TooLarge);
    EXPECT_TRUE(out.empty());
}

TEST(RegularFileTest, ReadsByPositionAndDescribesWhatItRefused) {
    ScratchFolder dir;
    const std::string path = dir / "data";
    writeBytes(path, "0123456789");
    RegularFile file;
    ASSERT_TRUE(file.open(path, 100).ok());
    EXPECT_EQ(file.size(), 10u);
    char buffer[4] = {};
    // Offsets count from 0, so four bytes from position 3 are "3456".
    ASSERT_TRUE(file.readAt(3, buffer, 4));
    EXPECT_EQ(std::string(buffer, 4), "3456");
    // Bytes 8 and 9 exist, but 8 + 4 is beyond the size of 10: a read that cannot be filled
    // completely is a failure, not a short success.
    EXPECT_FALSE(file.readAt(8, buffer, 4)) << "past the end";

    // The text is built from the status and the limit alone, so a result filled in by hand is
    // enough and no file is needed.
    FileReadResult big;
    big.status = FileReadStatus::TooLarge;
    big.limit = 65536;
    EXPECT_EQ(big.describe("/x/y"), "/x/y: larger than 65536 bytes");
    FileReadResult odd;
    odd.status = FileReadStatus::NotRegular;
    EXPECT_EQ(odd.describe("/x/y"), "/x/y: not a regular file");
}

TEST(RegularFileTest, AFileWithoutReadPermissionFails) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every file whatever its mode";
    }
    ScratchFolder dir;
    const std::string path = dir / "secret";
    writeBytes(path, "x");
    // Mode 0 shuts out the owner too, so the open fails although the test made the file itself.
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    std::string out;
    const FileReadResult r = readRegularFile(path, 10, &out);
    // A file that exists but cannot be opened must not look Missing; the system's error code is
    // kept so the caller can tell the cause.
    EXPECT_EQ(r.status, FileReadStatus::Failed);
    EXPECT_EQ(r.error, EACCES);
}

}  // namespace
}  // namespace qm::platform
