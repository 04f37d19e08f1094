#include "platform/NamedEvents.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>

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

TEST(NamedEvents, NamesAreNumberedWithAtLeastTwoDigits) {
    EXPECT_EQ("/Quillmap_Event_Main_01", NamedEvents::eventName("Quillmap_Event_", 1));
    EXPECT_EQ("/Quillmap_Event_Main_09", NamedEvents::eventName("Quillmap_Event_", 9));
    EXPECT_EQ("/Quillmap_Event_Main_99", NamedEvents::eventName("Quillmap_Event_", 99));
    EXPECT_EQ("/Quillmap_Event_Main_100", NamedEvents::eventName("Quillmap_Event_", 100));
    EXPECT_EQ("/Quillmap_Event_Main_212", NamedEvents::eventName("Quillmap_Event_", 212));
}

TEST(NamedEvents, AllAreCreatedUnsignalledPrivateAndRemovedAtExit) {
    const std::string prefix = testPrefix();
    {
        NamedEvents events(prefix);
        ASSERT_EQ(212, events.create());
        for (int number : {1, 2, 99, 100, 212}) {
            std::string name = NamedEvents::eventName(prefix, number);
            EXPECT_EQ(0, valueOf(name)) << name;
            struct stat st {};
            ASSERT_EQ(0, ::stat(("/dev/shm/sem." + name.substr(1)).c_str(), &st)) << name;
            EXPECT_EQ(0600u, st.st_mode & 0777) << name;
        }
        EXPECT_FALSE(exists(NamedEvents::eventName(prefix, 213)));
        EXPECT_FALSE(exists(NamedEvents::eventName(prefix, 0)));
    }
    for (int number = 1; number <= NamedEvents::kCount; ++number) {
        ASSERT_FALSE(exists(NamedEvents::eventName(prefix, number))) << number;
    }
}

TEST(NamedEvents, LeftoverOfOursIsTakenOverAndReset) {
    const std::string prefix = testPrefix();
    std::string name = NamedEvents::eventName(prefix, 5);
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
    EXPECT_FALSE(exists(NamedEvents::eventName(prefix, 6)));
    ::sem_unlink(name.c_str());
}

// Stands for another user's semaphore: it exists and we may not open it. Root
// may open anything, so then the check runs in a child that drops to nobody.
TEST(NamedEvents, OneThatCannotBeOpenedIsSkipped) {
    const std::string prefix = testPrefix();
    std::string name = NamedEvents::eventName(prefix, 7);
    sem_t* foreign = ::sem_open(name.c_str(), O_CREAT | O_EXCL, 0, 0);
    ASSERT_NE(SEM_FAILED, foreign);
    ::sem_close(foreign);

    auto check = [&]() -> int {
        NamedEvents events(prefix);
        int failures = 0;
        failures += events.create() == 211 ? 0 : 1;
        failures += events.isOpen(7) ? 2 : 0;
        failures += events.isOpen(8) ? 0 : 4;
        events.close();
        failures += exists(NamedEvents::eventName(prefix, 8)) ? 8 : 0;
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

}  // namespace
}  // namespace qm::platform
