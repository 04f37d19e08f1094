/*
 * Opens a file only after its type and size have been checked by path, checks both again on the
 * open descriptor, and then reads it whole or by position. Outcomes travel as a FileReadResult
 * carrying the status, the errno and the limit that applied, from which describe makes a message.
 * A RegularFile owns its descriptor and remembers the limit and the fstat data from open, which
 * the later reads depend on. The one-call functions open a temporary RegularFile, read it to the
 * end and let its destructor close it.
 */
#include "platform/RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace qm::platform {

namespace {

FileReadResult result(FileReadStatus status, int error, uint64_t limit) {
    FileReadResult r;
    r.status = status;
    r.error = error;
    r.limit = limit;
    return r;
}

FileReadResult openFailure(int error, uint64_t limit) {
    // ENOTDIR means that a part of the path before the last is not a folder, so the file cannot
    // exist and counts as missing too.
    if (error == ENOENT || error == ENOTDIR) {
        return result(FileReadStatus::Missing, error, limit);
    }
    return result(FileReadStatus::Failed, error, limit);
}

// Appends up to `room` bytes until the end of the file; *more is set when the
// file holds more than that.
template <typename Buffer>
int readToEnd(int fd, Buffer* out, uint64_t room, bool* more) {
    *more = false;
    char chunk[16384];
    // With a room of 100, a file of 100 bytes delivers them all, leaves a room of 0, and the next
    // read asks for one byte and gets 0: it fits. A file of 101 bytes can deliver 101 at once,
    // more than the room, and is reported as larger without that chunk being appended.
    for (;;) {
        // One byte past the room tells a file that is too large from one that just fits.
        const uint64_t want = std::min<uint64_t>(sizeof chunk, room + 1);
        const ssize_t n = ::read(fd, chunk, static_cast<size_t>(want));
        if (n == 0) {
            return 0;
        }
        if (n < 0) {
            // A signal interrupted the read before any data arrived; nothing is lost by asking
            // again.
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (static_cast<uint64_t>(n) > room) {
            *more = true;
            return 0;
        }
        out->insert(out->end(), chunk, chunk + n);
        room -= static_cast<uint64_t>(n);
    }
}

template <typename Buffer>
FileReadResult readAllInto(int fd, uint64_t limit, uint64_t sizeAtOpen, Buffer* out) {
    out->clear();
    if (fd < 0) {
        return result(FileReadStatus::Failed, EBADF, limit);
    }
    // Reading moves the descriptor's own position, so without this a second readAll would start at
    // the end and return nothing. readAt uses pread and leaves that position alone.
    if (::lseek(fd, 0, SEEK_SET) < 0) {
        return result(FileReadStatus::Failed, errno, limit);
    }
    // The size from open is only a hint that saves reallocations. The file may have grown or
    // shrunk since, and readToEnd goes by what it really reads.
    out->reserve(static_cast<size_t>(std::min(sizeAtOpen, limit)));
    bool more = false;
    const int error = readToEnd(fd, out, limit, &more);
    // A partial read is thrown away and its memory given back, so the caller cannot mistake the
    // first part of a file for the whole.
    if (error != 0 || more) {
        out->clear();
        out->shrink_to_fit();
        return more ? result(FileReadStatus::TooLarge, 0, limit)
                    : result(FileReadStatus::Failed, error, limit);
    }
    return result(FileReadStatus::Ok, 0, limit);
}

// Clears out before opening, so that a failed open leaves no old contents in it. The caller's
// status is written once the open has succeeded, even if the read then fails, and stays untouched
// when the open fails.
template <typename Buffer>
FileReadResult readWhole(const std::string& path, uint64_t maxBytes, Buffer* out,
                         struct stat* status) {
    out->clear();
    RegularFile file;
    FileReadResult opened = file.open(path, maxBytes);
    if (!opened.ok()) {
        return opened;
    }
    if (status != nullptr) {
        *status = file.status();
    }
    return file.readAll(out);
}

}  // namespace

std::string FileReadResult::describe(const std::string& path) const {
    switch (status) {
        case FileReadStatus::Ok:
            return path + ": read";
        case FileReadStatus::Missing:
            return path + ": no such file";
        case FileReadStatus::NotRegular:
            return path + ": not a regular file";
        case FileReadStatus::TooLarge:
            return path + ": larger than " + std::to_string(limit) + " bytes";
        case FileReadStatus::Failed:
            break;
    }
    // A Failed result without an errno, such as a default-constructed one, is described as an
    // input/output error, because strerror(0) would speak of success.
    return path + ": " + std::strerror(error != 0 ? error : EIO);
}

RegularFile::~RegularFile() {
    close();
}

// Taking the descriptor and leaving -1 behind keeps ownership with one object; otherwise both
// destructors would close the same number, which might by then belong to another file.
RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), limit_(other.limit_), status_(other.status_) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    // Without this test, moving an object onto itself would close its own descriptor first and
    // lose the file.
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        limit_ = other.limit_;
        status_ = other.status_;
    }
    return *this;
}

void RegularFile::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

FileReadResult RegularFile::open(const std::string& path, uint64_t maxBytes) {
    // The earlier file is let go before anything can fail, so after a failed open the object is
    // closed and does not still read the previous file.
    close();
    limit_ = maxBytes;
    if (path.empty()) {
        return result(FileReadStatus::Missing, ENOENT, maxBytes);
    }
    // Look before opening: opening a device node can have effects of its own.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) {
        return openFailure(errno, maxBytes);
    }
    if (!S_ISREG(before.st_mode)) {
        return result(FileReadStatus::NotRegular, 0, maxBytes);
    }
    if (static_cast<uint64_t>(before.st_size) > maxBytes) {
        return result(FileReadStatus::TooLarge, 0, maxBytes);
    }
    // O_NONBLOCK: a FIFO put in its place meanwhile opens at once instead of
    // waiting for a writer, and is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return openFailure(errno, maxBytes);
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        // Saved first, because the close that follows may change errno.
        const int error = errno;
        ::close(fd);
        return result(FileReadStatus::Failed, error, maxBytes);
    }
    if (!S_ISREG(opened.st_mode)) {
        ::close(fd);
        return result(FileReadStatus::NotRegular, 0, maxBytes);
    }
    // The size is tested again because the file may have grown, or been replaced by another, since
    // the stat by path.
    if (static_cast<uint64_t>(opened.st_size) > maxBytes) {
        ::close(fd);
        return result(FileReadStatus::TooLarge, 0, maxBytes);
    }
    // The descriptor is stored only after the last check; each refusal above closes it on the
    // spot, as no member owns it yet.
    fd_ = fd;
    status_ = opened;
    return result(FileReadStatus::Ok, 0, maxBytes);
}

bool RegularFile::readAt(uint64_t offset, void* destination, size_t length) const {
    if (fd_ < 0) {
        return false;
    }
    auto* out = static_cast<uint8_t*>(destination);
    while (length > 0) {
        // pread may deliver less than asked, so the loop moves on by what it got. Asking for 10
        // bytes at offset 95 of a 100-byte file gets 5, then 0, and returns false with those 5
        // bytes already written to the destination.
        const ssize_t got = ::pread(fd_, out, length, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        out += got;
        offset += static_cast<uint64_t>(got);
        length -= static_cast<size_t>(got);
    }
    return true;
}

// On an object that is not open the descriptor is -1, which comes back as Failed with EBADF.
FileReadResult RegularFile::readAll(std::string* out) const {
    return readAllInto(fd_, limit_, size(), out);
}

FileReadResult RegularFile::readAll(std::vector<uint8_t>* out) const {
    return readAllInto(fd_, limit_, size(), out);
}

FileReadResult readRegularFile(const std::string& path, uint64_t maxBytes, std::string* out,
                               struct stat* status) {
    return readWhole(path, maxBytes, out, status);
}

FileReadResult readRegularFile(const std::string& path, uint64_t maxBytes,
                               std::vector<uint8_t>* out, struct stat* status) {
    return readWhole(path, maxBytes, out, status);
}

}  // namespace qm::platform
