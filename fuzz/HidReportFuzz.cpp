// Feeds a HID report descriptor and input reports, as a device presents them,
// to the descriptor parser and the input-report decoding. Input: descriptor
// length (16-bit little-endian), the descriptor, then reports, each a length
// byte and its bytes. For every collection of a parsed descriptor the reports
// go to HidP_GetUsages / GetUsageValue / GetScaledUsageValue directly, and
// through the whole road of a report: a hidraw node (a packet socket standing
// in for it) read by HidrawHandle, then HidDevice::decodeInputReport.
// Checks: caps agree with the parsed fields; usage counts never exceed the
// room given; a list as long as HidP_MaxUsageListLength never is too small;
// reads deliver exactly the input report length with a report id the
// collection uses.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "device/HidDevice.h"
#include "platform/hid/HidReportDescriptor.h"
#include "platform/hid/HidrawHandle.h"

using namespace qm;
using platform::HidReportKind;

namespace {

constexpr size_t kMaxCollections = 4;
constexpr size_t kMaxReports = 16;

// Opens the collections of one descriptor as hidraw handles on socket pairs:
// what the test writes into the other end is what the node delivers.
class SocketBackend : public platform::HidBackend {
  public:
    SocketBackend(std::vector<uint8_t> descriptor, bool numbered)
        : descriptor_(std::move(descriptor)), numbered_(numbered) {}
    ~SocketBackend() override {
        if (peer_ >= 0) {
            ::close(peer_);
        }
    }
    bool enumerate(std::vector<std::string>& paths) override {
        paths.clear();
        return true;
    }
    std::unique_ptr<platform::HidHandle> open(const std::string& path,
                                              const platform::HidOpenFlags& flags,
                                              int* error) override {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
            if (error) {
                *error = errno;
            }
            return nullptr;
        }
        if (peer_ >= 0) {
            ::close(peer_);
        }
        peer_ = fds[1];
        platform::HidrawHandle::Setup setup;
        setup.fd = fds[0];
        setup.canRead = flags.read;
        setup.attributes = {0x0C45, 0x5004, 0x0100};
        setup.descriptor = descriptor_;
        setup.collectionIndex = std::stoi(path);
        setup.numberedReports = numbered_;
        auto handle = platform::HidrawHandle::create(std::move(setup));
        if (!handle && error) {
            *error = errno;
        }
        return handle;
    }
    bool probe(const std::string&) override { return true; }
    std::unique_ptr<platform::HidHotplugWatch> watchHotplug(std::function<void()>) override {
        return nullptr;
    }
    int peer() const { return peer_; }

  private:
    std::vector<uint8_t> descriptor_;
    bool numbered_;
    int peer_ = -1;
};

void checkCollection(const platform::HidCollection& c) {
    const platform::HidCaps& caps = c.caps();
    QM_FUZZ_CHECK(caps.numberInputButtonCaps == c.buttonCaps(HidReportKind::Input).size());
    QM_FUZZ_CHECK(caps.numberInputValueCaps == c.valueCaps(HidReportKind::Input).size());
    QM_FUZZ_CHECK(caps.numberOutputButtonCaps == c.buttonCaps(HidReportKind::Output).size());
    QM_FUZZ_CHECK(caps.numberOutputValueCaps == c.valueCaps(HidReportKind::Output).size());
    QM_FUZZ_CHECK(caps.numberFeatureButtonCaps == c.buttonCaps(HidReportKind::Feature).size());
    QM_FUZZ_CHECK(caps.numberFeatureValueCaps == c.valueCaps(HidReportKind::Feature).size());
    for (const auto& b : c.buttonCaps(HidReportKind::Input)) {
        QM_FUZZ_CHECK(!b.isRange || b.usageMin <= b.usageMax);
    }
}

void decodeDirectly(const platform::HidCollection& c, const std::vector<uint8_t>& report) {
    const uint16_t length = c.caps().inputReportByteLength;
    // The decoders take reports of exactly the input length, as Windows delivers them.
    std::vector<uint8_t> exact(length);
    std::copy_n(report.begin(), std::min<size_t>(report.size(), length), exact.begin());
    for (const auto& b : c.buttonCaps(HidReportKind::Input)) {
        const uint32_t room = c.maxUsageListLength(HidReportKind::Input, b.usagePage);
        std::vector<uint16_t> usages(room + 1);
        uint32_t count = 0xDEAD;
        uint32_t status = c.getUsages(HidReportKind::Input, b.usagePage, usages.data(), room,
                                      &count, exact.data(), exact.size());
        QM_FUZZ_CHECK(status != platform::hidstatus::BufferTooSmall);
        if (status == platform::hidstatus::Success) {
            QM_FUZZ_CHECK(count <= room);
        }
        // A list one short of the room must never be overrun.
        if (room > 0) {
            std::vector<uint16_t> small(room - 1);
            status = c.getUsages(HidReportKind::Input, b.usagePage, small.data(), room - 1, &count,
                                 exact.data(), exact.size());
            if (status == platform::hidstatus::Success ||
                status == platform::hidstatus::BufferTooSmall) {
                QM_FUZZ_CHECK(count <= room - 1);
            }
        }
        // The report as it came, of any length.
        status = c.getUsages(HidReportKind::Input, b.usagePage, usages.data(), room, &count,
                             report.data(), report.size());
        if (status == platform::hidstatus::Success) {
            QM_FUZZ_CHECK(count <= room);
        }
    }
    for (const auto& v : c.valueCaps(HidReportKind::Input)) {
        uint32_t value = 0;
        int32_t scaled = 0;
        c.getUsageValue(HidReportKind::Input, v.usagePage, v.usageMin, &value, exact.data(),
                        exact.size());
        c.getScaledUsageValue(HidReportKind::Input, v.usagePage, v.usageMax, &scaled, exact.data(),
                              exact.size());
        c.getUsageValue(HidReportKind::Input, v.usagePage, v.usageMax, &value, report.data(),
                        report.size());
    }
}

void decodeThroughDevice(const std::vector<uint8_t>& descriptor, bool numbered, size_t index,
                         const std::vector<std::vector<uint8_t>>& reports,
                         const platform::HidCollection& collection) {
    SocketBackend backend(descriptor, numbered);
    device::HidDevice dev(backend);
    if (!dev.open(std::to_string(index), true, false, true, false)) {
        return;
    }
    const uint16_t length = dev.caps().inputReportByteLength;
    QM_FUZZ_CHECK(length == collection.caps().inputReportByteLength);
    for (const auto& report : reports) {
        if (!report.empty()) {
            (void)::send(backend.peer(), report.data(), report.size(), MSG_DONTWAIT);
        }
    }
    const auto& ids = collection.reportIds(HidReportKind::Input);
    std::vector<uint8_t> buffer(std::max<size_t>(length, 1));
    for (size_t i = 0; i <= reports.size(); ++i) {
        size_t got = 0;
        if (!dev.readReport(buffer.data(), buffer.size(), &got, 0)) {
            break;
        }
        QM_FUZZ_CHECK(got == length);
        QM_FUZZ_CHECK(ids.empty() ? buffer[0] == 0
                                  : std::find(ids.begin(), ids.end(), buffer[0]) != ids.end());
        // The listener's own buffer: exactly the length read.
        std::vector<uint8_t> exact(buffer.begin(), buffer.begin() + static_cast<long>(got));
        dev.decodeInputReport(exact.data(), exact.size());
        for (const auto& item : dev.inputSection().dataItems) {
            if (item.isButtonData) {
                QM_FUZZ_CHECK(item.usageList.size() == item.maxUsageListLength);
            }
        }
    }
    dev.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const size_t declared = data[0] | (data[1] << 8);
    const size_t descriptorLength = std::min(declared, size - 2);
    // Exact-size copies: a read past the end is a sanitizer report.
    const std::vector<uint8_t> descriptor(data + 2, data + 2 + descriptorLength);
    std::vector<std::vector<uint8_t>> reports;
    for (size_t at = 2 + descriptorLength; at < size && reports.size() < kMaxReports;) {
        const size_t n = std::min<size_t>(data[at], size - at - 1);
        reports.emplace_back(data + at + 1, data + at + 1 + n);
        at += 1 + n;
    }

    const platform::HidDescriptorParseResult parsed =
        platform::parseReportDescriptor(descriptor.data(), descriptor.size());
    if (!parsed.ok) {
        QM_FUZZ_CHECK(!parsed.error.empty());
        return 0;
    }
    const size_t collections = std::min(parsed.collections.size(), kMaxCollections);
    for (size_t i = 0; i < collections; ++i) {
        const platform::HidCollection& c = parsed.collections[i];
        checkCollection(c);
        for (const auto& report : reports) {
            if (!report.empty()) {
                decodeDirectly(c, report);
            }
        }
        decodeThroughDevice(descriptor, parsed.reportIdsUsed, i, reports, c);
    }
    return 0;
}
