// What the device layer costs while nothing happens: the device monitor and the
// event listener (and, on the real bus, the uevent thread) left alone for
// QUILLMAP_IDLE_SECONDS (default 3; scripts/bench.sh takes 60).
//
// Wake-ups are counted per thread from /proc/self/task/<tid>/status
// (voluntary_ctxt_switches: each time the thread went to sleep, so each time it
// was woken); CPU time from each thread's own CPU clock. Every thread of the
// process but the benchmark's own is counted, the emulated keyboard's timer
// thread included, so nothing that wakes can hide.
//
// Scenarios: the emulated keyboard plugged in, the emulated bus without a
// keyboard, and this machine's hidraw bus (whatever is plugged in).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "device/DeviceThreads.h"
#include "device/KeyboardEvents.h"
#include "platform/hid/HidrawBackend.h"
#include "protocol/KeyboardLink.h"
#include "sim/SimBackend.h"

namespace {

using namespace qm;
using Clock = std::chrono::steady_clock;

class QuietEvents : public device::KeyboardEvents {
  public:
    void keyboardArrived(const device::KeyboardArrival&) override {}
    void keyboardRemoved() override {}
    void openWindowOnArrival() override {}
    void firstDeviceCheckDone() override {}
    void lightingChangedOnKeyboard() override {}
    void keyboardReset() override {}
    void trayIconChanged(int) override {}
    bool windowInitialised() const override { return true; }
};

struct ThreadSample {
    std::string name;
    long wakeups = 0;  // voluntary context switches so far
    double cpuSeconds = 0;
};

// The thread's own CPU clock, as pthread_getcpuclockid makes it from a tid.
double threadCpuSeconds(pid_t tid) {
    const auto clock = static_cast<clockid_t>((~static_cast<unsigned>(tid) << 3) | 6);
    timespec t{};
    if (clock_gettime(clock, &t) != 0) {
        return 0;
    }
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Every thread of this process but the calling one.
std::map<pid_t, ThreadSample> sampleOtherThreads() {
    const auto self = static_cast<pid_t>(::syscall(SYS_gettid));
    std::map<pid_t, ThreadSample> threads;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        const auto tid = static_cast<pid_t>(std::atoi(task.path().filename().c_str()));
        if (tid <= 0 || tid == self) {
            continue;
        }
        ThreadSample sample;
        std::ifstream(task.path() / "comm") >> sample.name;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                sample.wakeups = std::atol(line.c_str() + line.find(':') + 1);
            }
        }
        sample.cpuSeconds = threadCpuSeconds(tid);
        threads[tid] = sample;
    }
    return threads;
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int idleSeconds() {
    const char* env = std::getenv("QUILLMAP_IDLE_SECONDS");
    const int seconds = env ? std::atoi(env) : 3;
    return seconds > 0 ? seconds : 3;
}

template <typename Condition>
bool waitFor(Condition condition) {
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (Clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Starts the two device threads on the backend, lets the start (and an
// arrival) pass, then counts every other thread's wake-ups and CPU time over
// the idle window.
void measureIdle(benchmark::State& state, platform::HidBackend& backend, bool expectKeyboard) {
    const int seconds = idleSeconds();
    for (auto _ : state) {
        protocol::KeyboardLink link(backend);
        QuietEvents window;
        std::atomic<bool> startHidden{false};
        device::DeviceThreads threads(link, window, startHidden);
        threads.start();
        // The monitor's first look is over once it has decided about the window.
        const bool settled =
            waitFor([&] { return startHidden.load(); }) && (!expectKeyboard || waitFor([&] {
                return threads.monitor().lastReportedState() == 1 && threads.listener().listening();
            }));
        if (!settled) {
            state.SkipWithError("the device threads did not settle");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));

        const auto before = sampleOtherThreads();
        const double processBefore = processCpuSeconds();
        const auto wallBefore = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const auto after = sampleOtherThreads();
        const double processCpu = processCpuSeconds() - processBefore;
        const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();

        double maxRate = 0;
        double threadsCpu = 0;
        std::ostringstream perThread;
        for (const auto& [tid, end] : after) {
            auto start = before.find(tid);
            const long wakeups = end.wakeups - (start != before.end() ? start->second.wakeups : 0);
            const double cpu =
                end.cpuSeconds - (start != before.end() ? start->second.cpuSeconds : 0);
            const double rate = static_cast<double>(wakeups) / wall;
            maxRate = std::max(maxRate, rate);
            threadsCpu += cpu;
            char line[96];
            std::snprintf(line, sizeof line, "%s%s %.2f/s", perThread.tellp() > 0 ? ", " : "",
                          end.name.c_str(), rate);
            perThread << line;
        }
        state.SetIterationTime(wall);
        state.SetLabel(perThread.str());
        state.counters["max_wakeups_per_s"] = maxRate;
        state.counters["threads"] = static_cast<double>(after.size());
        state.counters["threads_percent_of_one_core"] = 100.0 * threadsCpu / wall;
        state.counters["process_percent_of_one_core"] = 100.0 * processCpu / wall;
        state.counters["present"] = link.devicePresent() ? 1 : 0;
        state.counters["seconds"] = wall;
        threads.stop();
    }
}

void BM_DeviceIdleEmulatedKeyboardPresent(benchmark::State& state) {
    sim::SimBackend bus;
    bus.addKeyboard(sim::Variant::A);
    measureIdle(state, bus, true);
}
BENCHMARK(BM_DeviceIdleEmulatedKeyboardPresent)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_DeviceIdleEmulatedKeyboardAbsent(benchmark::State& state) {
    sim::SimBackend bus;
    measureIdle(state, bus, false);
}
BENCHMARK(BM_DeviceIdleEmulatedKeyboardAbsent)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_DeviceIdleHidrawBus(benchmark::State& state) {
    platform::HidrawBackend bus;
    measureIdle(state, bus, false);
}
BENCHMARK(BM_DeviceIdleHidrawBus)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
