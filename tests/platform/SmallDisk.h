// A tiny file system of its own (tmpfs of a few pages) mounted on a scratch
// folder, for tests of what a full disk does to a save. Mounting needs root
// and a system that allows it; where it cannot be had, available() is false
// and the test skips the rows that need it, saying why.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace qm::test {

class SmallDisk {
  public:
    explicit SmallDisk(size_t kilobytes) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quillmap-disk-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            why_ = std::strerror(errno);
            return;
        }
        path_ = pattern;
        const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0700";
        if (::geteuid() != 0) {
            why_ = "mounting a small file system needs root";
        } else if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                           options.c_str()) != 0) {
            why_ = std::string("cannot mount a small tmpfs: ") + std::strerror(errno);
        } else {
            mounted_ = true;
        }
    }
    ~SmallDisk() {
        if (mounted_) {
            ::umount2(path_.c_str(), MNT_DETACH);
        }
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool available() const { return mounted_; }
    const std::string& whyNot() const { return why_; }
    // The mount point, without trailing '/'.
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::string why_;
    bool mounted_ = false;
};

}  // namespace qm::test
