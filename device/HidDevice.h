// One opened HID interface: the only door to the keyboard. It lists the HID
// interfaces of the machine, opens one by path, learns its attributes and
// report capabilities from the descriptor parser, moves whole reports with a
// time-out and decodes input reports into usages.
//
// The process has two: the command device (owned by protocol::KeyboardLink)
// and the event device (owned by the event listener). The record has no lock of
// its own; the only cross-thread call is close(), which wakes a transfer that
// waits on another thread and waits for it to leave before the handle goes.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/hid/HidBackend.h"
#include "platform/hid/HidReportDescriptor.h"

namespace qm::device {

// One decoded element of a report: a button caps or a single value usage.
struct DataItem {
    bool isButtonData = false;
    uint16_t usagePage = 0;
    uint32_t status = 0;  // last parser status for this item
    uint32_t reportId = 0;
    bool isDataSet = false;
    // Button item.
    uint32_t usageMin = 0;
    uint32_t usageMax = 0;
    uint32_t maxUsageListLength = 0;
    std::vector<uint16_t> usageList;  // maxUsageListLength entries, 0 after the last usage
    // Value item.
    uint16_t usage = 0;
    uint32_t value = 0;
    int32_t scaledValue = 0;
};

struct ReportSection {
    std::vector<uint8_t> reportBuffer;  // zero-filled, the caps' byte length of that kind
    std::vector<DataItem> dataItems;    // one per button caps, then one per value usage
    std::vector<platform::HidButtonCaps> buttonCaps;
    std::vector<platform::HidValueCaps> valueCaps;
};

class HidDevice {
  public:
    // Device paths longer than this are refused (Windows' MAX_PATH including the terminator).
    static constexpr size_t kMaxPath = 260;
    static constexpr size_t kInitialListCapacity = 8;

    explicit HidDevice(platform::HidBackend& backend);
    ~HidDevice();
    HidDevice(const HidDevice&) = delete;
    HidDevice& operator=(const HidDevice&) = delete;

    // Builds a new interface list (the previous one is freed first) and resets the cursor.
    bool enumerate();
    // The path at the cursor, then advances; null when the list is empty or exhausted.
    // The string stays valid until the next enumerate() or freeList().
    const char* nextPath();
    void freeList();
    int interfaceCount() const { return count_; }
    size_t listCapacity() const { return capacity_; }

    bool open(const std::string& path, bool read, bool write, bool overlapped, bool exclusive);
    // Safe against transfers on other threads: one waiting elsewhere returns false at
    // once and is left before the handle goes. Not safe against decodeInputReport().
    void close();
    // Stops a listener from another thread without freeing what it may be decoding:
    // the transfer waiting now and every later one fail until the next open().
    void interrupt();
    bool isOpen() const;

    bool readReport(uint8_t* buffer, size_t length, size_t* bytesRead, int timeoutMs);
    bool writeReport(const uint8_t* buffer, size_t length, size_t* bytesWritten, int timeoutMs);

    bool decodeInputReport(const uint8_t* report, size_t length);

    const std::string& devicePath() const { return path_; }
    const platform::HidCaps& caps() const { return caps_; }
    const platform::HidAttributes& attributes() const { return attributes_; }
    const ReportSection& inputSection() const { return input_; }
    const ReportSection& outputSection() const { return output_; }
    const ReportSection& featureSection() const { return feature_; }
    // The open request of the last open().
    const platform::HidOpenFlags& openFlags() const { return flags_; }
    // errno-style reason of the last failed open (0 when the backend opened it and a
    // later step failed, e.g. the descriptor did not parse).
    int lastOpenError() const { return openError_; }

  private:
    enum class Direction { Read, Write };
    platform::HidHandle* beginTransfer(Direction dir);
    void endTransfer(Direction dir);
    bool fillDeviceInformation();
    void fillSection(platform::HidReportKind kind, ReportSection& section, uint16_t length);
    void freeSections();

    platform::HidBackend& backend_;

    std::unique_ptr<std::string[]> list_;
    size_t capacity_ = 0;
    int count_ = 0;
    unsigned cursor_ = 0;

    platform::HidOpenFlags flags_;
    std::string path_;
    int openError_ = 0;
    std::optional<platform::HidCollection> preparsed_;
    platform::HidCaps caps_;
    platform::HidAttributes attributes_;
    ReportSection input_;
    ReportSection output_;
    ReportSection feature_;

    // Guards the handle against close() from another thread.
    mutable std::mutex ioMutex_;
    std::condition_variable ioIdle_;
    std::unique_ptr<platform::HidHandle> handle_;
    bool closing_ = false;
    bool interrupted_ = false;
    bool readInProgress_ = false;
    bool writeInProgress_ = false;
};

}  // namespace qm::device
