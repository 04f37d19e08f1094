#include "platform/NamedEvents.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <memory>
#include <vector>

namespace qm::platform {
namespace {

// Names of our own for every test, so that the real ones are never touched.
std::string testPrefix() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    return "QuillmapTest_" + std::to_string(::getpid()) + "_" + info->name() + "_";
}

bool exists(const std::string& name) {
    sem_t* handle = ::sem_open(name.c_str(), 0);
    if (handle == SEM_FAILED) {
        return errno != ENOENT;
    }
    ::sem_close(handle);
    return true;
}

int valueOf(const std::string& name) {
    sem_t* handle = ::sem_open(name.c_str(), 0);
    if (handle == SEM_FAILED) {
        return -1;
    }
    int value = -1;
    ::sem_getvalue(handle, &value);
    ::sem_close(handle);
    return value;
}

TEST(NamedEvents, NamesCarryTheUidAndAreNumberedWithAtLeastTwoDigits) {
    EXPECT_EQ("/Quillmap_Event_1000_Main_01", NamedEvents::eventName("Quillmap_Event_", 1000, 1));
    EXPECT_EQ("/Quillmap_Event_1000_Main_09", NamedEvents::eventName("Quillmap_Event_", 1000, 9));
    EXPECT_EQ("/Quillmap_Event_0_Main_99", NamedEvents::eventName("Quillmap_Event_", 0, 99));
    EXPECT_EQ("/Quillmap_Event_65534_Main_100",
              NamedEvents::eventName("Quillmap_Event_", 65534, 100));
    EXPECT_EQ("/Quillmap_Event_1000_Main_212",
              NamedEvents::eventName("Quillmap_Event_", 1000, 212));
}

TEST(NamedEvents, AllAreCreatedUnsignalledPrivateAndRemovedAtExit) {
    const std::string prefix = testPrefix();
    {
        NamedEvents events(prefix);
        ASSERT_EQ(212, events.create());
        for (int number : {1, 2, 99, 100, 212}) {
            std::string name = NamedEvents::eventName(prefix, ::getuid(), number);
            EXPECT_EQ(0, valueOf(name)) << name;
            struct stat st {};
            ASSERT_EQ(0, ::stat(("/dev/shm/sem." + name.substr(1)).c_str(), &st)) << name;
            EXPECT_EQ(0600u, st.st_mode & 0777) << name;
        }
        EXPECT_FALSE(exists(NamedEvents::eventName(prefix, ::getuid(), 213)));
        EXPECT_FALSE(exists(NamedEvents::eventName(prefix, ::getuid(), 0)));
    }
    for (int number = 1; number <= NamedEvents::kCount; ++number) {
        ASSERT_FALSE(exists(NamedEvents::eventName(prefix, ::getuid(), number))) << number;
    }
}

TEST(NamedEvents, LeftoverOfOursIsTakenOverAndReset) {
    const std::string prefix = testPrefix();
    std::string name = NamedEvents::eventName(prefix, ::getuid(), 5);
    sem_t* leftover = ::sem_open(name.c_str(), O_CREAT | O_EXCL, 0600, 3);
    ASSERT_NE(SEM_FAILED, leftover);
    ::sem_close(leftover);
    {
        NamedEvents events(prefix);
        EXPECT_EQ(212, events.create());
        EXPECT_TRUE(events.isOpen(5));
        EXPECT_EQ(0, valueOf(name));
    }
    // Only what this run made is removed; the name it found stays for its owner.
    EXPECT_TRUE(exists(name));
    EXPECT_FALSE(exists(NamedEvents::eventName(prefix, ::getuid(), 6)));
    ::sem_unlink(name.c_str());
}

// Stands for another user's semaphore: it exists and we may not open it. Root
// may open anything, so then the check runs in a child that drops to nobody.
TEST(NamedEvents, OneThatCannotBeOpenedIsSkipped) {
    const std::string prefix = testPrefix();
    // The names of the user who runs the test, squatted on by someone else.
    const uid_t owner = ::getuid();
    std::string name = NamedEvents::eventName(prefix, owner, 7);
    sem_t* foreign = ::sem_open(name.c_str(), O_CREAT | O_EXCL, 0, 0);
    ASSERT_NE(SEM_FAILED, foreign);
    ::sem_close(foreign);

    auto check = [&]() -> int {
        NamedEvents events(prefix, owner);
        int failures = 0;
        failures += events.create() == 211 ? 0 : 1;
        failures += events.isOpen(7) ? 2 : 0;
        failures += events.isOpen(8) ? 0 : 4;
        events.close();
        failures += exists(NamedEvents::eventName(prefix, owner, 8)) ? 8 : 0;
        return failures;
    };
    if (::geteuid() != 0) {
        EXPECT_EQ(0, check());
    } else {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::_exit(::setgid(65534) == 0 && ::setuid(65534) == 0 ? check() : 100);
        }
        int status = 0;
        ASSERT_EQ(child, ::waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status)) << "bits: 1 count, 2 opened, 4 missing, 8 left behind";
    }
    EXPECT_TRUE(exists(name));
    ::sem_unlink(name.c_str());
}

// Leftovers of a copy that never reached its exit path are this user's names in
// either naming; nothing of another user, nothing that only looks alike.
TEST(NamedEvents, LeftoversOfThisUserAreRemovedAndNothingElse) {
    const std::string prefix = testPrefix();
    const uid_t me = ::getuid();
    const uid_t other = me + 1;
    const std::string mine = prefix + std::to_string(me) + "_";
    struct Case {
        std::string name;   // without the leading '/'
        bool chownToOther;  // the file belongs to another user (needs root)
        bool removed;
    };
    const std::vector<Case> cases = {
        {mine + "Main_01", false, true},
        {mine + "Main_99", false, true},
        {mine + "Main_212", false, true},
        {prefix + "Main_07", false, true},  // the earlier naming, without the uid
        {prefix + std::to_string(other) + "_Main_01", false, false},  // another user's name
        {mine + "Main_05", true, false},  // our name, but another user's file
        {mine + "Main_1", false, false},  // not an event number
        {mine + "Main_1000", false, false},
        {mine + "Main_0x", false, false},
        {mine + "Other_01", false, false},
        {"X" + mine + "Main_01", false, false},
    };
    for (const Case& c : cases) {
        if (c.chownToOther && ::geteuid() != 0) {
            continue;
        }
        sem_t* handle = ::sem_open(("/" + c.name).c_str(), O_CREAT | O_EXCL, 0600, 0);
        ASSERT_NE(SEM_FAILED, handle) << c.name;
        ::sem_close(handle);
        if (c.chownToOther) {
            ASSERT_EQ(0, ::chown(("/dev/shm/sem." + c.name).c_str(), other, other)) << c.name;
        }
    }

    int expected = 0;
    for (const Case& c : cases) {
        expected += c.removed ? 1 : 0;
    }
    EXPECT_EQ(expected, NamedEvents::removeLeftovers(prefix, me));

    for (const Case& c : cases) {
        if (c.chownToOther && ::geteuid() != 0) {
            continue;
        }
        EXPECT_EQ(!c.removed, exists("/" + c.name)) << c.name;
        ::sem_unlink(("/" + c.name).c_str());
    }
}

// The whole set of a copy that was killed: all 212 go, and a new set can be made.
TEST(NamedEvents, AKilledCopysSetIsClearedForTheNextStart) {
    const std::string prefix = testPrefix();
    auto killed = std::make_unique<NamedEvents>(prefix);
    ASSERT_EQ(212, killed->create());
    // What a kill leaves: the names, without anyone holding them.
    for (int number = 1; number <= NamedEvents::kCount; ++number) {
        ASSERT_TRUE(exists(NamedEvents::eventName(prefix, ::getuid(), number)));
    }
    EXPECT_EQ(212, NamedEvents::removeLeftovers(prefix, ::getuid()));
    for (int number = 1; number <= NamedEvents::kCount; ++number) {
        ASSERT_FALSE(exists(NamedEvents::eventName(prefix, ::getuid(), number))) << number;
    }
    NamedEvents next(prefix);
    EXPECT_EQ(212, next.create());
    next.close();
    killed.reset();
}

}  // namespace
}  // namespace qm::platform
