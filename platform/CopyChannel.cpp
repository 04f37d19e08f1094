/*
 * Passes one fixed-size request between processes of the same user over a Unix stream socket and
 * brings back one integer. On the listening side open() binds, serve() starts a thread, run()
 * accepts one connection at a time and answer() carries it through; close() wakes and joins that
 * thread before the descriptors go. The sending side mirrors answer() step by step, so a change of
 * order or field size must be made in both. Connected sockets are non-blocking, and waits on them
 * are bounded by a deadline.
 */
#include "platform/CopyChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace qm::platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMarkerSize = 4;
// Message at offset 0, wParam at 4, lParam at 12: 20 bytes. Fields are packed one by one, so
// struct padding never reaches the wire.
constexpr size_t kRequestSize = 4 + 8 + 8;
constexpr size_t kReplySize = 8;

// Lowest byte first whatever the host's byte order: 0x0102 in 4 bytes becomes 02 01 00 00. At most
// 8 bytes, since a wider shift is undefined.
void putLe(uint8_t* out, uint64_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
        out[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint64_t getLe(const uint8_t* in, size_t bytes) {
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i) {
        // Widened before the shift: a byte would otherwise promote to int, which cannot be shifted
        // by 32 or more.
        value |= static_cast<uint64_t>(in[i]) << (8 * i);
    }
    return value;
}

bool fillAddress(const std::string& path, sockaddr_un* address) {
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    // The path needs room for its terminator, so a length equal to the field is already too long.
    if (path.size() >= sizeof address->sun_path) {
        return false;
    }
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Clamped at 0 because poll takes a negative timeout as "wait forever".
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Stopped arises only when a wakeFd is passed, so the sending side never gets it.
enum class Io { Ok, Closed, TimedOut, Stopped, Error };

// Waits until fd is ready for events, or the deadline passes, or wakeFd fires.
Io waitFor(int fd, short events, Clock::time_point deadline, int wakeFd) {
    for (;;) {
        pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
        // The timeout is worked out anew on each round, so repeated signals cannot stretch the
        // deadline.
        int rc = ::poll(fds, wakeFd >= 0 ? 2 : 1, remainingMs(deadline));
        if (rc < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Io::Error;
        }
        if (rc == 0) {
            return Io::TimedOut;
        }
        // Tested before fd, so a stop wins even when the socket is ready too.
        if (wakeFd >= 0 && (fds[1].revents & POLLIN) != 0) {
            return Io::Stopped;
        }
        // Hang-ups and socket errors also count as ready; the caller's next recv or send reports
        // them.
        return Io::Ok;
    }
}

// fd is non-blocking; reads exactly size bytes before the deadline.
Io readAll(int fd, uint8_t* data, size_t size, Clock::time_point deadline, int wakeFd = -1) {
    size_t done = 0;
    while (done < size) {
        // Tries first and polls only when nothing is there, so bytes that have already arrived are
        // taken even after the deadline.
        ssize_t n = ::recv(fd, data + done, size - done, 0);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        // The peer closed early. If 12 of 20 bytes had come, they are dropped and the caller sees
        // Closed.
        if (n == 0) {
            return Io::Closed;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return errno == ECONNRESET ? Io::Closed : Io::Error;
        }
        Io waited = waitFor(fd, POLLIN, deadline, wakeFd);
        if (waited != Io::Ok) {
            return waited;
        }
    }
    return Io::Ok;
}

Io writeAll(int fd, const uint8_t* data, size_t size, Clock::time_point deadline, int wakeFd = -1) {
    size_t done = 0;
    while (done < size) {
        // Without MSG_NOSIGNAL, writing to a peer that has gone would raise SIGPIPE, which by
        // default ends the process.
        ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (n >= 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EPIPE || errno == ECONNRESET) {
            return Io::Closed;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return Io::Error;
        }
        Io waited = waitFor(fd, POLLOUT, deadline, wakeFd);
        if (waited != Io::Ok) {
            return waited;
        }
    }
    return Io::Ok;
}

CopySendResult fail(CopySendStatus status) {
    CopySendResult result;
    result.status = status;
    return result;
}

}  // namespace

std::string copySocketPath(const std::string& folder, pid_t pid) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path + "quillmap-" + std::to_string(pid) + ".sock";
}

bool isPeerAllowed(bool uidKnown, uid_t peerUid, uid_t ownUid) {
    // uidKnown matters for root: callers start peerUid at 0, so a failed lookup would otherwise
    // match uid 0.
    return uidKnown && peerUid == ownUid;
}

bool socketPeerUid(int fd, uid_t* uid) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials) {
        return false;
    }
    *uid = credentials.uid;
    return true;
}

CopyChannelServer::CopyChannelServer(uint32_t marker)
    : marker_(marker), peerUid_(socketPeerUid), ownUid_(::geteuid()) {}

CopyChannelServer::~CopyChannelServer() {
    // Joins the thread; destroying a std::thread that is still joinable would terminate the
    // program.
    close();
}

bool CopyChannelServer::open(const std::string& folder, pid_t pid) {
    // Reopening is allowed: an earlier thread and socket are shut down first.
    close();
    std::string path = copySocketPath(folder, pid);
    sockaddr_un address{};
    if (!fillAddress(path, &address)) {
        error_ = ENAMETOOLONG;
        return false;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error_ = errno;
        return false;
    }
    // The name carries our pid, so anything already there was left by a dead
    // process that had the same pid.
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        error_ = errno;
        ::close(fd);
        return false;
    }
    // The mode is narrowed before listen(), while connects are still refused, so nobody gets in
    // under the wider one.
    if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
        error_ = errno;
        ::unlink(path.c_str());
        ::close(fd);
        return false;
    }
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
        error_ = errno;
        ::unlink(path.c_str());
        ::close(fd);
        return false;
    }
    listenFd_ = fd;
    path_ = path;
    error_ = 0;
    return true;
}

bool CopyChannelServer::serve(CopyHandler handler) {
    if (listenFd_ < 0 || thread_.joinable() || !handler) {
        return false;
    }
    // Set before the thread starts and left alone while it runs, so run() reads it without a lock.
    handler_ = std::move(handler);
    thread_ = std::thread([this] { run(); });
    return true;
}

void CopyChannelServer::close() {
    if (thread_.joinable()) {
        uint64_t one = 1;
        // Nothing reads the eventfd back, so it stays readable: it ends a wait inside answer() and
        // then the loop in run().
        ssize_t ignored = ::write(wakeFd_, &one, sizeof one);
        (void)ignored;
        thread_.join();
    }
    if (listenFd_ >= 0) {
        ::unlink(path_.c_str());
        ::close(listenFd_);
        listenFd_ = -1;
    }
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
        wakeFd_ = -1;
    }
    path_.clear();
}

void CopyChannelServer::run() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        int rc = ::poll(fds, 2, -1);
        if (rc < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            return;
        }
        if ((fds[0].revents & POLLIN) == 0) {
            continue;
        }
        // Accepted sockets do not inherit the non-blocking flag on Linux; without it here, recv
        // could block past the deadline and a stop.
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            continue;
        }
        answer(fd);
        ::close(fd);
    }
}

void CopyChannelServer::answer(int fd) {
    uid_t peer = 0;
    bool known = peerUid_ && peerUid_(fd, &peer);
    if (!isPeerAllowed(known, peer, ownUid_)) {
        return;
    }
    // One deadline covers marker and request together, which limits how long a silent peer holds
    // up the connections queued behind it.
    auto deadline = Clock::now() + std::chrono::milliseconds(requestTimeoutMs_);
    uint8_t marker[kMarkerSize];
    putLe(marker, marker_, kMarkerSize);
    if (writeAll(fd, marker, kMarkerSize, deadline, wakeFd_) != Io::Ok) {
        return;
    }
    uint8_t raw[kRequestSize];
    if (readAll(fd, raw, kRequestSize, deadline, wakeFd_) != Io::Ok) {
        return;
    }
    CopyRequest request;
    request.message = static_cast<uint32_t>(getLe(raw, 4));
    request.wParam = getLe(raw + 4, 8);
    request.lParam = static_cast<int64_t>(getLe(raw + 12, 8));
    // No deadline applies to the handler, and the next connection is accepted only after it
    // returns. The reply therefore gets a fresh time allowance.
    intptr_t reply = handler_(request);
    uint8_t answerBytes[kReplySize];
    // Going through int64_t keeps the sign where intptr_t is 32 bits: -1 is sent as eight 0xFF
    // bytes.
    putLe(answerBytes, static_cast<uint64_t>(static_cast<int64_t>(reply)), kReplySize);
    // The reply goes out even when a stop is pending: the sender waits for it.
    writeAll(fd, answerBytes, kReplySize,
             Clock::now() + std::chrono::milliseconds(requestTimeoutMs_));
}

CopySendResult sendToCopy(const std::string& folder, pid_t pid, uint32_t marker,
                          const CopyRequest& request, int timeoutMs) {
    return sendToSocket(copySocketPath(folder, pid), marker, request, timeoutMs);
}

CopySendResult sendToSocket(const std::string& socketPath, uint32_t marker,
                            const CopyRequest& request, int timeoutMs) {
    // Shared by all steps: if connecting takes 3000 of 10000 ms, 7000 remain for marker, request
    // and reply.
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    sockaddr_un address{};
    // The server's open() refuses the same length, so nothing can be listening there.
    if (!fillAddress(socketPath, &address)) {
        return fail(CopySendStatus::NoWindow);
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return fail(CopySendStatus::Failed);
    }
    // Closes the socket on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    // A full backlog makes a non-blocking connect say EAGAIN; try again until
    // the deadline, as a busy window still gets its message in the end.
    for (;;) {
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            break;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN) {
            return fail(CopySendStatus::NoWindow);
        }
        if (remainingMs(deadline) == 0) {
            return fail(CopySendStatus::TimedOut);
        }
        ::usleep(10000);
    }
    uid_t peer = 0;
    bool known = socketPeerUid(fd, &peer);
    if (!isPeerAllowed(known, peer, ::geteuid())) {
        return fail(CopySendStatus::NoWindow);
    }
    uint8_t markerBytes[kMarkerSize];
    switch (readAll(fd, markerBytes, kMarkerSize, deadline)) {
        case Io::Ok:
            break;
        case Io::TimedOut:
            return fail(CopySendStatus::TimedOut);
        default:
            // Closed before the marker: the other side refused us.
            return fail(CopySendStatus::NoWindow);
    }
    // Checked before anything is sent, so a program with another marker never sees the request.
    if (static_cast<uint32_t>(getLe(markerBytes, kMarkerSize)) != marker) {
        return fail(CopySendStatus::NoWindow);
    }
    uint8_t raw[kRequestSize];
    putLe(raw, request.message, 4);
    putLe(raw + 4, request.wParam, 8);
    putLe(raw + 12, static_cast<uint64_t>(request.lParam), 8);
    Io sent = writeAll(fd, raw, kRequestSize, deadline);
    if (sent != Io::Ok) {
        return fail(sent == Io::TimedOut ? CopySendStatus::TimedOut : CopySendStatus::Failed);
    }
    uint8_t replyBytes[kReplySize];
    // This wait includes the handler's running time. After a timeout or a break here the request
    // may still have been carried out, so sending it again can run it twice.
    Io got = readAll(fd, replyBytes, kReplySize, deadline);
    if (got != Io::Ok) {
        return fail(got == Io::TimedOut ? CopySendStatus::TimedOut : CopySendStatus::Failed);
    }
    CopySendResult result;
    result.status = CopySendStatus::Delivered;
    result.reply = static_cast<intptr_t>(static_cast<int64_t>(getLe(replyBytes, kReplySize)));
    return result;
}

}  // namespace qm::platform
