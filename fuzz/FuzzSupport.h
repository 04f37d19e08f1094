// What the fuzz targets share: the invariant check that aborts (so libFuzzer
// keeps the input), an in-memory file for parsers that only read paths, and
// a prompt that shows nothing.
#pragma once

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/UserPrompt.h"

#define QM_FUZZ_CHECK(condition)                                                                   \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

namespace qm::fuzz {

// A memfd reachable by path (/proc/self/fd/N), rewritten for each input: the
// file parsers see a regular file without a byte touching the disk.
class MemFile {
  public:
    MemFile() : fd_(::memfd_create("quillmap-fuzz", MFD_CLOEXEC)) {
        if (fd_ < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    MemFile(const MemFile&) = delete;
    MemFile& operator=(const MemFile&) = delete;
    ~MemFile() { ::close(fd_); }

    const std::string& path() const { return path_; }

    void assign(const uint8_t* data, size_t size) {
        if (::ftruncate(fd_, 0) != 0) {
            std::abort();
        }
        size_t done = 0;
        while (done < size) {
            ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
            if (n <= 0) {
                std::abort();
            }
            done += static_cast<size_t>(n);
        }
    }

  private:
    int fd_;
    std::string path_;
};

// A private folder for parsers that take a folder or replace files by rename.
// On /dev/shm where it can be, so that the fsync of each atomic replacement
// costs no disk write; removed when the process ends normally.
class TempFolder {
  public:
    TempFolder() {
        struct stat st {};
        const char* tmp = std::getenv("TMPDIR");
        std::string base = ::stat("/dev/shm", &st) == 0 && ::access("/dev/shm", W_OK) == 0
                               ? "/dev/shm"
                               : (tmp && *tmp ? tmp : "/tmp");
        removeLeftovers(base);
        std::string pattern = base + "/quillmap-fuzz-" + std::to_string(::getpid()) + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        path_ = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    // A target that aborts (that is how it reports) leaves its folder behind:
    // the folders of processes that are gone are removed on the next start.
    static void removeLeftovers(const std::string& base) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
            const std::string name = entry.path().filename().string();
            const std::string prefix = "quillmap-fuzz-";
            if (name.rfind(prefix, 0) != 0) {
                continue;
            }
            const std::string pid =
                name.substr(prefix.size(), name.find('-', prefix.size()) - prefix.size());
            if (!pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos &&
                ::access(("/proc/" + pid).c_str(), F_OK) != 0) {
                std::filesystem::remove_all(entry.path(), ec);
            }
        }
    }

    std::string path_;
};

class SilentPrompt : public platform::UserPrompt {
  public:
    void message(const std::string&) override { ++messages; }
    void topmostMessage(const std::string&) override { ++messages; }
    bool askYesNo(const std::string&) override { return false; }
    int messages = 0;
};

}  // namespace qm::fuzz
