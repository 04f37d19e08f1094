/*
 * Exercises a lock on a folder through its three outcomes: Acquired, HeldElsewhere and Failed.
 * Each test works in a ScratchFolder of its own, and contention is produced both by two lock
 * objects in one process and by a forked child. A lock is given up in three ways here: by
 * release(), by destruction and by the end of the holding process.
 */
#include "platform/InstanceLock.h"

#include "platform/ScratchFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qm::platform {
namespace {

using qm::test::ScratchFolder;

TEST(InstanceLock, OnlyOneHolderAtATimeAndReleaseFreesIt) {
    ScratchFolder folder;
    InstanceLock first;
    InstanceLock second;
    ASSERT_EQ(InstanceLock::State::Acquired, first.acquire(folder.path()));
    EXPECT_TRUE(first.held());
    EXPECT_EQ(InstanceLock::State::HeldElsewhere, second.acquire(folder.path()));
    EXPECT_FALSE(second.held());

    // The object that was just refused is used again, so a HeldElsewhere result must leave it able
    // to acquire later.
    first.release();
    EXPECT_EQ(InstanceLock::State::Acquired, second.acquire(folder.path()));

    struct stat st {};
    ASSERT_EQ(0, ::stat((folder / InstanceLock::kFileName).c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
}

TEST(InstanceLock, DestructionReleases) {
    ScratchFolder folder;
    {
        // No release() here: the end of this block is the only thing that can free the folder for
        // the second lock.
        InstanceLock first;
        ASSERT_EQ(InstanceLock::State::Acquired, first.acquire(folder.path()));
    }
    InstanceLock second;
    EXPECT_EQ(InstanceLock::State::Acquired, second.acquire(folder.path()));
}

TEST(InstanceLock, HeldInAnotherProcessUntilItEnds) {
    ScratchFolder folder;
    int ready[2];
    int finish[2];
    ASSERT_EQ(0, ::pipe(ready));
    ASSERT_EQ(0, ::pipe(finish));
    // Both pipes exist before the fork, so parent and child share them: ready reports the child's
    // result, finish keeps it alive.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(finish[1]);
        InstanceLock lock;
        char state = lock.acquire(folder.path()) == InstanceLock::State::Acquired ? 'A' : 'F';
        (void)!::write(ready[1], &state, 1);
        // Blocks until every write end of finish is closed, which is why the child closed its own
        // copy first. The _exit that follows skips destructors, so the lock goes with the process,
        // not through ~InstanceLock.
        char done;
        (void)!::read(finish[0], &done, 1);
        ::_exit(0);
    }
    char state = 0;
    // Waiting for this byte guarantees that the child has tried the lock before the parent does.
    ASSERT_EQ(1, ::read(ready[0], &state, 1));
    ASSERT_EQ('A', state);

    InstanceLock mine;
    EXPECT_EQ(InstanceLock::State::HeldElsewhere, mine.acquire(folder.path()));

    ::close(finish[1]);  // the child reads end-of-file and exits
    int status = 0;
    // The child must be gone before the retry, or the lock could still be held.
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_EQ(InstanceLock::State::Acquired, mine.acquire(folder.path()));
    for (int fd : {ready[0], ready[1], finish[0]}) {
        ::close(fd);
    }
}

TEST(InstanceLock, FailsOnAMissingFolderOrAPlantedLink) {
    ScratchFolder folder;
    InstanceLock lock;
    EXPECT_EQ(InstanceLock::State::Failed, lock.acquire(folder / "missing"));
    EXPECT_NE(0, lock.lastError());

    // The target is never created, so the link dangles; an open that followed it with O_CREAT
    // would make the file.
    std::string target = folder / "target";
    ASSERT_EQ(0, ::symlink(target.c_str(), (folder / InstanceLock::kFileName).c_str()));
    EXPECT_EQ(InstanceLock::State::Failed, lock.acquire(folder.path()));
    EXPECT_FALSE(lock.held());
    EXPECT_NE(0, ::access(target.c_str(), F_OK)) << "the link's target must not be created";
}

}  // namespace
}  // namespace qm::platform
