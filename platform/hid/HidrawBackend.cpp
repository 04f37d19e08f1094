/*
 * Lists hidraw nodes through sysfs, gives each top-level collection a path string, and turns such
 * a string back into an open handle. enumerate() also remembers the HID device folder behind each
 * path, which probe() later compares; open() reads sysfs afresh and needs no earlier enumerate().
 * The mutex_ guards that listing and hotplugMutex_ guards the uevent source; no method here takes
 * both.
 */
#include "platform/hid/HidrawBackend.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/hid/HidReportDescriptor.h"
#include "platform/hid/HidrawHandle.h"
#include "platform/hid/HidrawPath.h"
#include "platform/hid/HidrawSysfs.h"

namespace qm::platform {

namespace {

namespace fs = std::filesystem;

// Adapts the variadic open() to the two-argument shape of Options::openNode.
int openDefault(const std::string& path, int flags) {
    return ::open(path.c_str(), flags);
}

// Strips trailing slashes before joining, so "/dev//" and "hidraw3" give "/dev/hidraw3". The size
// check stops at one character, so a root of "/" is not emptied.
std::string nodePath(const std::string& devRoot, const std::string& nodeName) {
    std::string root = devRoot;
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    return root + "/" + nodeName;
}

// Needs a name that passed isHidrawNodeName(): the offset of 6 skips the prefix without checking
// the length.
unsigned long nodeNumber(const std::string& name) {
    return std::strtoul(name.c_str() + 6, nullptr, 10);  // after "hidraw"
}

// Errors that mean the node does not offer the ioctl, rather than that the device failed.
// openChecked() then keeps the ids from sysfs; other errors end the open.
bool isUnsupportedIoctl(int error) {
    return error == ENOTTY || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// The descriptor straight from the node, when sysfs could not give it.
bool descriptorFromNode(int fd, std::vector<uint8_t>& out, int& error) {
    int size = 0;
    if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) < 0) {
        error = errno;
        return false;
    }
    // The value array below has a fixed size of HID_MAX_DESCRIPTOR_SIZE, so a size outside it is
    // refused before use.
    if (size < 0 || size > HID_MAX_DESCRIPTOR_SIZE) {
        error = EINVAL;
        return false;
    }
    hidraw_report_descriptor descriptor{};
    // The kernel reads this field to learn how many bytes to copy, so it must be set before the
    // second ioctl.
    descriptor.size = static_cast<uint32_t>(size);
    if (::ioctl(fd, HIDIOCGRDESC, &descriptor) < 0) {
        error = errno;
        return false;
    }
    out.assign(descriptor.value,
               descriptor.value + std::min(descriptor.size, static_cast<uint32_t>(size)));
    return true;
}

// Vendor and product must match; the interface counts only if the path names one. A path without
// "&mi_" therefore matches whatever interface sysfs reports.
bool sameDevice(const HidrawPath& path, const HidrawNodeInfo& info) {
    if (path.vendorId != info.vendorId || path.productId != info.productId) {
        return false;
    }
    return path.interfaceNumber < 0 || path.interfaceNumber == info.interfaceNumber;
}

}  // namespace

HidrawBackend::HidrawBackend() : HidrawBackend(Options{}) {}

HidrawBackend::HidrawBackend(Options options) : options_(std::move(options)) {
    // Filled in once here, so openChecked() can call openNode without testing for an empty
    // function.
    if (!options_.openNode) {
        options_.openNode = openDefault;
    }
}

HidrawBackend::~HidrawBackend() = default;

std::unique_ptr<HidHotplugWatch> HidrawBackend::watchHotplug(std::function<void()> onChange) {
    // Held across the start, so two first callers cannot both start a uevent reader. A failed
    // start sets noUevents_, which stops later calls from trying again or repeating the message.
    std::lock_guard lock(hotplugMutex_);
    if (!uevents_ && !noUevents_) {
        std::string reason;
        uevents_ = HidrawUevents::start(options_.uevents, hotplugListeners_, reason);
        if (!uevents_) {
            noUevents_ = true;
            std::fprintf(stderr,
                         "quillmap: no hotplug notifications (%s); looking for the keyboard "
                         "every second instead\n",
                         reason.c_str());
        }
    }
    if (!uevents_) {
        return nullptr;
    }
    return hotplugListeners_->add(std::move(onChange));
}

// Builds the list in steps: collect node names, sort them, then read and parse each descriptor. A
// node that cannot be described is skipped and does not fail the call; only trouble reading the
// class directory does.
bool HidrawBackend::enumerate(std::vector<std::string>& paths) {
    paths.clear();
    const fs::path classDir = fs::path(options_.sysfsRoot) / "class" / "hidraw";
    std::error_code ec;
    if (!fs::exists(classDir, ec)) {
        // No hidraw class at all: no HID device has been bound yet.
        std::lock_guard lock(mutex_);
        listedDevices_.clear();
        return !ec;
    }
    std::vector<std::string> names;
    for (fs::directory_iterator it(classDir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (isHidrawNodeName(name)) {
            names.push_back(std::move(name));
        }
    }
    // Here paths is already empty, while listedDevices_ still holds the previous listing.
    if (ec) {
        errno = ec.value();
        return false;
    }
    // Sorts by number, not text, so hidraw9 comes before hidraw10.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return nodeNumber(a) < nodeNumber(b);
    });

    // Collected locally and swapped in at the end, so mutex_ is not held during the sysfs reads
    // and probe() never sees a half-built listing.
    std::map<std::string, std::string> listed;
    for (const std::string& name : names) {
        HidrawNodeInfo info;
        if (!readHidrawNodeInfo(options_.sysfsRoot, name, info, true) || !info.hasDescriptor) {
            continue;  // went away meanwhile, or not a HID device we can describe
        }
        HidDescriptorParseResult parsed =
            parseReportDescriptor(info.descriptor.data(), info.descriptor.size());
        if (!parsed.ok) {
            continue;  // Windows would not start such a device either
        }
        const size_t count = parsed.collections.size();
        for (size_t i = 0; i < count; ++i) {
            // Collections are numbered from 1, and only when the node has several: two give
            // "&col01" and "&col02", a single one gives -1 and no suffix. openChecked() relies on
            // the same rule.
            HidrawPath path{name, info.vendorId, info.productId, info.interfaceNumber,
                            count > 1 ? static_cast<int>(i + 1) : -1};
            std::string text = formatHidrawPath(options_.devRoot, path);
            listed[text] = info.deviceName;
            paths.push_back(std::move(text));
        }
    }
    std::lock_guard lock(mutex_);
    listedDevices_ = std::move(listed);
    return true;
}

bool HidrawBackend::probe(const std::string& path) {
    HidrawPath parsed;
    if (!parseHidrawPath(options_.devRoot, path, parsed)) {
        return false;
    }
    struct stat st {};
    // Checks the node under devRoot separately, since the sysfs entry read next says nothing about
    // whether that file exists.
    if (::stat(nodePath(options_.devRoot, parsed.nodeName).c_str(), &st) != 0) {
        return false;
    }
    HidrawNodeInfo info;
    if (!readHidrawNodeInfo(options_.sysfsRoot, parsed.nodeName, info, false) ||
        !sameDevice(parsed, info)) {
        return false;
    }
    std::lock_guard lock(mutex_);
    // The lookup is by exact text. A path missing from the latest listing passes on its ids alone;
    // a listed one must still have the same device folder, which catches a re-plugged twin with
    // equal ids.
    auto listed = listedDevices_.find(path);
    return listed == listedDevices_.end() || listed->second == info.deviceName;
}

std::unique_ptr<HidHandle> HidrawBackend::open(const std::string& path, const HidOpenFlags& flags,
                                               int* error) {
    int failure = 0;
    // openChecked() always gets a real int to write to, so the caller's error pointer may be null.
    std::unique_ptr<HidHandle> handle = openChecked(path, flags, failure);
    if (error) {
        *error = handle ? 0 : failure;
    }
    return handle;
}

// Setup has no destructor, so from openNode() until HidrawHandle::create() every early return must
// close setup.fd itself.
std::unique_ptr<HidHandle> HidrawBackend::openChecked(const std::string& path,
                                                      const HidOpenFlags& flags, int& error) {
    HidrawPath parsed;
    if (!parseHidrawPath(options_.devRoot, path, parsed)) {
        error = EINVAL;
        return nullptr;
    }
    HidrawNodeInfo info;
    if (!readHidrawNodeInfo(options_.sysfsRoot, parsed.nodeName, info, true)) {
        // A vanished entry becomes ENODEV. An errno of 0 is mapped too, or the caller would get a
        // null handle with error 0, which reads as success.
        error = errno == ENOENT || errno == 0 ? ENODEV : errno;
        return nullptr;
    }
    if (!sameDevice(parsed, info)) {
        error = ENODEV;  // the node name now belongs to another device
        return nullptr;
    }

    const std::string node = nodePath(options_.devRoot, parsed.nodeName);
    HidrawHandle::Setup setup;
    setup.canRead = flags.read;
    setup.canWrite = flags.write;
    setup.attributes = HidAttributes{info.vendorId, info.productId, info.version};
    if (flags.read || flags.write) {
        int mode = flags.read && flags.write ? O_RDWR : flags.read ? O_RDONLY : O_WRONLY;
        // HidrawHandle depends on O_NONBLOCK: its read loop and its write worker expect EAGAIN and
        // then wait in poll(), where a cancel or close can wake them.
        setup.fd = options_.openNode(node, mode | O_CLOEXEC | O_NONBLOCK);
        if (setup.fd < 0) {
            error = errno;
            return nullptr;
        }
        // Asks the opened node itself, as the name may have changed hands since sysfs was read. An
        // id such as 0x8123 arrives as -32477 and would not equal the unsigned id in the path
        // without conversion.
        hidraw_devinfo raw{};
        if (::ioctl(setup.fd, HIDIOCGRAWINFO, &raw) == 0) {
            // The kernel hands the ids out as signed 16-bit numbers.
            uint16_t vendor = static_cast<uint16_t>(raw.vendor & 0xFFFF);
            uint16_t product = static_cast<uint16_t>(raw.product & 0xFFFF);
            if (vendor != parsed.vendorId || product != parsed.productId) {
                ::close(setup.fd);
                error = ENODEV;  // re-plugged between the sysfs look and the open
                return nullptr;
            }
            setup.attributes.vendorId = vendor;
            setup.attributes.productId = product;
        } else if (!isUnsupportedIoctl(errno)) {
            // Saved before close(), which may overwrite errno.
            error = errno;
            ::close(setup.fd);
            return nullptr;
        }
    } else {
        // A query-only open never touches the node, so this check makes a missing one fail as a
        // real open would.
        struct stat st {};
        if (::stat(node.c_str(), &st) != 0) {
            error = errno;
            return nullptr;
        }
    }

    if (info.hasDescriptor) {
        setup.descriptor = std::move(info.descriptor);
    } else if (setup.fd < 0 || !descriptorFromNode(setup.fd, setup.descriptor, error)) {
        // With an fd, descriptorFromNode() has already set error; without one there was no node to
        // ask, hence EIO.
        if (setup.fd >= 0) {
            ::close(setup.fd);
        } else {
            error = EIO;
        }
        return nullptr;
    }

    HidDescriptorParseResult described =
        parseReportDescriptor(setup.descriptor.data(), setup.descriptor.size());
    // A descriptor that does not parse counts as zero collections, so one test below covers both
    // cases and error tells them apart.
    const size_t count = described.ok ? described.collections.size() : 0;
    // A path without "&colNN" names a node's only collection.
    if (count == 0 || (parsed.collection < 0 && count != 1) ||
        (parsed.collection > 0 && static_cast<size_t>(parsed.collection) > count)) {
        if (setup.fd >= 0) {
            ::close(setup.fd);
        }
        error = described.ok ? ENODEV : EBADMSG;
        return nullptr;
    }
    // Back from the path's 1-based number to an index: with three collections "&col03" gives 2,
    // and "&col04" was refused above.
    setup.collectionIndex = parsed.collection > 0 ? parsed.collection - 1 : 0;
    setup.numberedReports = described.reportIdsUsed;

    // Ownership of the fd passes to create(), which closes it on failure, so closing it here as
    // well would be a double close.
    std::unique_ptr<HidrawHandle> handle = HidrawHandle::create(std::move(setup));
    if (!handle) {
        error = errno;
        return nullptr;
    }
    return handle;
}

}  // namespace qm::platform
