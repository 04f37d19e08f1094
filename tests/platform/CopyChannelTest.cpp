/*
 * Tests a request channel between two copies of a program over a Unix socket whose file name
 * carries the server's pid. The server is opened, optionally configured, and then told to serve; a
 * client connects, waits for the server's marker, sends one request and receives one reply. The
 * handler runs while the test thread is blocked in its send, so whatever both touch needs a lock
 * or an atomic. Both ends are also played by hand with raw sockets, to show what happens when a
 * peer is silent, foreign or stuck.
 */
#include "platform/CopyChannel.h"

#include "platform/ScratchFolder.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <vector>

namespace qm::platform {
namespace {

using qm::test::ScratchFolder;

// Travels as four little-endian bytes, C3 55 AA 51, ahead of any request. The client compares it
// before it sends anything.
constexpr uint32_t kMarker = 0x51AA55C3;
// Just a number used to build the socket's name, quillmap-4242.sock. No process with this pid has
// to exist.
constexpr pid_t kServerPid = 4242;

// Remembers every request the server handed over.
struct Recorder {
    std::mutex mutex;
    std::vector<CopyRequest> seen;
    intptr_t reply = 1;

    // The returned function keeps a pointer to this object, so the Recorder must outlive the
    // server that holds it. The reply is read under the same lock as the list is written.
    CopyHandler handler() {
        return [this](const CopyRequest& request) {
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back(request);
            return reply;
        };
    }
    size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return seen.size();
    }
};

class CopyChannelTest : public testing::Test {
  protected:
    // Members are destroyed in reverse order, so the server goes first, then the recorder its
    // handler points to, then the folder that holds the socket. Keep this order when adding
    // members.
    ScratchFolder folder_;
    Recorder recorder_;
    CopyChannelServer server_{kMarker};
};

TEST_F(CopyChannelTest, RequestAndReplyCrossWhole) {
    ASSERT_TRUE(server_.open(folder_.path(), kServerPid));
    // Set before serving starts, so no handler can be reading it at the same time. The value is
    // negative and wider than 32 bits, so a reply cut to 32 bits or stripped of its sign would not
    // match.
    recorder_.reply = -0x123456789AB;
    ASSERT_TRUE(server_.serve(recorder_.handler()));

    CopyRequest request;
    request.message = 0x5350;
    // The top bit is set and the eight bytes differ, which exposes truncation, sign trouble and
    // swapped bytes. lParam is negative for the same reason.
    request.wParam = 0xFEDCBA9876543210ull;
    request.lParam = -2;
    CopySendResult result = sendToCopy(folder_.path(), kServerPid, kMarker, request, 5000);
    ASSERT_EQ(CopySendStatus::Delivered, result.status);
    EXPECT_EQ(-0x123456789AB, result.reply);
    ASSERT_EQ(1u, recorder_.count());
    // Read without the lock: the reply has already arrived, so the handler has finished with this
    // entry, and no other client is running.
    EXPECT_EQ(0x5350u, recorder_.seen[0].message);
    EXPECT_EQ(0xFEDCBA9876543210ull, recorder_.seen[0].wParam);
    EXPECT_EQ(-2, recorder_.seen[0].lParam);

    // One request per connection, as many connections as wanted.
    request.message = 0x4D4B;
    EXPECT_EQ(CopySendStatus::Delivered,
              sendToCopy(folder_.path(), kServerPid, kMarker, request, 5000).status);
    EXPECT_EQ(2u, recorder_.count());
}

TEST_F(CopyChannelTest, SocketIsPrivateAndRemovedAtClose) {
    ASSERT_TRUE(server_.open(folder_.path(), kServerPid));
    EXPECT_EQ(folder_ / "quillmap-4242.sock", server_.path());
    struct stat st {};
    // lstat does not follow links, so a link standing at that name would fail the socket check.
    ASSERT_EQ(0, ::lstat(server_.path().c_str(), &st));
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // 0600 keeps other users from connecting. The mask 07777 also covers the setuid, setgid and
    // sticky bits, which must be clear.
    EXPECT_EQ(0600u, st.st_mode & 07777);
    ASSERT_TRUE(server_.serve(recorder_.handler()));

    // Copied before closing, so the check afterwards does not depend on what path() returns for a
    // closed server.
    std::string path = server_.path();
    server_.close();
    EXPECT_NE(0, ::access(path.c_str(), F_OK));
    EXPECT_EQ(CopySendStatus::NoWindow,
              sendToCopy(folder_.path(), kServerPid, kMarker, {}, 2000).status);
}

TEST_F(CopyChannelTest, StaleSocketOfADeadProcessIsReplaced) {
    {
        CopyChannelServer crashed(kMarker);
        ASSERT_TRUE(crashed.open(folder_.path(), kServerPid));
        // Simulates a crash: the file stays behind.
        ASSERT_EQ(0, ::link(crashed.path().c_str(), (folder_ / "kept").c_str()));
    }
    ASSERT_EQ(0, ::rename((folder_ / "kept").c_str(), (folder_ / "quillmap-4242.sock").c_str()));
    ASSERT_TRUE(server_.open(folder_.path(), kServerPid));
    ASSERT_TRUE(server_.serve(recorder_.handler()));
    EXPECT_EQ(CopySendStatus::Delivered,
              sendToCopy(folder_.path(), kServerPid, kMarker, {}, 5000).status);
}

TEST_F(CopyChannelTest, NoServerMeansNoWindow) {
    EXPECT_EQ(CopySendStatus::NoWindow,
              sendToCopy(folder_.path(), kServerPid, kMarker, {}, 2000).status);
}

// Equality is required, so uid 0 is refused as well, and a uid that could not be read is refused
// even if the number happens to match.
TEST(CopyChannelPeer, OnlyAKnownUidEqualToOursIsAllowed) {
    EXPECT_TRUE(isPeerAllowed(true, 1000, 1000));
    EXPECT_FALSE(isPeerAllowed(true, 1001, 1000));
    EXPECT_FALSE(isPeerAllowed(true, 0, 1000));
    EXPECT_FALSE(isPeerAllowed(false, 1000, 1000));
}

TEST_F(CopyChannelTest, PeerOfAnotherUserIsRefusedBeforeTheMarker) {
    ASSERT_TRUE(server_.open(folder_.path(), kServerPid));
    std::atomic<int> asked{0};
    // The reader is installed before serving, so the first connection already goes through it. It
    // runs while the test thread waits in its send, hence the atomic counter.
    server_.setPeerUidReader([&](int fd, uid_t* uid) {
        ++asked;
        if (!socketPeerUid(fd, uid)) {
            return false;
        }
        *uid += 1;  // as if another user had connected
        return true;
    });
    ASSERT_TRUE(server_.serve(recorder_.handler()));
    EXPECT_EQ(CopySendStatus::NoWindow,
              sendToCopy(folder_.path(), kServerPid, kMarker, {0x5350, 1, 0}, 5000).status);
    EXPECT_EQ(1, asked.load());
    EXPECT_EQ(0u, recorder_.count());
}

TEST_F(CopyChannelTest, PeerWhoseUidCannotBeReadIsRefused) {
    ASSERT_TRUE(server_.open(folder_.path(), kServerPid));
    // Returning false says that the uid is unknown, whatever the output holds; the client then
    // sees the same NoWindow as when there is no server.
    server_.setPeerUidReader([](int, uid_t*) { return false; });
    ASSERT_TRUE(server_.serve(recorder_.handler()));
    EXPECT_EQ(CopySendStatus::NoWindow,
              sendToCopy(folder_.path(), kServerPid, kMarker, {0x5350, 1, 0}, 5000).status);
    EXPECT_EQ(0u, recorder_.count());
}

// A listener that answers with another marker and records what the client sends.
TEST_F(CopyChannelTest, WrongMarkerIsNotTalkedTo) {
    std::string path = folder_ / "quillmap-77.sock";
    int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
    // Listening starts before the thread does, so the client's connect succeeds even if accept has
    // not been reached yet.
    ASSERT_EQ(0, ::listen(listener, 1));

    auto received = std::async(std::launch::async, [listener] {
        int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0) {
            return -1;
        }
        // Differs from the expected marker in the last byte alone, so a client that compared fewer
        // than four bytes would accept it.
        uint8_t marker[4] = {0xC3, 0x55, 0xAA, 0x52};  // kMarker + 1<<24, little-endian
        (void)!::write(fd, marker, sizeof marker);
        // Everything the client sends until it closes.
        int total = 0;
        uint8_t buffer[64];
        pollfd p{fd, POLLIN, 0};
        // Bounded by five seconds of silence, so a client that neither sends nor closes cannot
        // hang the test. A read of 0 means that the client closed, which is the expected end.
        while (::poll(&p, 1, 5000) == 1) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            total += static_cast<int>(n);
        }
        ::close(fd);
        return total;
    });
    CopySendResult result = sendToSocket(path, kMarker, {0x4D4B, 7, 0}, 5000);
    EXPECT_EQ(CopySendStatus::NoWindow, result.status);
    EXPECT_EQ(0, received.get()) << "the client sent a request to a stranger";
    ::close(listener);
}

TEST_F(CopyChannelTest, ConnectionsWaitUntilTheServerServes) {
    // open() alone is enough for clients to connect: the kernel queues them until serve() starts
    // accepting. A client that comes early is thus delayed, not turned away.
    ASSERT_TRUE(server_.open(folder_.path(), kServerPid));
    auto sent = std::async(std::launch::async, [this] {
        return sendToCopy(folder_.path(), kServerPid, kMarker, {0x5350, 9, 0}, 5000);
    });
    // The client is connected and waiting for the marker; nothing is handled yet.
    EXPECT_EQ(std::future_status::timeout, sent.wait_for(std::chrono::milliseconds(100)));
    EXPECT_EQ(0u, recorder_.count());
    ASSERT_TRUE(server_.serve(recorder_.handler()));
    EXPECT_EQ(CopySendStatus::Delivered, sent.get().status);
    EXPECT_EQ(1u, recorder_.count());
}

TEST_F(CopyChannelTest, HungPeerCannotHangTheSender) {
    ASSERT_TRUE(server_.open(folder_.path(), kServerPid));
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    ASSERT_TRUE(server_.serve([&](const CopyRequest&) -> intptr_t {
        std::unique_lock<std::mutex> lock(mutex);
        // The limit of ten seconds is far above the sender's 300 ms, so the sender gives up first,
        // yet the handler ends by itself if the release below is never reached. The predicate
        // covers a release that comes before the wait.
        released.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
        return 1;
    }));
    EXPECT_EQ(CopySendStatus::TimedOut,
              sendToCopy(folder_.path(), kServerPid, kMarker, {0x5350, 1, 0}, 300).status);
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    released.notify_all();
    server_.close();  // before the handler's mutex and condition go out of scope
}

TEST_F(CopyChannelTest, SilentClientDoesNotBlockTheNextOne) {
    ASSERT_TRUE(server_.open(folder_.path(), kServerPid));
    // Far below the sender's 5000 ms, so a server held up by the idle connection would still drop
    // it in time to deliver the second request.
    server_.setRequestTimeoutMs(200);
    ASSERT_TRUE(server_.serve(recorder_.handler()));

    int idle = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, server_.path().c_str());
    ASSERT_EQ(0, ::connect(idle, reinterpret_cast<sockaddr*>(&address), sizeof address));

    EXPECT_EQ(CopySendStatus::Delivered,
              sendToCopy(folder_.path(), kServerPid, kMarker, {0x5350, 1, 0}, 5000).status);
    ::close(idle);
}

TEST_F(CopyChannelTest, CloseWhileAPeerIsHalfWayEndsPromptly) {
    ASSERT_TRUE(server_.open(folder_.path(), kServerPid));
    ASSERT_TRUE(server_.serve(recorder_.handler()));
    int idle = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, server_.path().c_str());
    ASSERT_EQ(0, ::connect(idle, reinterpret_cast<sockaddr*>(&address), sizeof address));
    uint8_t marker[4];
    // Receiving the marker proves that the server has accepted this connection and gone on to wait
    // for the request, so close() meets it in the middle of an exchange.
    ASSERT_EQ(4, ::read(idle, marker, 4));  // the server now waits for our request

    // Closing on another thread lets a hang show as a failed three-second wait. The future's
    // destructor waits for the thread, and the idle socket is closed before that, which would
    // release a server still waiting on it.
    auto closed = std::async(std::launch::async, [this] { server_.close(); });
    EXPECT_EQ(std::future_status::ready, closed.wait_for(std::chrono::seconds(3)));
    ::close(idle);
}

}  // namespace
}  // namespace qm::platform
