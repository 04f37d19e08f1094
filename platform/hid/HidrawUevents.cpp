/*
 * Turns uevents into hotplug announcements on a thread of its own. start chooses the source, sets
 * up the monitor and the stop eventfd, and creates the object and its thread only when all of that
 * worked. The thread sleeps in run, and drain empties the monitor's queue so that a burst of
 * messages leads to one announcement. The destructor wakes the thread through the eventfd and
 * joins it before releasing the handles the thread uses.
 */
#include "platform/hid/HidrawUevents.h"

#include <libudev.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace qm::platform {

namespace {

std::string errorText(int error) {
    return std::strerror(error);
}

}  // namespace

// The first namespace maps everything with the single line "0 0 4294967295". A container's "0
// 100000 65536" fails the identity test, and a map with no lines or several fails the count.
bool inInitialUserNamespace(const std::string& procRoot) {
    std::ifstream in(procRoot + "/self/uid_map");
    if (!in) {
        return true;
    }
    std::string line;
    int lines = 0;
    bool identity = false;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        unsigned long long inside = 1;
        unsigned long long outside = 1;
        unsigned long long count = 0;
        // A line that does not hold three numbers is skipped and not counted.
        if (!(fields >> inside >> outside >> count)) {
            continue;
        }
        ++lines;
        identity = inside == 0 && outside == 0 && count == 4294967295ULL;
    }
    return lines == 1 && identity;
}

std::unique_ptr<HidrawUevents> HidrawUevents::start(const Sources& sources,
                                                    std::shared_ptr<HidHotplugListeners> listeners,
                                                    std::string& reason) {
    struct stat st {};
    // Only the existence of the control file is tested. The namespace matters just for the kernel
    // source, so it is not looked at when udevd is found.
    const bool udevdRuns = ::stat((sources.udevRunDir + "/control").c_str(), &st) == 0;
    if (!udevdRuns && !inInitialUserNamespace(sources.procRoot)) {
        reason = "no udev daemon, and the kernel sends no uevents into this user namespace";
        return nullptr;
    }
    const char* source = udevdRuns ? "udev" : "kernel";

    udev* u = udev_new();
    if (!u) {
        reason = "libudev: " + errorText(errno);
        return nullptr;
    }
    udev_monitor* monitor = udev_monitor_new_from_netlink(u, source);
    int error = monitor ? 0 : errno;
    // The filter is set before receiving is enabled, so messages of other subsystems do not queue
    // up in between.
    if (monitor && udev_monitor_filter_add_match_subsystem_devtype(
                       monitor, sources.subsystem.c_str(), nullptr) < 0) {
        error = errno;
    }
    if (error == 0 && udev_monitor_enable_receiving(monitor) < 0) {
        error = errno;
    }
    int stopFd = -1;
    if (error == 0) {
        stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (stopFd < 0) {
            error = errno;
        }
    }
    if (error != 0) {
        reason = std::string("cannot listen to ") + source +
                 " uevents: " + errorText(error == 0 ? EIO : error);
        if (monitor) {
            udev_monitor_unref(monitor);
        }
        udev_unref(u);
        return nullptr;
    }
    // From here the object owns the monitor, the udev context and the eventfd. If the thread
    // cannot be started, returning null runs the destructor, which releases all three.
    std::unique_ptr<HidrawUevents> uevents(
        new HidrawUevents(source, std::move(listeners), u, monitor, stopFd));
    try {
        // The thread holds a bare pointer to the object, which stays valid because the destructor
        // joins before any member goes away.
        uevents->thread_ = std::thread([raw = uevents.get()] { raw->run(); });
    } catch (const std::system_error& e) {
        reason = "cannot start the uevent thread: " + errorText(e.code().value());
        return nullptr;
    }
    return uevents;
}

HidrawUevents::HidrawUevents(std::string source, std::shared_ptr<HidHotplugListeners> listeners,
                             udev* u, udev_monitor* monitor, int stopFd)
    : source_(std::move(source)),
      listeners_(std::move(listeners)),
      udev_(u),
      monitor_(monitor),
      stopFd_(stopFd) {}

HidrawUevents::~HidrawUevents() {
    // The eventfd keeps its count until read, so a stop written before the thread reaches poll is
    // still seen there. The join has to come before the releases below, as run may still be using
    // both descriptors.
    uint64_t one = 1;
    (void)!::write(stopFd_, &one, sizeof one);
    // Not joinable when start failed to create the thread.
    if (thread_.joinable()) {
        thread_.join();
    }
    ::close(stopFd_);
    udev_monitor_unref(monitor_);
    udev_unref(udev_);
}

void HidrawUevents::run() {
    // Signals belong to the application's threads.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    pthread_setname_np(pthread_self(), "qm-uevents");

    pollfd fds[2] = {{udev_monitor_get_fd(monitor_), POLLIN, 0}, {stopFd_, POLLIN, 0}};
    while (true) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Stop is checked before the monitor, so waiting messages neither delay the destructor nor
        // cause another announcement.
        if (fds[1].revents & POLLIN) {
            return;
        }
        // The monitor's socket does not block, so drain returns false when nothing is waiting.
        if (drain()) {
            listeners_->announce();
        }
    }
}

bool HidrawUevents::drain() {
    bool changed = false;
    while (true) {
        // Cleared because a null result may leave errno untouched, and an old value would be taken
        // for a new failure. Zero afterwards counts as an empty queue.
        errno = 0;
        udev_device* device = udev_monitor_receive_device(monitor_);
        if (device) {
            udev_device_unref(device);  // what it is does not matter: discovery looks again
            changed = true;
            continue;
        }
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK || error == 0) {
            return changed;
        }
        if (error == EINTR) {
            continue;
        }
        // Lost messages (ENOBUFS) or an unreadable one: any of them may have been
        // an arrival or a removal.
        changed = true;
        // After lost messages the queue may still hold others, so reading goes on. Any other error
        // ends this round, since retrying at once could spin on it; run calls again when poll
        // reports the socket.
        if (error != ENOBUFS) {
            return changed;
        }
    }
}

}  // namespace qm::platform
