// Reading a file that another user or a mistake may have put in our way. Every
// file the program reads goes through here, so that none of them can hang the
// program, crash it or eat its memory:
// - the path is checked with stat before it is opened, so that nothing but a
//   regular file is ever opened (opening a device can have effects of its own);
// - it is opened with O_NONBLOCK, so a FIFO swapped in between the check and
//   the open cannot block, and checked again with fstat on what was opened;
// - each kind of file has a size limit it can never legitimately exceed; a
//   larger file is refused before anything is allocated for it, and a file that
//   grows past the limit while it is read is refused too.
// What is refused is treated by the caller as missing or damaged.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qm::platform {

enum class FileReadStatus {
    Ok,
    Missing,     // no such file (or a folder on the way is missing)
    NotRegular,  // a folder, FIFO, socket or device
    TooLarge,    // larger than the limit of its kind
    Failed,      // open or read failed: error holds the errno
};

struct FileReadResult {
    FileReadStatus status = FileReadStatus::Failed;
    int error = 0;
    uint64_t limit = 0;  // the limit that applied

    bool ok() const { return status == FileReadStatus::Ok; }
    bool missing() const { return status == FileReadStatus::Missing; }
    // "PATH: not a regular file", "PATH: larger than 65536 bytes", "PATH: Permission denied".
    std::string describe(const std::string& path) const;
};

// An opened regular file of bounded size, read by position. Closed when it goes.
class RegularFile {
  public:
    RegularFile() = default;
    ~RegularFile();
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // Opens path for reading when it is a regular file of at most maxBytes.
    FileReadResult open(const std::string& path, uint64_t maxBytes);

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // As fstat gave it at open.
    const struct stat& status() const { return status_; }
    uint64_t size() const { return static_cast<uint64_t>(status_.st_size); }

    // Exactly length bytes at offset; false on a short file or a read error.
    bool readAt(uint64_t offset, void* destination, size_t length) const;
    // Everything from the start to the end of the file, at most the limit given
    // to open; a file that grew past it is refused (TooLarge).
    FileReadResult readAll(std::string* out) const;
    FileReadResult readAll(std::vector<uint8_t>* out) const;

    void close();

  private:
    int fd_ = -1;
    uint64_t limit_ = 0;
    struct stat status_ {};
};

// The whole file in one call; out is empty unless the result is Ok. status,
// when given, receives what fstat said of the file read.
FileReadResult readRegularFile(const std::string& path, uint64_t maxBytes, std::string* out,
                               struct stat* status = nullptr);
FileReadResult readRegularFile(const std::string& path, uint64_t maxBytes,
                               std::vector<uint8_t>* out, struct stat* status = nullptr);

}  // namespace qm::platform
