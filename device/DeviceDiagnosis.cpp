/*
 * Runs each listed path through recognition, first as the command interface and then, where that
 * could still help, as the event interface, and keeps the outcome that explains the path best. The
 * results are gathered in a report, which explain() turns into one line per path. An enumeration
 * that fails gives a report with no paths and enumerated left false.
 */
#include "device/DeviceDiagnosis.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qm::device {

std::string hex4(uint16_t value) {
    char text[8];
    // Padded with zeros, so 0x5 gives "0005"; a 16-bit value never needs more than four digits and
    // the terminator.
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

namespace {

std::string pair(uint16_t vendor, uint16_t product) {
    return hex4(vendor) + ":" + hex4(product);
}

void fillOpened(PathDiagnosis& d, const HidDevice& device) {
    d.attributes = device.attributes();
    d.usagePage = device.caps().usagePage;
    d.usage = device.caps().usage;
}

}  // namespace

std::string PathDiagnosis::explain() const {
    switch (outcome) {
        case Recognition::Accepted:
            return role == InterfaceRole::Command ? "accepted as the command interface"
                                                  : "accepted as the event interface";
        case Recognition::NotSupportedPair:
            return "ignored: " + pair(pathVendor, pathProduct) + " is not a supported keyboard";
        case Recognition::OpenFailed:
            // Only these two errors get the udev advice, since a rule changes permissions and
            // would not cure another failure.
            if (openError == EACCES || openError == EPERM) {
                return "ignored: permission denied when opening it (install the udev rule "
                       "70-quillmap.rules and plug the keyboard in again)";
            }
            return "ignored: open failed: " +
                   std::string(openError != 0 ? std::strerror(openError) : "unknown error");
        case Recognition::AttributesDiffer:
            return "ignored: the device reports " +
                   pair(attributes.vendorId, attributes.productId) + ", not the pair in its path";
        case Recognition::WrongUsage:
            return "ignored: usage page 0x" + hex4(usagePage) + " usage 0x" + hex4(usage) +
                   " is neither the command (0xff1c/0x0092) nor the event (0x000c/0x0001) "
                   "interface";
    }
    // Reached only by a value that has no case above.
    return "ignored";
}

bool DiagnosisReport::hasCommandInterface() const {
    for (const auto& p : paths) {
        if (p.outcome == Recognition::Accepted && p.role == InterfaceRole::Command) {
            return true;
        }
    }
    return false;
}

bool DiagnosisReport::hasEventInterface() const {
    for (const auto& p : paths) {
        if (p.outcome == Recognition::Accepted && p.role == InterfaceRole::Event) {
            return true;
        }
    }
    return false;
}

DiagnosisReport diagnoseDevices(platform::HidBackend& backend) {
    DiagnosisReport report;
    HidDevice device(backend);
    report.enumerated = device.enumerate();
    if (!report.enumerated) {
        return report;
    }
    while (const char* path = device.nextPath()) {
        PathDiagnosis d;
        d.path = path;
        d.pathVendor = pathMarkerValue(d.path, "vid_");
        d.pathProduct = pathMarkerValue(d.path, "pid_");
        // Try it as the command interface; one that opens with another usage, or
        // cannot be opened for writing, may still be the event interface (read only).
        d.role = InterfaceRole::Command;
        d.outcome = recognizeInterface(device, d.path, InterfaceRole::Command);
        // Kept now, because the attempt as event interface below makes its own open and would
        // replace the error.
        int commandError = device.lastOpenError();
        if (d.outcome == Recognition::Accepted) {
            // An accepted interface is still open here; it must be closed before the next path is
            // tried.
            device.close();
        } else if (d.outcome == Recognition::OpenFailed || d.outcome == Recognition::WrongUsage) {
            Recognition asEvent = recognizeInterface(device, d.path, InterfaceRole::Event);
            if (asEvent == Recognition::Accepted) {
                d.outcome = asEvent;
                d.role = InterfaceRole::Event;
                device.close();
            } else if (d.outcome == Recognition::WrongUsage || asEvent != Recognition::WrongUsage) {
                // Either both opened and neither usage matched, or the read-only open
                // tells the more precise story (attributes, its own open failure).
                d.outcome = asEvent;
                // The reported error must belong to the open that is reported. If the command
                // attempt opened with the wrong usage and the read-only open then failed, the
                // errno comes from the second.
                if (asEvent == Recognition::OpenFailed) {
                    commandError = device.lastOpenError();
                }
            }
            // Else: readable, but the read-write open failed -- keep that failure.
        }
        // Tested on the final outcome: a path refused for writing but accepted as the event
        // interface keeps openError 0.
        if (d.outcome == Recognition::OpenFailed) {
            d.openError = commandError;
        }
        // Paths of other devices are never opened. If this open fails too, the attributes and
        // usages keep their defaults.
        if (d.outcome != Recognition::NotSupportedPair) {
            // Open it once more without access to show what it is.
            if (device.open(d.path, false, false, true, false)) {
                fillOpened(d, device);
                device.close();
            }
        }
        report.paths.push_back(std::move(d));
    }
    device.freeList();
    return report;
}

}  // namespace qm::device
