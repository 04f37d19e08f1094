// Things another user or a mistake can put where the program expects a file
// it reads: a FIFO (an open for reading waits for a writer that never comes),
// a folder, a link to an endless device, a file far larger than any real one.
// Tests plant each kind and check that the reader refuses it, at once, without
// crashing; a read that hangs on the FIFO is freed when the test gives up.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qm::test {

enum class Hostile { Fifo, Folder, LinkToDevZero, Oversized };

inline const char* hostileName(Hostile kind) {
    switch (kind) {
        case Hostile::Fifo:
            return "FIFO";
        case Hostile::Folder:
            return "folder";
        case Hostile::LinkToDevZero:
            return "link to /dev/zero";
        case Hostile::Oversized:
            return "oversized file";
    }
    return "?";
}

inline std::vector<Hostile> allHostileKinds() {
    return {Hostile::Fifo, Hostile::Folder, Hostile::LinkToDevZero, Hostile::Oversized};
}

// Replaces whatever is at path. An oversized file is sparse: `size` bytes of
// zeros that take no room on the disk.
inline void plantHostile(Hostile kind, const std::string& path, uint64_t size = 200u << 20) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    switch (kind) {
        case Hostile::Fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
            break;
        case Hostile::Folder:
            ASSERT_TRUE(std::filesystem::create_directory(path)) << path;
            break;
        case Hostile::LinkToDevZero:
            ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0) << path;
            break;
        case Hostile::Oversized: {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0) << path;
            ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
            ::close(fd);
            break;
        }
    }
}

// Runs work and waits for it at most `limit`. A reader stuck on a FIFO at
// fifoPath is then freed (a writer comes and goes, so it reads an end of
// file) and the test fails instead of hanging.
inline bool finishesWithin(std::function<void()> work,
                           std::chrono::seconds limit = std::chrono::seconds(20),
                           const std::string& fifoPath = {}) {
    auto done = std::async(std::launch::async, std::move(work));
    if (done.wait_for(limit) == std::future_status::ready) {
        done.get();
        return true;
    }
    while (!fifoPath.empty() &&
           done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        const int fd = ::open(fifoPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
        }
        if (done.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready) {
            break;
        }
    }
    return false;
}

}  // namespace qm::test
