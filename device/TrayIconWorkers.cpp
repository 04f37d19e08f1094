/*
 * Makes each tray icon change on its own thread, which takes the busy flag, reports the icon
 * through events_ and frees the flag about a millisecond later. Starting a worker first joins the
 * earlier ones, so the caller can block until they end.
 */
#include "device/TrayIconWorkers.h"

#include <chrono>

namespace qm::device {

TrayIconWorkers::~TrayIconWorkers() {
    waitForWorkers();
}

void TrayIconWorkers::showOnWorker(int resource) {
    start(resource, false);
}

void TrayIconWorkers::showBaseOnWorker() {
    start(0, true);
}

void TrayIconWorkers::start(int resource, bool base) {
    std::lock_guard lock(threadsLock_);
    // Earlier workers end within a few milliseconds; join them here so the list
    // stays short.
    for (auto& t : threads_) {
        t.join();
    }
    threads_.clear();
    threads_.emplace_back(&TrayIconWorkers::work, this, resource, base);
}

void TrayIconWorkers::waitForWorkers() {
    std::lock_guard lock(threadsLock_);
    for (auto& t : threads_) {
        t.join();
    }
    threads_.clear();
}

void TrayIconWorkers::work(int resource, bool base) {
    bool expected = false;
    while (!busy_.compare_exchange_weak(expected, true)) {
        // A failed exchange writes the current value, true, into expected; without this reset the
        // next try would succeed while another worker holds the flag.
        expected = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    events_.trayIconChanged(base ? base_.load() : resource);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    busy_.store(false);
}

}  // namespace qm::device
