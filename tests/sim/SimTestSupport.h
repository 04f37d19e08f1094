// Frames built by hand from the wire layout, and a small exchange over a
// handle of the simulated bus, for the emulated keyboard's tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/hid/HidBackend.h"
#include "sim/SimBackend.h"
#include "sim/SimHandle.h"

namespace qm::sim::test {

using Bytes = std::vector<uint8_t>;
using Frame64 = std::array<uint8_t, 64>;

// Request: 04, checksum lo/hi (sum of bytes 3..63), command, length, offset
// lo/hi, status 0, payload.
inline Frame64 request(uint8_t command, uint8_t length, uint16_t offset,
                       const Bytes& payload = {}) {
    Frame64 f{};
    f[0] = 4;
    f[3] = command;
    f[4] = length;
    f[5] = static_cast<uint8_t>(offset & 0xFF);
    f[6] = static_cast<uint8_t>(offset >> 8);
    for (size_t i = 0; i < payload.size() && i < 56; ++i) {
        f[8 + i] = payload[i];
    }
    unsigned sum = 0;
    for (size_t i = 3; i < 64; ++i) {
        sum += f[i];
    }
    f[1] = static_cast<uint8_t>(sum & 0xFF);
    f[2] = static_cast<uint8_t>((sum >> 8) & 0xFF);
    return f;
}

// The answer the keyboard gives: the request's id, command, length and offset
// echoed, the status, the payload, and its own checksum over bytes 3..63.
inline Frame64 answer(const Frame64& req, uint8_t status, const Bytes& payload = {}) {
    Frame64 f{};
    f[0] = 4;
    f[3] = req[3];
    f[4] = req[4];
    f[5] = req[5];
    f[6] = req[6];
    f[7] = status;
    for (size_t i = 0; i < payload.size() && i < 56; ++i) {
        f[8 + i] = payload[i];
    }
    unsigned sum = 0;
    for (size_t i = 3; i < 64; ++i) {
        sum += f[i];
    }
    f[1] = static_cast<uint8_t>(sum & 0xFF);
    f[2] = static_cast<uint8_t>((sum >> 8) & 0xFF);
    return f;
}

inline Bytes payloadOf(const Frame64& answerFrame, size_t length) {
    return Bytes(answerFrame.begin() + 8, answerFrame.begin() + 8 + static_cast<long>(length));
}

inline Bytes slice(const Bytes& bytes, size_t offset, size_t length) {
    return Bytes(bytes.begin() + static_cast<long>(offset),
                 bytes.begin() + static_cast<long>(offset + length));
}

// The boot command: report id 4 and the code 0xEE in bytes 3 and 4, no checksum.
inline Frame64 bootFrame() {
    Frame64 f{};
    f[0] = 4;
    f[3] = 0xEE;
    f[4] = 0xEE;
    return f;
}

// Waits, at most 5 s, until a read or write is blocked on the handle, so that a
// cancel or an unplug meets the call it means to interrupt instead of racing it.
inline bool waitUntilBlocked(const platform::HidHandle& h) {
    const auto& handle = dynamic_cast<const SimHandle&>(h);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (handle.blockedCalls() == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return handle.blockedCalls() > 0;
}

inline std::unique_ptr<platform::HidHandle> openCommand(SimBackend& bus, const SimKeyboard& kb) {
    int error = 0;
    auto h = bus.open(kb.path(SimInterface::Command),
                      {.read = true, .write = true, .overlapped = true}, &error);
    EXPECT_NE(h, nullptr) << "open failed, errno " << error;
    return h;
}

// Writes the request and reads one answer (5 s bound).
inline ::testing::AssertionResult exchange(platform::HidHandle& h, const Frame64& req,
                                           Frame64& out) {
    size_t n = 0;
    auto w = h.write(req.data(), req.size(), &n, 1000);
    if (w != platform::HidIoResult::Ok) {
        return ::testing::AssertionFailure() << "write result " << static_cast<int>(w);
    }
    auto r = h.read(out.data(), out.size(), &n, 5000);
    if (r != platform::HidIoResult::Ok) {
        return ::testing::AssertionFailure() << "read result " << static_cast<int>(r);
    }
    if (n != 64) {
        return ::testing::AssertionFailure() << "read " << n << " bytes";
    }
    return ::testing::AssertionSuccess();
}

// A fresh folder under the system temp dir, removed at the end of the test.
class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quillmap-sim-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace qm::sim::test
