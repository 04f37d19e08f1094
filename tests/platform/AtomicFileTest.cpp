/*
 * Exercises atomic file replacement inside a temporary folder made afresh for each test, judging
 * it by the bytes, modes, links and folder listing it leaves. Failures and kills are produced
 * through a fault hook that is told the step about to run and answers 0 to go on or an errno value
 * to make it fail. The hook is installed by a free function, not passed to the call, so it stays
 * in force until replaced or cleared. Cases with files of another user need root, because they
 * change ownership.
 */
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using qm::platform::AtomicWriteResult;
using qm::platform::AtomicWriteStep;
using qm::platform::LinkRule;
using qm::platform::replaceFileAtomically;
using qm::platform::setAtomicWriteFaultHook;
using qm::platform::writeFileAtomically;

namespace {

// Owns the scratch folder of one test and the helpers that look into it. Tests name files through
// path(), so whatever a save leaves behind shows up in entries() and goes away in TearDown.
class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and dir_
        // is taken from that string after the call. The folder it makes has mode 0700, which keeps
        // other users out of the links and files the tests plant.
        std::string pattern = (fs::temp_directory_path() / "qm-atomic-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // The hook outlives the test that set it, and some hooks capture locals of the test by
        // reference. Clearing it here keeps a later test from calling into variables that are
        // gone.
        setAtomicWriteFaultHook({});
        fs::remove_all(dir_);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Reads in binary mode so that CR, LF and NUL bytes compare exactly. A file that cannot be
    // opened yields an empty string, so a missing file and an empty one look the same here.
    static std::string read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void write(const std::string& p, const std::string& bytes) {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the caller goes on. Opening truncates, so earlier content is dropped.
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // Lists names that start with a dot as well, which is what makes a forgotten temporary
    // visible. The order of a directory iterator is unspecified, so compare the list with a
    // literal only when one name is expected, and use the size otherwise.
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
    // The explicit length keeps the NUL in the string, which a plain literal would end at. The CR
    // LF pair shows up any newline translation.
    const std::string bytes("a\0b\r\nc", 6);
    // Starts at a value that success does not produce, so the check for 0 proves the call wrote
    // it.
    int error = -1;
    ASSERT_TRUE(writeFileAtomically(path("new.ini"), bytes, &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(read(path("new.ini")), bytes);
    EXPECT_EQ(entries(), std::vector<std::string>{"new.ini"});

    // The mask can be read only by setting it, so a dummy value is set and the real one put back
    // at once. With a mask of 022 the expected mode is 0666 & ~022 = 0644; a file left at a
    // private 0600 would fail.
    const mode_t mask = umask(022);
    umask(mask);
    struct stat st {};
    ASSERT_EQ(stat(path("new.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_F(AtomicFileTest, ReplacesContentAndKeepsPermissions) {
    // The old content is longer than the new, so writing over it without truncation would leave a
    // tail and fail the comparison.
    write(path("f"), "old content that is longer");
    // 0640 differs from the 0644 a new file gets under the common mask 022, so the check can tell
    // kept permissions from default ones.
    ASSERT_EQ(chmod(path("f").c_str(), 0640), 0);
    ASSERT_TRUE(writeFileAtomically(path("f"), "new"));
    EXPECT_EQ(read(path("f")), "new");
    struct stat st {};
    ASSERT_EQ(stat(path("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries().size(), 1u);
}

// Renaming a temporary over the link's own name would turn the link into a plain file and leave
// the target old. The two checks rule out both halves of that.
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
    // The parent folders "no" and "no/such" must not be made on the way to the failure either.
    EXPECT_TRUE(entries().empty());
}

TEST_F(AtomicFileTest, EachFailedStepLeavesOldFileAndNoTemporary) {
    const std::string old("[Old]\r\nkey=value\r\n");
    // These are the steps up to and including the rename, where a failure must leave the old file.
    // A failed folder sync comes after the replacement and has its own test below.
    for (AtomicWriteStep failing :
         {AtomicWriteStep::CreateTemp, AtomicWriteStep::Write, AtomicWriteStep::Sync,
          AtomicWriteStep::Close, AtomicWriteStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(failing));
        write(path("f.ini"), old);
        std::vector<AtomicWriteStep> seen;
        // The hook captures the locals of this pass by reference; the next pass installs a new one
        // before it saves again. Returning EIO for one step lets the steps before it really
        // happen, so the cleanup has a real temporary to remove in the later passes.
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

// By the time the folder is synced the rename has taken effect and readers see the new bytes.
// Reporting failure then would tell the caller that the old file is still there, so the result
// stays true.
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
        // The statement runs in a child process, so the hook set there does not reach this one,
        // while the files on disk are shared. _exit skips destructors and exit handlers, so no
        // cleanup runs, much as in a kill. Code 3 shows that the hook ended the child; a save that
        // ran to its end would fail the expectation.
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

// A uid that is neither ours nor root's, for files "of another user".
constexpr uid_t kOtherUser = 4242;
// Differs from kOtherUser so that a row can have a folder and a link belonging to two different
// users.
constexpr uid_t kFolderOwner = 4343;

bool canChown() {
    return ::geteuid() == 0;
}

// The rule under test is the one Linux applies with protected symlinks: in a folder that is both
// sticky and world-writable, a link is followed only if its owner is the user following it or the
// owner of the folder. Take away either folder bit, as the last two rows do, and another user's
// link is followed.
TEST_F(AtomicFileTest, FollowsLinksInSharedFoldersOnlyAsTheKernelWould) {
    struct Case {
        const char* what;
        mode_t folderMode;  // of the folder holding the link
        uid_t folderOwner;  // 0: ours
        uid_t linkOwner;    // 0: ours
        bool followed;      // else refused
    };
    const uid_t me = ::geteuid();
    const std::vector<Case> cases = {
        {"our link in a sticky world-writable folder", 01777, 0, 0, true},
        {"another user's link in a sticky world-writable folder", 01777, 0, kOtherUser, false},
        {"the folder owner's link in his sticky folder", 01777, kFolderOwner, kFolderOwner, true},
        {"another user's link in a sticky folder of a third", 01777, kFolderOwner, kOtherUser,
         false},
        {"another user's link in a world-writable folder without the sticky bit", 0777, 0,
         kOtherUser, true},
        {"another user's link in a sticky folder others cannot write", 01755, 0, kOtherUser, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Owner 0 in the table means the current user, so the first row runs without root and the
        // rows naming another uid are passed over.
        const bool needsRoot = c.folderOwner != 0 || c.linkOwner != 0;
        if (needsRoot && !canChown()) {
            std::cout << "[ SKIPPED  ] row needs root to own files as another user: " << c.what
                      << '\n';
            continue;
        }
        // A folder and victim of its own per row keep owners and modes from carrying over. The
        // counter moves between the two names, so the first row uses shared0 with victim1.
        const fs::path shared = dir_ / ("shared" + std::to_string(n++));
        fs::create_directory(shared);
        const std::string victim = path("victim" + std::to_string(n));
        write(victim, "the victim's notes");
        const std::string link = (shared / "kb-backup.qmp").string();
        ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
        // lchown changes the link itself, where chown would change the victim. The -1 leaves the
        // group as it is.
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner ? c.linkOwner : me, -1), 0);
        ASSERT_EQ(::chown(shared.c_str(), c.folderOwner ? c.folderOwner : me, -1), 0);
        // The mode is set by chmod because the mode given at creation is cut down by the umask,
        // which would usually remove the world-write bit the rule depends on.
        ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);

        const AtomicWriteResult r = replaceFileAtomically(link, "backup", LinkRule::Protected);
        EXPECT_EQ(r.ok, c.followed) << r.describe(link);
        EXPECT_TRUE(fs::is_symlink(link)) << "the link itself stays either way";
        if (c.followed) {
            EXPECT_EQ(read(victim), "backup");
        } else {
            EXPECT_EQ(read(victim), "the victim's notes");
            EXPECT_EQ(r.error, EACCES);
            EXPECT_NE(r.describe(link).find("belongs to another user"), std::string::npos)
                << r.describe(link);
            // The message has to name the folder holding the link, so that the user can tell which
            // part of the path was refused.
            EXPECT_NE(r.describe(link).find(shared.string()), std::string::npos);
        }
        // Nothing left behind in either folder.
        for (const auto& e : fs::directory_iterator(shared)) {
            EXPECT_EQ(e.path().filename(), "kb-backup.qmp");
        }
        ASSERT_EQ(::chmod(shared.c_str(), 0700), 0);
    }
}

// Checking just the last part of the path is not enough. In one row the foreign link is a folder
// in the middle, in the other it is reached through a link of our own; both lead to
// home/notes.txt, so that file shows whether either was followed.
TEST_F(AtomicFileTest, AForeignLinkAnywhereOnThePathIsRefused) {
    if (!canChown()) {
        GTEST_SKIP() << "needs root to own a link as another user";
    }
    const fs::path shared = dir_ / "tmp";
    fs::create_directory(shared);
    fs::create_directory(dir_ / "home");
    write(path("home/notes.txt"), "notes");
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    struct Case {
        const char* what;
        std::string linkName;
        std::string linkTarget;
        std::string saveTo;
    };
    const std::vector<Case> cases = {
        {"a foreign link to a folder in the middle of the path", "dir", (dir_ / "home").string(),
         (shared / "dir/notes.txt").string()},
        {"our own link leading to a foreign one", "foreign", path("home/notes.txt"), path("mine")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string link = (shared / c.linkName).string();
        ASSERT_EQ(::symlink(c.linkTarget.c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), kOtherUser, -1), 0);
        // This link sits in the private test folder and is ours, so following it is allowed. The
        // refusal has to come from the second link, the one in the sticky folder.
        if (c.saveTo == path("mine")) {
            ASSERT_EQ(::symlink(link.c_str(), path("mine").c_str()), 0);
        }
        const AtomicWriteResult r = replaceFileAtomically(c.saveTo, "x", LinkRule::Protected);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(read(path("home/notes.txt")), "notes");
    }
}

// With this rule the rename lands on the link's own name: the link disappears, a regular file
// takes its place and the former target is not written.
TEST_F(AtomicFileTest, TheOwnFolderRuleNeverFollowsALink) {
    write(path("elsewhere"), "keep me");
    fs::create_symlink(path("elsewhere"), path("$Profile0"));
    ASSERT_TRUE(replaceFileAtomically(path("$Profile0"), "profile", LinkRule::NeverFollow));
    EXPECT_FALSE(fs::is_symlink(path("$Profile0"))) << "the link is replaced by the file";
    EXPECT_EQ(read(path("$Profile0")), "profile");
    EXPECT_EQ(read(path("elsewhere")), "keep me");
}

// The target does not exist yet, so resolving the link must cope with a missing last part and
// create the file there, not beside or over the link.
TEST_F(AtomicFileTest, ALinkOfOurOwnThatLeadsNowhereCreatesItsTarget) {
    fs::create_symlink(path("created-by-save"), path("link"));
    ASSERT_TRUE(writeFileAtomically(path("link"), "new"));
    EXPECT_TRUE(fs::is_symlink(path("link")));
    EXPECT_EQ(read(path("created-by-save")), "new");
}

// What a killed save leaves behind goes at the next save of the same file;
// nothing that is not such a leftover is touched.
TEST_F(AtomicFileTest, TheNextSaveRemovesStaleTemporariesOfTheFileOnly) {
    struct Case {
        const char* what;
        std::string name;
        bool old = true;
        bool locked = false;
        bool foreign = false;
        bool link = false;
        bool removed;
    };
    // A leftover is removed when its name is a dot, the file's name, a dot and six letters or
    // digits, and it is a regular file of ours, unlocked and older than this save. The first row
    // meets all of that; each later row breaks one condition and must survive.
    const std::vector<Case> cases = {
        {"a killed save's temporary", ".f.ini.a1B2c3", true, false, false, false, true},
        {"one being written right now (locked)", ".f.ini.Q9w8E7", true, true, false, false, false},
        {"one newer than this save", ".f.ini.zzzzzz", false, false, false, false, false},
        {"another file's temporary", ".g.ini.a1B2c3", true, false, false, false, false},
        {"five characters", ".f.ini.a1B2c", true, false, false, false, false},
        {"seven characters", ".f.ini.a1B2c3d", true, false, false, false, false},
        {"not mkstemp's characters", ".f.ini.a1B2-3", true, false, false, false, false},
        {"another user's", ".f.ini.OTHER1", true, false, true, false, false},
        {"a link with the name", ".f.ini.LINK00", true, false, false, true, false},
    };
    write(path("f.ini"), "old");
    std::vector<int> held;
    for (const Case& c : cases) {
        if (c.foreign && !canChown()) {
            continue;
        }
        const std::string p = path(c.name);
        if (c.link) {
            write(path("link-target"), "x");
            fs::create_symlink(path("link-target"), p);
        } else {
            write(p, "partial");
        }
        if (c.foreign) {
            ASSERT_EQ(::chown(p.c_str(), kOtherUser, -1), 0);
        }
        if (c.locked) {
            // A flock belongs to the open file description, so another open of the same file
            // conflicts with it even within this process. The descriptor has to stay open until
            // the save is over, hence the held list.
            const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
            held.push_back(fd);
        }
        if (c.old) {
            // An hour old: from a save before this one.
            const timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
            // Times are set after the content is written, since writing would move them to now.
            // AT_SYMLINK_NOFOLLOW dates the link itself, so the link row is old by its own time
            // and survives for being a link.
            ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
        } else {
            const timespec times[2] = {{::time(nullptr) + 3600, 0}, {::time(nullptr) + 3600, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
        }
    }
    ASSERT_TRUE(writeFileAtomically(path("f.ini"), "new"));
    EXPECT_EQ(read(path("f.ini")), "new");
    for (const Case& c : cases) {
        if (c.foreign && !canChown()) {
            continue;
        }
        // symlink_status looks at the entry itself, so a link counts as present whatever it points
        // to.
        EXPECT_EQ(!fs::exists(fs::symlink_status(path(c.name))), c.removed) << c.what;
    }
    for (int fd : held) {
        ::close(fd);
    }
}

TEST_F(AtomicFileTest, AKilledSavesTemporaryIsGoneAfterTheNextSave) {
    write(path("f"), "old");
    EXPECT_EXIT(
        {
            setAtomicWriteFaultHook([](AtomicWriteStep step) {
                // Dying at the rename leaves a fully written temporary beside the old file, the
                // most complete leftover a killed save can have.
                if (step == AtomicWriteStep::Rename) {
                    _exit(3);
                }
                return 0;
            });
            writeFileAtomically(path("f"), "half");
        },
        ::testing::ExitedWithCode(3), "");
    ASSERT_EQ(entries().size(), 2u) << "the killed save left its temporary";
    // The next save comes later than the killed one.
    for (const std::string& name : entries()) {
        // Both files are dated ten seconds back, since the two saves could otherwise fall so close
        // together that the leftover does not count as older than the second one.
        const timespec times[2] = {{::time(nullptr) - 10, 0}, {::time(nullptr) - 10, 0}};
        ::utimensat(AT_FDCWD, path(name).c_str(), times, 0);
    }
    ASSERT_TRUE(writeFileAtomically(path("f"), "new"));
    EXPECT_EQ(entries(), std::vector<std::string>{"f"});
}

}  // namespace
