// The exchange allocates nothing: frames live on the stack and the command device
// keeps its buffers from open to close. Counted with a replaced operator new on
// the exchanging thread, over a backend whose handle allocates nothing either.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

#include "FakeHid.h"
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
thread_local bool counting = false;
thread_local long allocations = 0;
int* volatile escape = nullptr;
}  // namespace

#if QM_COUNT_ALLOCATIONS
void* operator new(std::size_t size) {
    if (counting) {
        ++allocations;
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

TEST(ExchangeAllocation, CommandsAllocateNothingPerExchange) {
    if (!QM_COUNT_ALLOCATIONS) {
        GTEST_SKIP() << "operator new belongs to ThreadSanitizer in this build";
    }
    EchoBackend backend;
    protocol::KeyboardLink link(backend);
    ASSERT_TRUE(link.commandDevice().open("echo#vid_0c45&pid_5004&mi_01", true, true, true, false));
    link.setDevicePresent(true);
    long frames = 0;
    link.setFrameTap([&](bool, const uint8_t*, size_t) { ++frames; });
    protocol::DeviceInfoBlock info;
    std::array<uint8_t, 512> image{};

    // The counter sees allocations on this thread.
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

}  // namespace
}  // namespace qm::testing
