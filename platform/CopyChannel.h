// How one copy of the program talks to another, as a window message sent with
// SendMessage would: the first copy listens on a Unix stream socket
// quillmap-<pid>.sock in its private runtime folder; a later copy connects,
// checks the marker the server sends first (a wrong marker means "not our main
// window"), sends one {message, wParam, lParam} request and waits for the reply.
//
// Wire format, all little-endian: server -> client u32 marker; client -> server
// u32 message, u64 wParam, i64 lParam; server -> client i64 reply.
//
// The server refuses (closes without a word) any peer of another user, checked
// with SO_PEERCRED; the client likewise talks only to a server of its own user.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace qm::platform {

struct CopyRequest {
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
};

// Runs on the channel's own thread, one request at a time; what it returns is
// the reply. A GUI hands the request to its UI thread and waits there.
using CopyHandler = std::function<intptr_t(const CopyRequest&)>;

// Reads the uid of a connected peer; false if it cannot be known.
using PeerUidReader = std::function<bool(int fd, uid_t* uid)>;

// folder + "quillmap-<pid>.sock".
std::string copySocketPath(const std::string& folder, pid_t pid);

// The one rule for who may talk to us: a peer whose uid we know and is ours.
bool isPeerAllowed(bool uidKnown, uid_t peerUid, uid_t ownUid);

// The uid behind a connected Unix socket, from SO_PEERCRED.
bool socketPeerUid(int fd, uid_t* uid);

class CopyChannelServer {
  public:
    explicit CopyChannelServer(uint32_t marker);
    ~CopyChannelServer();
    CopyChannelServer(const CopyChannelServer&) = delete;
    CopyChannelServer& operator=(const CopyChannelServer&) = delete;

    // Creates the socket folder + "quillmap-<pid>.sock" (mode 0600) and listens.
    // Connections wait in the backlog until serve() is called, so a copy that
    // starts while this one is still setting up gets its answer once it is ready.
    bool open(const std::string& folder, pid_t pid);
    // Starts the background thread that answers requests with handler.
    bool serve(CopyHandler handler);
    // Stops the thread (after the request in hand is answered) and removes the
    // socket. Must not be called from inside the handler, nor while the handler
    // waits for the calling thread.
    void close();

    bool isOpen() const { return listenFd_ >= 0; }
    const std::string& path() const { return path_; }
    int lastError() const { return error_; }

    // For tests: replace SO_PEERCRED, the uid we accept, and how long a
    // connected peer may take to send its request (default 5 s).
    void setPeerUidReader(PeerUidReader reader) { peerUid_ = std::move(reader); }
    void setOwnUid(uid_t uid) { ownUid_ = uid; }
    void setRequestTimeoutMs(int ms) { requestTimeoutMs_ = ms; }

  private:
    void run();
    void answer(int fd);

    uint32_t marker_;
    int listenFd_ = -1;
    int wakeFd_ = -1;
    int error_ = 0;
    std::string path_;
    std::thread thread_;
    CopyHandler handler_;
    PeerUidReader peerUid_;
    uid_t ownUid_;
    int requestTimeoutMs_ = 5000;
};

enum class CopySendStatus {
    Delivered,  // the other copy handled the request; reply is its answer
    NoWindow,   // nothing listening, another user's socket, refused, or a wrong marker
    TimedOut,   // the other copy did not answer in time
    Failed,     // the connection broke after the marker was accepted
};

struct CopySendResult {
    CopySendStatus status = CopySendStatus::NoWindow;
    intptr_t reply = 0;
};

// Sends request to the copy with that pid and waits at most timeoutMs in all.
CopySendResult sendToCopy(const std::string& folder, pid_t pid, uint32_t marker,
                          const CopyRequest& request, int timeoutMs = 10000);
CopySendResult sendToSocket(const std::string& socketPath, uint32_t marker,
                            const CopyRequest& request, int timeoutMs = 10000);

}  // namespace qm::platform
