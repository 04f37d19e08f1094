/*
 * Lists HID paths, opens one interface and turns its input reports into usages. open() drops the
 * previous handle, stores the new one and builds from its descriptor the caps and data items that
 * decodeInputReport() later fills. Reads and writes run outside ioMutex_, bracketed by
 * beginTransfer() and endTransfer(), whose per-direction flags tell close() and interrupt() when
 * the handle is no longer in use. The path list is separate from the open device, so opening or
 * closing an interface does not disturb a walk with nextPath().
 */
#include "device/HidDevice.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <new>

namespace qm::device {

using platform::HidIoResult;
using platform::HidReportKind;

HidDevice::HidDevice(platform::HidBackend& backend) : backend_(backend) {}

HidDevice::~HidDevice() {
    close();
    freeList();
}

// The old list goes first, so a failing backend or a lack of memory leaves an empty list, not half
// of one.
bool HidDevice::enumerate() {
    freeList();
    cursor_ = 0;
    try {
        std::vector<std::string> found;
        if (!backend_.enumerate(found)) {
            return false;
        }
        // The list grows by doubling from 8 slots, as the paths arrive.
        for (auto& path : found) {
            // With 8 paths stored, the ninth finds count_ and capacity_ equal: 16 slots are
            // allocated, the 8 strings move over, and only then is the old array replaced.
            if (static_cast<size_t>(count_) == capacity_) {
                size_t grown = capacity_ == 0 ? kInitialListCapacity : capacity_ * 2;
                auto bigger = std::make_unique<std::string[]>(grown);
                for (int i = 0; i < count_; ++i) {
                    bigger[i] = std::move(list_[i]);
                }
                list_ = std::move(bigger);
                capacity_ = grown;
            }
            list_[count_++] = std::move(path);
        }
    } catch (const std::bad_alloc&) {
        freeList();
        return false;
    }
    return true;
}

const char* HidDevice::nextPath() {
    if (count_ == 0 || cursor_ >= static_cast<unsigned>(count_)) {
        return nullptr;
    }
    return list_[cursor_++].c_str();
}

void HidDevice::freeList() {
    list_.reset();
    capacity_ = 0;
    count_ = 0;
    cursor_ = 0;
}

bool HidDevice::open(const std::string& path, bool read, bool write, bool overlapped,
                     bool exclusive) {
    close();
    flags_ = platform::HidOpenFlags{read, write, overlapped, exclusive};
    openError_ = 0;
    // A path of 259 characters passes; one of 260 is refused before the backend is asked.
    if (path.size() >= kMaxPath) {
        openError_ = ENAMETOOLONG;
        path_.clear();
        return false;
    }
    path_ = path;
    int error = 0;
    std::unique_ptr<platform::HidHandle> opened = backend_.open(path, flags_, &error);
    if (!opened) {
        openError_ = error;
        return false;
    }
    {
        // Handle and flags change under one lock, so another thread sees either no handle or a new
        // one that is ready for transfers. Only this step lifts an earlier interrupt().
        std::lock_guard lock(ioMutex_);
        handle_ = std::move(opened);
        closing_ = false;
        interrupted_ = false;
    }
    // The descriptor is read through handle_, so the handle has to be stored before this step; on
    // failure close() takes it out again.
    if (!fillDeviceInformation()) {
        close();
        return false;
    }
    return true;
}

bool HidDevice::fillDeviceInformation() {
    const std::vector<uint8_t>& descriptor = handle_->reportDescriptor();
    platform::HidDescriptorParseResult parsed =
        platform::parseReportDescriptor(descriptor.data(), descriptor.size());
    int index = handle_->collectionIndex();
    // The handle names which of the parsed collections it stands for. An index outside the list,
    // such as 2 with two collections, is refused before any member changes.
    if (!parsed.ok || index < 0 || static_cast<size_t>(index) >= parsed.collections.size()) {
        return false;
    }
    // fillSection() queries preparsed_ and needs the lengths in caps_, so both are set before the
    // three sections.
    preparsed_.emplace(parsed.collections[index]);
    attributes_ = handle_->attributes();
    caps_ = preparsed_->caps();
    fillSection(HidReportKind::Input, input_, caps_.inputReportByteLength);
    fillSection(HidReportKind::Output, output_, caps_.outputReportByteLength);
    fillSection(HidReportKind::Feature, feature_, caps_.featureReportByteLength);
    return true;
}

void HidDevice::fillSection(HidReportKind kind, ReportSection& section, uint16_t length) {
    section.reportBuffer.assign(length, 0);
    section.buttonCaps = preparsed_->buttonCaps(kind);
    section.valueCaps = preparsed_->valueCaps(kind);

    // Counted only to reserve room: a range from 0x30 to 0x32 counts 3, a single usage 1, and a
    // range with its maximum below its minimum 0, just as many items as the last loop creates.
    size_t valueUsages = 0;
    for (const auto& v : section.valueCaps) {
        if (!v.isRange) {
            valueUsages += 1;
        } else if (v.usageMax >= v.usageMin) {
            valueUsages += static_cast<size_t>(v.usageMax - v.usageMin) + 1;
        }
    }
    section.dataItems.clear();
    section.dataItems.reserve(section.buttonCaps.size() + valueUsages);

    for (const auto& b : section.buttonCaps) {
        DataItem item;
        item.isButtonData = true;
        item.usagePage = b.usagePage;
        item.reportId = b.reportId;
        item.usageMin = b.usageMin;
        // A single usage becomes a range of one, so decoding can filter every button item with the
        // same comparison.
        item.usageMax = b.isRange ? b.usageMax : b.usageMin;
        item.maxUsageListLength = preparsed_->maxUsageListLength(kind, b.usagePage);
        item.usageList.assign(item.maxUsageListLength, 0);
        section.dataItems.push_back(std::move(item));
    }
    for (const auto& v : section.valueCaps) {
        uint32_t first = v.usageMin;
        uint32_t last = v.isRange ? v.usageMax : v.usageMin;
        // The counter is 32 bits wide so that a range ending at 0xFFFF still ends; a 16-bit one
        // would wrap to 0 and loop forever.
        for (uint32_t usage = first; usage <= last; ++usage) {
            DataItem item;
            item.usagePage = v.usagePage;
            item.reportId = v.reportId;
            item.usage = static_cast<uint16_t>(usage);
            section.dataItems.push_back(std::move(item));
        }
    }
}

void HidDevice::freeSections() {
    input_ = ReportSection{};
    output_ = ReportSection{};
    feature_ = ReportSection{};
}

void HidDevice::close() {
    // Receives the handle so that it is destroyed after ioMutex_ has been released.
    std::unique_ptr<platform::HidHandle> closing;
    {
        std::unique_lock lock(ioMutex_);
        if (handle_) {
            // From here beginTransfer() refuses new transfers, so the loop waits only for those
            // already flagged. The wait releases the lock, which endTransfer() needs to clear its
            // flag.
            closing_ = true;
            // A transfer that has not reached the backend yet would miss a single
            // cancel; keep cancelling until every waiter has left.
            while (readInProgress_ || writeInProgress_) {
                handle_->cancel();
                ioIdle_.wait_for(lock, std::chrono::milliseconds(5));
            }
            closing = std::move(handle_);
            closing_ = false;
        }
    }
    closing.reset();
    freeSections();
    preparsed_.reset();
    caps_ = platform::HidCaps{};
    attributes_ = platform::HidAttributes{};
}

// Waits like close() but keeps the handle, caps and data items. The flag is set even when no
// transfer is running, so a read that starts just afterwards fails too.
void HidDevice::interrupt() {
    std::unique_lock lock(ioMutex_);
    interrupted_ = true;
    while (handle_ && (readInProgress_ || writeInProgress_)) {
        handle_->cancel();
        ioIdle_.wait_for(lock, std::chrono::milliseconds(5));
    }
}

bool HidDevice::isOpen() const {
    std::lock_guard lock(ioMutex_);
    return handle_ != nullptr;
}

// Check and flag share one lock, so close() either sees the flag and waits, or has already made
// this return null. The pointer therefore stays valid until endTransfer(), which must follow every
// non-null result. With one flag per direction, a read and a write may overlap, but two reads may
// not.
platform::HidHandle* HidDevice::beginTransfer(Direction dir) {
    std::lock_guard lock(ioMutex_);
    if (!handle_ || closing_ || interrupted_) {
        return nullptr;
    }
    (dir == Direction::Read ? readInProgress_ : writeInProgress_) = true;
    return handle_.get();
}

void HidDevice::endTransfer(Direction dir) {
    {
        std::lock_guard lock(ioMutex_);
        (dir == Direction::Read ? readInProgress_ : writeInProgress_) = false;
    }
    ioIdle_.notify_all();
}

// The backend call runs without the mutex, so close() and interrupt() can cancel it. Any result
// but Ok gives false and a count of 0, whatever the cause.
bool HidDevice::readReport(uint8_t* buffer, size_t length, size_t* bytesRead, int timeoutMs) {
    if (bytesRead) {
        *bytesRead = 0;
    }
    platform::HidHandle* handle = beginTransfer(Direction::Read);
    if (!handle) {
        return false;
    }
    size_t transferred = 0;
    HidIoResult result = handle->read(buffer, length, &transferred, timeoutMs);
    endTransfer(Direction::Read);
    bool ok = result == HidIoResult::Ok;
    if (bytesRead) {
        *bytesRead = ok ? transferred : 0;
    }
    return ok;
}

bool HidDevice::writeReport(const uint8_t* buffer, size_t length, size_t* bytesWritten,
                            int timeoutMs) {
    if (bytesWritten) {
        *bytesWritten = 0;
    }
    platform::HidHandle* handle = beginTransfer(Direction::Write);
    if (!handle) {
        return false;
    }
    size_t transferred = 0;
    HidIoResult result = handle->write(buffer, length, &transferred, timeoutMs);
    endTransfer(Direction::Write);
    bool ok = result == HidIoResult::Ok;
    if (bytesWritten) {
        *bytesWritten = ok ? transferred : 0;
    }
    return ok;
}

// Fills only items whose report ID equals the first byte; the others keep what an earlier report
// left in them. The result is true even when no item matched.
bool HidDevice::decodeInputReport(const uint8_t* report, size_t length) {
    if (!preparsed_ || length == 0) {
        return false;
    }
    for (DataItem& item : input_.dataItems) {
        if (item.reportId != report[0]) {
            continue;
        }
        if (item.isButtonData) {
            uint32_t found = 0;
            // The query covers a whole usage page, which several button items may share, hence the
            // filter below. A failed query counts as no usages, and decoding goes on.
            item.status =
                preparsed_->getUsages(HidReportKind::Input, item.usagePage, item.usageList.data(),
                                      item.maxUsageListLength, &found, report, length);
            if (item.status != platform::hidstatus::Success) {
                found = 0;
            }
            found = std::min(found, item.maxUsageListLength);
            // Keep only this item's usages, compacted to the front, in order.
            uint32_t kept = 0;
            // For an item covering 4 to 6, a list of 2, 5, 6 becomes 5, 6 and then a closing 0.
            // kept never passes i, so no unread entry is overwritten.
            for (uint32_t i = 0; i < found; ++i) {
                uint16_t usage = item.usageList[i];
                if (usage >= item.usageMin && usage <= item.usageMax) {
                    item.usageList[kept++] = usage;
                }
            }
            if (kept < item.maxUsageListLength) {
                item.usageList[kept] = 0;
            }
        } else {
            item.status = preparsed_->getUsageValue(HidReportKind::Input, item.usagePage,
                                                    item.usage, &item.value, report, length);
            // Unlike a failed button query, a failed value ends decoding, and later items keep
            // their old data. A failure of the scaled value below is only recorded in status.
            if (item.status != platform::hidstatus::Success) {
                return false;
            }
            item.status =
                preparsed_->getScaledUsageValue(HidReportKind::Input, item.usagePage, item.usage,
                                                &item.scaledValue, report, length);
        }
        item.isDataSet = true;
    }
    return true;
}

}  // namespace qm::device
