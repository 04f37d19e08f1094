// The device monitor thread: looks for the keyboard whenever the backend
// announces that an interface came or went (a cheap probe while it is present,
// an enumeration while it is not; polled every 100 ms / 1000 ms where the backend
// cannot announce changes), keeps the command device open while it is plugged in
// and reports each change as a KeyboardEvents call, without waiting for whoever
// receives it.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "device/KeyboardArrival.h"
#include "device/KeyboardEvents.h"
#include "device/ThreadControl.h"
#include "device/TrayIconWorkers.h"
#include "protocol/KeyboardLink.h"

namespace qm::device {

class DeviceMonitor {
  public:
    // startHidden is the process-wide start-hidden flag ("/Start"); the monitor sets
    // it after the first chance to open the window.
    DeviceMonitor(protocol::KeyboardLink& link, KeyboardEvents& events, TrayIconWorkers& tray,
                  std::atomic<bool>& startHidden, ThreadControl& control);
    ~DeviceMonitor();  // stops and joins
    DeviceMonitor(const DeviceMonitor&) = delete;
    DeviceMonitor& operator=(const DeviceMonitor&) = delete;

    void start();
    // The running thread, for measuring its CPU time; empty when not started.
    std::thread::native_handle_type nativeHandle() { return thread_.native_handle(); }
    bool running() const { return thread_.joinable(); }
    // Requests the stop and joins; the current exchange (if any) finishes first.
    void stop();
    // Ended by itself: an enumeration failed (or stopped).
    bool finished() const { return finished_.load(); }

    // The thread body; returns when an enumeration fails or a stop was requested.
    void run();
    // Runs on the monitor thread: reports a change (0 or 1).
    void stateChange(int newState);
    int lastReportedState() const { return lastState_.load(); }

  private:
    bool firstPass();

    protocol::KeyboardLink& link_;
    KeyboardEvents& events_;
    TrayIconWorkers& tray_;
    std::atomic<bool>& startHidden_;
    ThreadControl& control_;
    std::atomic<int> lastState_{0};
    std::atomic<bool> finished_{false};
    std::string commandPath_;
    std::thread thread_;
};

}  // namespace qm::device
