/*
 * Builds the identity of one hidraw node from small sysfs attribute files. The node's device link
 * leads to the real HID device folder, whose uevent text must yield vendor and product or the call
 * fails with errno set. The USB interface number, the release and the report descriptor come after
 * that and are optional: a missing or malformed one leaves its field at the default. The parsing
 * helpers work on text alone and report a bad value as an empty optional or -1.
 */
#include "platform/hid/HidrawSysfs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string_view>

namespace qm::platform {

namespace {

namespace fs = std::filesystem;

// Largest report descriptor the kernel keeps (HID_MAX_DESCRIPTOR_SIZE).
constexpr size_t kMaxDescriptor = 4096;
// Content past this cap is cut off, so a uevent key beyond it would not be found.
constexpr size_t kMaxTextFile = 16384;

// Reads until end of file or until limit is reached, since one read may return only part of the
// content. An error drops what was read so far and leaves errno for the caller; an empty file is a
// success with an empty string.
std::optional<std::string> readSmallFile(const fs::path& path, size_t limit) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string data;
    char chunk[1024];
    while (data.size() < limit) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // close may overwrite errno, and readHidrawNodeInfo passes this value on to its
            // caller.
            int saved = errno;
            ::close(fd);
            errno = saved;
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        data.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    // The loop checks the size only between chunks, so it can overshoot: with a limit of 64, one
    // read may already bring 1024 bytes.
    if (data.size() > limit) {
        data.resize(limit);
    }
    return data;
}

// Drops the newline that ends a sysfs attribute. The result points into the caller's text and must
// not outlive it.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    while (!s.empty() && s.front() == ' ') {
        s.remove_prefix(1);
    }
    return s;
}

// Eight digits at most keep the value within 32 bits, so the sum cannot overflow. "00000C45" gives
// 0xC45; a "0x" prefix is refused because x is no hex digit.
std::optional<unsigned long> parseHexText(std::string_view s) {
    s = trim(s);
    if (s.empty() || s.size() > 8) {
        return std::nullopt;
    }
    unsigned long v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            d = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        v = v * 16 + static_cast<unsigned long>(d);
    }
    return v;
}

std::optional<std::string> ueventValue(const std::string& uevent, std::string_view key) {
    size_t pos = 0;
    while (pos < uevent.size()) {
        size_t end = uevent.find('\n', pos);
        if (end == std::string::npos) {
            end = uevent.size();
        }
        std::string_view line(uevent.data() + pos, end - pos);
        // The length test comes first so that the '=' lookup stays inside the line. Requiring '='
        // right after the key keeps "HID_ID" from matching a longer key that merely starts the
        // same way.
        if (line.size() > key.size() && line.substr(0, key.size()) == key &&
            line[key.size()] == '=') {
            return std::string(trim(line.substr(key.size() + 1)));
        }
        pos = end + 1;
    }
    return std::nullopt;
}

// HID_PHYS ends in "/input<N>" (decimal) for USB interfaces.
int interfaceFromPhys(const std::string& phys) {
    // The last "/input" counts, and only digits may follow it: "usb-1/input2" gives 2. Three
    // digits are let through, so the range check at the end is what turns 300 into -1.
    size_t at = phys.rfind("/input");
    if (at == std::string::npos) {
        return -1;
    }
    std::string_view digits(phys);
    digits.remove_prefix(at + 6);
    if (digits.empty() || digits.size() > 3) {
        return -1;
    }
    int v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return -1;
        }
        v = v * 10 + (c - '0');
    }
    return v <= 0xFF ? v : -1;
}

}  // namespace

bool readHidrawNodeInfo(const std::string& sysfsRoot, const std::string& nodeName,
                        HidrawNodeInfo& info, bool withDescriptor) {
    // A struct reused from an earlier node must not keep that node's optional fields.
    info = HidrawNodeInfo{};
    std::error_code ec;
    fs::path link = fs::path(sysfsRoot) / "class" / "hidraw" / nodeName / "device";
    // The link has to be resolved first: parent_path below works on the text of the path, and the
    // parent of the unresolved link would be the class folder instead of the USB interface.
    fs::path device = fs::canonical(link, ec);
    if (ec) {
        errno = ec.value() ? ec.value() : ENOENT;
        return false;
    }
    std::optional<std::string> uevent = readSmallFile(device / "uevent", kMaxTextFile);
    if (!uevent) {
        return false;
    }
    std::optional<std::string> id = ueventValue(*uevent, "HID_ID");
    if (!id) {
        errno = ENODEV;
        return false;
    }
    // bus:vendor:product, each 8 hex digits; vendor and product are 16-bit.
    size_t first = id->find(':');
    // Without a first colon this is npos as well, so the one test below covers both.
    size_t second = first == std::string::npos ? first : id->find(':', first + 1);
    if (second == std::string::npos) {
        errno = ENODEV;
        return false;
    }
    // In "0003:00000C45:00005004" the colons are at 4 and 13, so the vendor is the 8 characters
    // from 5 and the product is the rest from 14.
    auto vendor = parseHexText(std::string_view(*id).substr(first + 1, second - first - 1));
    auto product = parseHexText(std::string_view(*id).substr(second + 1));
    if (!vendor || !product) {
        errno = ENODEV;
        return false;
    }
    info.vendorId = static_cast<uint16_t>(*vendor & 0xFFFF);
    info.productId = static_cast<uint16_t>(*product & 0xFFFF);
    info.deviceName = device.filename().string();

    fs::path usbInterface = device.parent_path();
    // The file's presence marks the parent as a USB interface. Only then is the folder above it
    // read for bcdDevice, so version stays 0 for other buses.
    if (auto number = readSmallFile(usbInterface / "bInterfaceNumber", 64)) {
        if (auto v = parseHexText(*number); v && *v <= 0xFF) {
            info.interfaceNumber = static_cast<int>(*v);
        }
        if (auto bcd = readSmallFile(usbInterface.parent_path() / "bcdDevice", 64)) {
            if (auto v = parseHexText(*bcd)) {
                info.version = static_cast<uint16_t>(*v & 0xFFFF);
            }
        }
    }
    // HID_PHYS is only the fallback, for when the attribute is absent or gave no usable number.
    if (info.interfaceNumber < 0) {
        if (auto phys = ueventValue(*uevent, "HID_PHYS")) {
            info.interfaceNumber = interfaceFromPhys(*phys);
        }
    }

    // A failed descriptor read does not fail the call; the identity is already complete.
    if (withDescriptor) {
        if (auto bytes = readSmallFile(device / "report_descriptor", kMaxDescriptor)) {
            info.descriptor.assign(bytes->begin(), bytes->end());
            info.hasDescriptor = true;
        }
    }
    return true;
}

}  // namespace qm::platform
