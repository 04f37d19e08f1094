// One emulated keyboard on the simulated bus: the firmware model plus what
// the USB link adds (report delays, plug state, faults) and a log of every
// frame. SimBackend creates keyboards; tests drive them through this class.
//
// Timing: a write to the command interface takes the report delay (default
// 1 ms, a full-speed interrupt endpoint), then the firmware answers and the
// answer arrives on every open command handle one report delay later. With a
// delay of 0 the answer is queued before write() returns.
//
// Leaving the bus (unplug, boot loader): waiting and later transfers end with
// Disconnected; reports already queued on a handle are still read first, as
// hidraw does. Opening fails with ENODEV until the keyboard is plugged again;
// the memories survive, an open CMD_BEGIN bracket does not.
//
// Events: every keyboard-side action delivers the event code as an input
// report on the event interface ({0, low, high}), followed by the release
// report {0, 0, 0} of a consumer-control key.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/hid/HidBackend.h"
#include "sim/KeyboardFirmware.h"
#include "sim/SimInterfaces.h"
#include "sim/SimTimerQueue.h"

namespace qm::sim {

struct SimPort;

struct SimLogEntry {
    enum class Direction { ToKeyboard, FromKeyboard };
    Direction direction;
    Frame bytes;
    std::chrono::steady_clock::time_point time;
};

class SimKeyboard {
  public:
    // Plugged in; `name` makes the paths unique ("sim:<name>#...").
    SimKeyboard(Variant variant, std::string name);
    // Saves the memories when a state file is set.
    ~SimKeyboard();

    SimKeyboard(const SimKeyboard&) = delete;
    SimKeyboard& operator=(const SimKeyboard&) = delete;

    Variant variant() const { return variant_; }
    const std::string& name() const { return name_; }
    platform::HidAttributes attributes() const;
    std::string path(SimInterface kind) const;

    // --- the bus
    void plug();
    void unplug();
    bool plugged() const;

    // --- timing
    // Delay of every report, each way; 0 allowed.
    void setReportDelay(std::chrono::microseconds delay);
    // How long the boot loader keeps the keyboard away after CMD_ENTER_BOOT;
    // negative (the default): it does not come back by itself.
    void setBootReturnDelay(std::chrono::milliseconds delay);

    // --- faults; counts refer to frames the keyboard receives from now on
    void dropAnswers(int count);  // carried out, answer lost
    void answerOnlyWrite(int k);  // the answers to the k - 1 frames before it are lost
    void answerLate(std::chrono::milliseconds by, int count = 1);
    void failWrites(int count);   // write() fails (EIO); negative: until clearFaults
    void stallWrites(int count);  // write() blocks until its time-out; negative: until clearFaults
    void rejectNext(int count, uint8_t status);           // answered with status, not carried out
    void rejectCommand(uint8_t command, uint8_t status);  // every frame of that command
    void unplugAfterFrames(int count);  // leaves the bus right after answering the count-th frame
    void clearFaults();

    // --- the log of frames received and answers delivered
    std::vector<SimLogEntry> log() const;
    std::vector<Frame> framesReceived() const;
    void clearLog();

    // --- keyboard-side actions (each raises its event)
    void changeLightingOnKeyboard(size_t field, uint8_t value);  // 0x0401
    void cycleModeOnKeyboard();                                  // 0x0401
    void factoryResetOnKeyboard();                               // 0x0402
    void trayEvent(bool on);                                     // 0x1811 on, 0x1810 off
    void sendEvent(uint16_t code);

    // --- memories
    KeyboardFirmware firmware() const;  // a snapshot
    void withFirmware(const std::function<void(KeyboardFirmware&)>& change);

    // --- persistence (demo mode)
    // The memories live in the state file, which every process of the user
    // that uses it shares: one keyboard for all of them. Before a transfer (a
    // frame outside a CMD_BEGIN ... CMD_END bracket, or the begin of one) the
    // file is read again when another process replaced it. When a transfer
    // changed something (at the end of its bracket, at a write outside one,
    // at a keyboard-side action) the bytes it changed are laid over the file as
    // it is then and saved at once, under a lock on "<file>.lock", before the
    // answer goes out. Nothing is saved at exit, nor by a transfer that changed
    // nothing. A file that is there but cannot be read is never written over.
    // What goes wrong is reported through platform::reportFileProblem.
    void setStateFile(std::string path);
    // Loads the state file; a missing, unreadable or damaged file gives the
    // factory state (and only a missing one may be saved over later).
    bool loadState();
    // True after a save failed or was refused since the file was set.
    bool stateSaveFailed() const;

  private:
    friend class SimHandle;
    friend class SimBackend;

    // Called (with the keyboard's lock held) each time the keyboard joins or
    // leaves the bus.
    void setBusChangeAnnouncer(std::function<void()> announce);
    std::shared_ptr<SimPort> attach(SimInterface kind, const platform::HidOpenFlags& flags,
                                    int* error);
    void detach(const std::shared_ptr<SimPort>& port);
    platform::HidIoResult write(SimPort& port, const uint8_t* buffer, size_t length,
                                size_t* transferred, int timeoutMs);

    using Clock = std::chrono::steady_clock;
    // A transfer that changed the memories: what they were before it and
    // after it, to be saved before `then` (the answer and what follows it)
    // runs under the lock.
    struct FinishedTransfer {
        KeyboardFirmware before;
        KeyboardFirmware after;
        std::function<void()> then;
    };
    std::optional<FinishedTransfer> receiveLocked(const Frame& frame);
    void deliverLocked(SimInterface kind, const std::vector<uint8_t>& report);
    void deliverAnswerLocked(const Frame& answer);
    void unplugLocked();
    void plugLocked();
    void scheduleLocked(Clock::time_point due, std::function<void()> task);
    // Reads the state file again when another process replaced it.
    void syncFromFileLocked();
    // A keyboard-side change outside any bracket: sync, change, and the transfer to save.
    std::optional<FinishedTransfer> changeOnKeyboardLocked(
        const std::function<bool(KeyboardFirmware&)>& change);
    // Saves what a transfer changed; called without mutex_.
    void saveTransfer(const FinishedTransfer& transfer);
    // Saves what a bracket cut short by leaving the bus had changed.
    void saveAbandonedBracket();
    void raiseEventLocked(uint16_t code);

    const Variant variant_;
    const std::string name_;

    mutable std::mutex mutex_;
    KeyboardFirmware firmware_;
    bool plugged_ = true;
    uint64_t generation_ = 0;  // changes whenever the keyboard leaves or joins the bus
    std::function<void()> announceBusChange_;
    std::map<SimInterface, std::vector<std::shared_ptr<SimPort>>> ports_;
    std::map<SimInterface, bool> exclusive_;
    Clock::duration reportDelay_ = std::chrono::milliseconds(1);
    std::chrono::milliseconds bootReturnDelay_{-1};

    int dropAnswers_ = 0;
    int lateCount_ = 0;
    Clock::duration lateBy_{};
    int failWrites_ = 0;
    int stallWrites_ = 0;
    int rejectCount_ = 0;
    uint8_t rejectStatus_ = 0;
    std::map<uint8_t, uint8_t> rejectCommands_;
    int unplugAfter_ = 0;

    std::vector<SimLogEntry> log_;

    struct FileStamp {
        bool exists = false;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        timespec mtime{};
        timespec ctime{};
        bool operator==(const FileStamp& o) const;
    };
    static FileStamp stampOf(const std::string& path);

    std::string stateFile_;
    FileStamp fileStamp_;                          // of the file as last read or written
    std::optional<KeyboardFirmware> bracketBase_;  // the memories when the open bracket began
    std::optional<FinishedTransfer> abandoned_;    // a bracket cut short, not yet saved
    bool saveFailed_ = false;
    std::mutex saveMutex_;  // one save at a time within the process

    SimTimerQueue timers_;  // last: stopped first
};

}  // namespace qm::sim
