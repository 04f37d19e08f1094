// The portable door to HID interfaces: a backend lists interface paths and opens
// one; an opened handle gives its attributes, its report descriptor and timed,
// cancellable report transfers. Two backends implement it: hidraw (the real
// bus) and the emulated keyboard of sim/.
//
// A path stands for one top-level collection, as a Windows HID device path does,
// and carries "vid_XXXX&pid_XXXX" (and "mi_NN" for a USB interface number) so
// that discovery can read vendor and product from the path alone.
//
// Hotplug, as hidapi offers it: a callback registered with the backend runs
// whenever an interface may have come or gone, so that discovery can sleep until
// then instead of looking again and again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qm::platform {

struct HidAttributes {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t version = 0;
};

// What an open asks for; mirrors the access, sharing and overlapped choices of
// the Windows open. Neither read nor write gives a handle that can only be queried.
struct HidOpenFlags {
    bool read = false;
    bool write = false;
    bool overlapped = false;
    bool exclusive = false;
};

enum class HidIoResult {
    Ok,
    TimedOut,
    Cancelled,     // cancel() was called while the transfer waited
    Disconnected,  // the device left the bus
    Failed,        // any other error (errno in lastError())
};

// Waits for ever when passed as a time-out.
inline constexpr int kHidInfinite = -1;

class HidHandle {
  public:
    virtual ~HidHandle() = default;

    virtual HidAttributes attributes() const = 0;

    // The report descriptor of the interface this handle belongs to (all its
    // top-level collections), and which of those collections this handle is.
    virtual const std::vector<uint8_t>& reportDescriptor() const = 0;
    virtual int collectionIndex() const = 0;

    // One input report of this collection. buffer[0] is the report id (0 when the
    // collection's reports are unnumbered), followed by the report data. Returns
    // at the latest after timeoutMs (kHidInfinite: no limit) or at once after cancel().
    virtual HidIoResult read(uint8_t* buffer, size_t length, size_t* transferred,
                             int timeoutMs) = 0;

    // One output report; buffer[0] is the report id. A time-out or cancel returns
    // at once; the backend keeps whatever it needs alive until the transfer ends,
    // never the caller's buffer.
    virtual HidIoResult write(const uint8_t* buffer, size_t length, size_t* transferred,
                              int timeoutMs) = 0;

    // Ends every transfer that waits on this handle (from any thread); later
    // transfers are not affected.
    virtual void cancel() = 0;

    // errno-style code of the last failure, 0 if none.
    virtual int lastError() const = 0;
};

// A registered hotplug callback; destroying the watch ends the calls (a call in
// progress finishes first).
class HidHotplugWatch {
  public:
    virtual ~HidHotplugWatch() = default;
};

class HidBackend {
  public:
    virtual ~HidBackend() = default;

    // The paths of every HID top-level collection present. False on failure.
    virtual bool enumerate(std::vector<std::string>& paths) = 0;

    // Opens one path; null on failure with an errno-style code in *error
    // (EACCES when the node exists but the user may not open it).
    virtual std::unique_ptr<HidHandle> open(const std::string& path, const HidOpenFlags& flags,
                                            int* error = nullptr) = 0;

    // True while the path can still be opened with no access at all: the cheap
    // presence probe of the device monitor.
    virtual bool probe(const std::string& path) = 0;

    // Calls onChange, on a thread of the backend, each time an interface may have
    // arrived or left, until the watch is destroyed. onChange only takes note:
    // it must not call the backend or destroy its own watch. Null when the
    // backend cannot learn of changes here; the caller then has to look itself.
    virtual std::unique_ptr<HidHotplugWatch> watchHotplug(std::function<void()> onChange) = 0;
};

}  // namespace qm::platform
