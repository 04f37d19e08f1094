// A sway/i3 compositor of the test's own on a Unix socket: it answers the
// client's subscription and tree requests, checks them byte for byte, then
// sends what the test scripts, in the pieces it gives. One client only.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "autoswitch/I3IpcActiveWindow.h"

namespace qm::test {

inline std::string header(uint32_t length, uint32_t type) {
    std::string h = "i3-ipc";
    h.append(reinterpret_cast<const char*>(&length), 4);
    h.append(reinterpret_cast<const char*>(&type), 4);
    return h;
}

class ScriptedCompositor {
  public:
    explicit ScriptedCompositor(const std::string& path) {
        listenFd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        EXPECT_EQ(::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        EXPECT_EQ(::listen(listenFd_, 1), 0);
    }
    ~ScriptedCompositor() {
        if (thread_.joinable()) {
            thread_.join();
        }
        ::close(clientFd_);
        ::close(listenFd_);
    }
    // Accepts the client, checks its two requests byte for byte and answers them.
    void serveHandshake(const std::string& tree) {
        thread_ = std::thread([this, tree] {
            clientFd_ = ::accept(listenFd_, nullptr, nullptr);
            received_ = readExactly(header(0, 0).size() + 10);
            send(autoswitch::i3ipc::frame(2, R"({"success":true})"));
            received_ += readExactly(header(0, 0).size());
            send(autoswitch::i3ipc::frame(4, tree));
        });
    }
    std::string handshake() {
        thread_.join();
        return received_;
    }
    void send(const std::string& bytes) {
        ASSERT_EQ(::write(clientFd_, bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    void hangUp() {
        ::close(clientFd_);
        clientFd_ = -1;
    }

  private:
    std::string readExactly(size_t length) {
        std::string bytes(length, '\0');
        size_t got = 0;
        while (got < length) {
            const ssize_t n = ::read(clientFd_, bytes.data() + got, length - got);
            if (n <= 0) {
                break;
            }
            got += static_cast<size_t>(n);
        }
        return bytes.substr(0, got);
    }

    int listenFd_ = -1;
    int clientFd_ = -1;
    std::thread thread_;
    std::string received_;
};

}  // namespace qm::test
