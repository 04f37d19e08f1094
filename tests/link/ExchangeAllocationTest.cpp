// The exchange allocates nothing: frames live on the stack and the command device
// keeps its buffers from open to close. Counted with a replaced operator new in
// every thread of the process, over a backend whose handle allocates nothing and
// over the real hidraw handle on a stand-in node (one end of a socket pair, a
// thread at the other end answering as the keyboard does).
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <ostream>
#include <thread>

#include "FakeHid.h"
#include "platform/hid/HidrawHandle.h"
#include "protocol/CommandSet.h"
#include "protocol/KeyboardLink.h"

// ThreadSanitizer's runtime defines operator new and delete itself, so they
// cannot be replaced in that build and the count is not taken there.
#if defined(__SANITIZE_THREAD__)
#define QM_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QM_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef QM_COUNT_ALLOCATIONS
#define QM_COUNT_ALLOCATIONS 1
#endif

// The replacement pairs malloc with free itself; GCC cannot see that through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
// Every thread counts: the hidraw handle's write worker as much as the caller.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
int* volatile escape = nullptr;
}  // namespace

#if QM_COUNT_ALLOCATIONS
void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#endif

namespace qm::testing {
namespace {

// Answers every frame with itself, status 0, from a fixed buffer.
class EchoBackend : public platform::HidBackend {
  public:
    bool enumerate(std::vector<std::string>& paths) override {
        paths = {"echo#vid_0c45&pid_5004&mi_01"};
        return true;
    }
    std::unique_ptr<platform::HidHandle> open(const std::string&, const platform::HidOpenFlags&,
                                              int* = nullptr) override {
        return std::make_unique<Handle>();
    }
    bool probe(const std::string&) override { return true; }
    std::unique_ptr<platform::HidHotplugWatch> watchHotplug(std::function<void()>) override {
        return nullptr;
    }

  private:
    class Handle : public platform::HidHandle {
      public:
        platform::HidAttributes attributes() const override { return {0x0C45, 0x5004, 0}; }
        const std::vector<uint8_t>& reportDescriptor() const override { return kVendorDescriptor; }
        int collectionIndex() const override { return 0; }
        platform::HidIoResult read(uint8_t* buffer, size_t length, size_t* transferred,
                                   int) override {
            size_t n = std::min(length, last_.size());
            std::memcpy(buffer, last_.data(), n);
            *transferred = n;
            return platform::HidIoResult::Ok;
        }
        platform::HidIoResult write(const uint8_t* buffer, size_t length, size_t* transferred,
                                    int) override {
            std::memcpy(last_.data(), buffer, std::min(length, last_.size()));
            last_[7] = 0;
            *transferred = length;
            return platform::HidIoResult::Ok;
        }
        void cancel() override {}
        int lastError() const override { return 0; }

      private:
        std::array<uint8_t, 64> last_{};
    };
};

// The command interface as a hidraw handle on one end of a SOCK_SEQPACKET pair
// (reports keep their boundaries, as on a hidraw node); a thread at the other
// end answers each frame with itself, status 0, from a buffer on its stack.
class HidrawOnSocketPair : public platform::HidBackend {
  public:
    ~HidrawOnSocketPair() override {
        if (keyboard_.joinable()) {
            keyboard_.join();  // ends when the handle closes its end
        }
    }
    bool enumerate(std::vector<std::string>& paths) override {
        paths = {"pair#vid_0c45&pid_5004&mi_01"};
        return true;
    }
    std::unique_ptr<platform::HidHandle> open(const std::string&, const platform::HidOpenFlags&,
                                              int* = nullptr) override {
        int sv[2];
        if (keyboard_.joinable() ||
            ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) {
            return nullptr;
        }
        ::fcntl(sv[0], F_SETFL, O_NONBLOCK);  // as the backend opens a node
        keyboard_ = std::thread([peer = sv[1]] {
            uint8_t frame[64];
            ssize_t n;
            while ((n = ::recv(peer, frame, sizeof frame, 0)) > 0) {
                frame[7] = 0;
                if (::send(peer, frame, static_cast<size_t>(n), MSG_NOSIGNAL) != n) {
                    break;
                }
            }
            ::close(peer);
        });
        platform::HidrawHandle::Setup setup;
        setup.fd = sv[0];
        setup.canRead = true;
        setup.canWrite = true;
        setup.attributes = {0x0C45, 0x5004, 0};
        setup.descriptor = kVendorDescriptor;
        setup.numberedReports = true;
        return platform::HidrawHandle::create(std::move(setup));
    }
    bool probe(const std::string&) override { return true; }
    std::unique_ptr<platform::HidHotplugWatch> watchHotplug(std::function<void()>) override {
        return nullptr;
    }

  private:
    std::thread keyboard_;
};

struct BackendCase {
    const char* name;
    std::function<std::unique_ptr<platform::HidBackend>()> make;
};

void PrintTo(const BackendCase& c, std::ostream* out) {
    *out << c.name;
}

class ExchangeAllocation : public ::testing::TestWithParam<BackendCase> {};

TEST_P(ExchangeAllocation, CommandsAllocateNothingPerExchange) {
    if (!QM_COUNT_ALLOCATIONS) {
        GTEST_SKIP() << "operator new belongs to ThreadSanitizer in this build";
    }
    std::unique_ptr<platform::HidBackend> backend = GetParam().make();
    protocol::KeyboardLink link(*backend);
    ASSERT_TRUE(link.commandDevice().open("x#vid_0c45&pid_5004&mi_01", true, true, true, false));
    link.setDevicePresent(true);
    long frames = 0;
    link.setFrameTap([&](bool, const uint8_t*, size_t) { ++frames; });
    protocol::DeviceInfoBlock info;
    std::array<uint8_t, 512> image{};
    // What a handle sets up once (the hidraw write worker) is not per exchange.
    ASSERT_EQ(protocol::cmdReadInfo(link, info), protocol::kResultOk);
    frames = 0;

    // The counter sees allocations.
    counting = true;
    allocations = 0;
    int* probe = new int(1);
    escape = probe;  // keeps the compiler from eliding the allocation
    delete probe;
    EXPECT_EQ(allocations, 1);

    allocations = 0;
    int results = 0;
    for (int i = 0; i < 100; ++i) {
        results += protocol::cmdReadInfo(link, info);
        results += protocol::cmdWriteKeymap(link, image.data(), 1);
        results += protocol::cmdReadMacros(link, image.data(), 300);
    }
    long counted = allocations;
    counting = false;

    EXPECT_EQ(results, 300);
    EXPECT_EQ(frames, 100 * (1 + 10 + 6) * 2);
    EXPECT_EQ(counted, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Backends, ExchangeAllocation,
    ::testing::Values(BackendCase{"Echo", [] { return std::make_unique<EchoBackend>(); }},
                      BackendCase{"HidrawOnSocketPair",
                                  [] { return std::make_unique<HidrawOnSocketPair>(); }}),
    [](const ::testing::TestParamInfo<BackendCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace qm::testing
