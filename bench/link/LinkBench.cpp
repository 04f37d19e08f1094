// Throughput of the exchange (HidDevice + KeyboardLink::exchange) against the
// emulated keyboard with no report delay, and the idle cost of the two device
// threads while the keyboard is present.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "device/DeviceMonitor.h"
#include "device/EventListener.h"
#include "device/KeyboardArrival.h"
#include "device/MainWindowLink.h"
#include "platform/UserPrompt.h"
#include "protocol/CommandFrame.h"
#include "protocol/CommandSet.h"
#include "protocol/KeyboardLink.h"
#include "sim/SimBackend.h"

namespace {

using namespace qm;

void BM_Exchange(benchmark::State& state) {
    sim::SimBackend bus;
    bus.setDecoyPresent(false);
    auto kb = bus.addKeyboard(sim::Variant::B);
    kb->setReportDelay(std::chrono::microseconds(0));
    protocol::KeyboardLink link(bus);
    if (!device::openCommandInterface(link, nullptr)) {
        state.SkipWithError("no command interface");
        return;
    }
    link.setDevicePresent(true);
    auto frame = protocol::CommandFrame::build(wire::cmd::ReadInfo, 44, 0);
    uint8_t answer[64];
    int failures = 0;
    for (auto _ : state) {
        if (link.exchange(frame.data(), 64, answer, 64, nullptr) != 1) {
            ++failures;
        }
        benchmark::DoNotOptimize(answer);
        // The emulated keyboard logs every frame; keep its log from growing without end.
        if ((state.iterations() & 0xFFF) == 0) {
            kb->clearLog();
        }
    }
    if (failures != 0) {
        state.SkipWithError("an exchange failed");
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["exchanges_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Exchange)->UseRealTime();

// A whole key-matrix image of model B: 10 chunked exchanges.
void BM_ReadKeymap(benchmark::State& state) {
    sim::SimBackend bus;
    auto kb = bus.addKeyboard(sim::Variant::B);
    kb->setReportDelay(std::chrono::microseconds(0));
    protocol::KeyboardLink link(bus);
    if (!device::openCommandInterface(link, nullptr)) {
        state.SkipWithError("no command interface");
        return;
    }
    link.setDevicePresent(true);
    uint8_t image[512];
    for (auto _ : state) {
        if (protocol::cmdReadKeymap(link, image, 1) != 1) {
            state.SkipWithError("read failed");
            break;
        }
        kb->clearLog();
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_ReadKeymap)->UseRealTime();

// The monitor's presence probe on the emulated bus, paid every 100 ms while the
// keyboard is present.
void BM_Probe(benchmark::State& state) {
    sim::SimBackend bus;
    auto kb = bus.addKeyboard(sim::Variant::A);
    std::string path = kb->path(sim::SimInterface::Command);
    for (auto _ : state) {
        benchmark::DoNotOptimize(bus.probe(path));
    }
}
BENCHMARK(BM_Probe);

class QuietWindow : public device::MainWindowLink {
  public:
    intptr_t send(uint32_t, uintptr_t, intptr_t) override { return 0; }
    void post(uint32_t, uintptr_t, intptr_t) override {}
    void setTimer(uint32_t, uint32_t) override {}
    void setTrayIcon(int) override {}
    void hideWindow() override {}
    bool initComplete() const override { return true; }
};

class QuietPrompt : public platform::UserPrompt {
  public:
    void message(const std::string&) override {}
    void topmostMessage(const std::string&) override {}
    bool askYesNo(const std::string&) override { return false; }
};

double threadCpuSeconds(pthread_t thread) {
    clockid_t clock{};
    timespec t{};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &t) != 0) {
        return 0;
    }
    return t.tv_sec + t.tv_nsec / 1e9;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The monitor probing every 100 ms and the listener waiting on the event interface,
// at their real pace, for QUILLMAP_IDLE_SECONDS (default 3; bench/link/idle_cost.sh
// runs 30). Reports the process's CPU time as a share of one core; the emulated
// keyboard's own threads are counted too, so this is an upper bound; the device
// threads' own CPU clocks give their share alone.
void BM_IdleCostKeyboardPresent(benchmark::State& state) {
    const char* env = std::getenv("QUILLMAP_IDLE_SECONDS");
    int seconds = env ? std::atoi(env) : 3;
    if (seconds <= 0) {
        seconds = 3;
    }
    for (auto _ : state) {
        sim::SimBackend bus;
        auto kb = bus.addKeyboard(sim::Variant::A);
        protocol::KeyboardLink link(bus);
        QuietWindow window;
        QuietPrompt prompt;
        device::TrayIconWorkers tray(window);
        std::atomic<bool> startHidden{true};
        device::ThreadControl monitorControl;
        device::ThreadControl listenerControl;
        device::DeviceMonitor monitor(link, window, prompt, nullptr, tray, startHidden, {},
                                      monitorControl);
        device::EventListener listener(bus, window, tray, listenerControl);
        listener.start();
        monitor.start();
        // Let the arrival (its reads of the keyboard) pass before measuring.
        while (monitor.lastReportedState() != 1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));

        double cpuBefore = cpuSeconds();
        double monitorBefore = threadCpuSeconds(monitor.nativeHandle());
        double listenerBefore = threadCpuSeconds(listener.nativeHandle());
        auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        double cpu = cpuSeconds() - cpuBefore;
        double monitorCpu = threadCpuSeconds(monitor.nativeHandle()) - monitorBefore;
        double listenerCpu = threadCpuSeconds(listener.nativeHandle()) - listenerBefore;
        double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        state.SetIterationTime(wall);
        state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;
        state.counters["cpu_ms"] = cpu * 1000.0;
        // The two device threads alone, from their own CPU clocks.
        state.counters["threads_percent_of_one_core"] = 100.0 * (monitorCpu + listenerCpu) / wall;
        state.counters["monitor_ms"] = monitorCpu * 1000.0;
        state.counters["listener_ms"] = listenerCpu * 1000.0;
        state.counters["present"] = link.devicePresent() ? 1 : 0;
        monitor.stop();
        listener.stop();
    }
}
BENCHMARK(BM_IdleCostKeyboardPresent)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
